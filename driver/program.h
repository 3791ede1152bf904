#ifndef RAVLIN_DRIVER_PROGRAM_H_
#define RAVLIN_DRIVER_PROGRAM_H_

// The program's entry: takes the mode letter from the command tail, runs the matching row
// of the mode table, and ends the program. The only place that catches a run-time error.

#include <string>
#include <vector>

namespace ravlin {

class Console;
class Host;

/// Runs the program with these arguments and gives the process's exit status.
int runProgram(const std::vector<std::string>& arguments, Host& host, Console& console);

}  // namespace ravlin

#endif  // RAVLIN_DRIVER_PROGRAM_H_
