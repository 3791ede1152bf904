#ifndef RAVLIN_DRIVER_PROGRAM_END_H_
#define RAVLIN_DRIVER_PROGRAM_END_H_

// The ends of the program. Every end runs one end sequence: the end steps (here the
// closing of every text file still open), the key prompt when the end follows an error
// or a break and both standard input and output are the console, and the terminal given
// back. Each end gives the process's exit status: 0 after a normal end, the error's number
// after a fatal error, 130 after a break.

#include <functional>
#include <optional>
#include <vector>

#include "runtime/run_time_error.h"

namespace ravlin {

class Display;
class Keyboard;

/// Exit statuses besides an error's own number.
namespace exit_status {
inline constexpr int kNormal = 0;
inline constexpr int kBreak = 130;
}  // namespace exit_status

class ProgramEnd {
 public:
  ProgramEnd(Display& display, Keyboard& keyboard);

  /// Puts a step on the end sequence; steps run in the order they were put there. A step
  /// that raises a run-time error has it reported, and the sequence begins again.
  void addEndStep(std::function<void()> step);

  /// Writes the error report, runs the end sequence, gives the exit status.
  int fatalError(int number, ErrorPlace place);
  /// Runs the end sequence after a normal end.
  int endProgram();
  /// "*Break*" behind the typed text, then the end sequence.
  int endOnBreak();

 private:
  void writeReport(int number, ErrorPlace place);
  int runEndSequence();
  void keyPrompt();

  Display& display_;
  Keyboard& keyboard_;
  std::vector<std::function<void()>> endSteps_;
  std::optional<int> currentError_;  // an error number, or kBreak after a break
  bool ended_ = false;
};

}  // namespace ravlin

#endif  // RAVLIN_DRIVER_PROGRAM_END_H_
