#ifndef RAVLIN_TESTS_BINARY_RUN_H_
#define RAVLIN_TESTS_BINARY_RUN_H_

// Runs the built ravlin binary in a fresh temporary directory with redirected standard
// input and output, for end-to-end tests on real files.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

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

 private:
  std::filesystem::path base_;  // holds the board and the redirected input and output
  std::filesystem::path root_;
};

/// The lines given, each ended by CR LF.
std::string crlf(std::initializer_list<std::string_view> lines);

}  // namespace ravlin::testing_support

#endif  // RAVLIN_TESTS_BINARY_RUN_H_
