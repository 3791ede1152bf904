#ifndef RAVLIN_TESTING_TEXT_LINES_H_
#define RAVLIN_TESTING_TEXT_LINES_H_

// For tests: readLine giving the line it reads, and numbered lines to fill files with.

#include <string>
#include <string_view>

#include "textio/text_file.h"

namespace ravlin {

inline std::string lineOf(TextFiles& files, int number,
                          const CallSite& site = CallSite::current()) {
  std::string line;
  files.readLine(number, line, site);
  return line;
}

/// `count` lines, each `stem` and its number of at least two digits, ended by CR LF.
inline std::string numberedLines(std::string_view stem, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += std::string(stem) + (i < 10 ? "0" : "") + std::to_string(i) + "\r\n";
  }
  return text;
}

}  // namespace ravlin

#endif  // RAVLIN_TESTING_TEXT_LINES_H_
