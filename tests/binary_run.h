#ifndef RAVLIN_TESTS_BINARY_RUN_H_
#define RAVLIN_TESTS_BINARY_RUN_H_

// Runs the built ravlin binary in a fresh temporary directory with redirected standard
// input and output, for end-to-end tests on real files.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "testing/board_fixtures.h"

namespace ravlin::testing_support {

struct RunResult {
  int status = -1;  // the exit status, or 128 + signal
  std::string output;
};

/// A temporary directory removed at the end of the test.
class Board {
 public:
  Board();
  ~Board();
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;

  const std::filesystem::path& root() const { return root_; }
  /// Writes a file (its directories made as needed).
  void put(const std::string& relative, std::string_view bytes) const;
  std::string text(const std::string& relative) const;
  bool exists(const std::string& relative) const;
  /// Runs ravlin with `arguments` in `relativeDirectory`, `input` on standard input.
  RunResult run(const std::vector<std::string>& arguments, std::string_view input = {},
                const std::string& relativeDirectory = ".") const;
  /// The same, started and left running: `finish` waits for it. Each run started has
  /// input and output files of its own, so several may run at once.
  pid_t start(const std::vector<std::string>& arguments, std::string_view input = {},
              const std::string& relativeDirectory = ".") const;
  RunResult finish(pid_t run) const;
  /// The umask the runs get; the test's own when none is set.
  void setUmask(unsigned mask) { umask_ = static_cast<int>(mask); }

 private:
  std::filesystem::path inputOf(pid_t run) const;
  std::filesystem::path outputOf(pid_t run) const;

  std::filesystem::path base_;  // holds the board and the redirected input and output
  std::filesystem::path root_;
  int umask_ = -1;
};

/// True when the output ends with the error report of `message`: its own line, with a
/// place of two groups of four hexadecimal digits.
bool endsWithReport(const std::string& output, std::string_view message);

/// True once the process `run` waits in the open of a FIFO for a writer (within 10 s).
bool waitsForAWriter(pid_t run);

/// True when a program of that name is on PATH.
bool onPath(const std::string& program);

/// The last 300 bytes of an output, for failure messages.
std::string tail(const std::string& output);

}  // namespace ravlin::testing_support

#endif  // RAVLIN_TESTS_BINARY_RUN_H_
