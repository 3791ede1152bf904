#ifndef RAVLIN_TESTING_TEXT_LINES_H_
#define RAVLIN_TESTING_TEXT_LINES_H_

// For tests: readLine giving the line it reads, numbered lines to fill files with, and the
// bytes of a Linux file as the DOS rules read it.

#include <string>
#include <string_view>

#include "textio/text_file.h"

namespace ravlin {

inline std::string lineOf(TextFiles& files, int number,
                          const CallSite& site = CallSite::current()) {
  std::string buffer;
  return std::string(files.readLine(number, buffer, site));
}

/// `count` lines, each `stem` and its number of at least two digits, ended by CR LF.
inline std::string numberedLines(std::string_view stem, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += std::string(stem) + (i < 10 ? "0" : "") + std::to_string(i) + "\r\n";
  }
  return text;
}

// The bytes of a file as the DOS rules read them: when the first line end (before any end
// mark) is an LF alone, the file was written on Linux and each LF that no CR comes before
// stands for CR LF.
inline std::string asDosBytes(const std::string& bytes) {
  const std::size_t first = bytes.find_first_of("\r\n\x1A");
  if (first == std::string::npos || bytes[first] != '\n') return bytes;
  std::string dos;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) dos += '\r';
    dos += bytes[i];
  }
  return dos;
}

}  // namespace ravlin

#endif  // RAVLIN_TESTING_TEXT_LINES_H_
