#ifndef RAVLIN_DRIVER_PROGRAM_H_
#define RAVLIN_DRIVER_PROGRAM_H_

// runProgram, where the program starts: takes the mode letter from the command tail, runs
// the matching row of the mode table, and ends the program. What ends a run early (a
// run-time error, a break, std::bad_alloc as error 7) is caught here alone and handed to
// the end sequence, whose own failing steps are the only other ones caught.

#include <string>
#include <vector>

namespace ravlin {

class Console;
class Host;

/// Runs the program with these arguments and gives the process's exit status.
int runProgram(const std::vector<std::string>& arguments, Host& host, Console& console);

}  // namespace ravlin

#endif  // RAVLIN_DRIVER_PROGRAM_H_
