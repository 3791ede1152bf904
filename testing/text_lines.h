#ifndef RAVLIN_TESTING_TEXT_LINES_H_
#define RAVLIN_TESTING_TEXT_LINES_H_

// For tests: readLine giving the line it reads.

#include <string>

#include "textio/text_file.h"

namespace ravlin {

inline std::string lineOf(TextFiles& files, int number,
                          const CallSite& site = CallSite::current()) {
  std::string line;
  files.readLine(number, line, site);
  return line;
}

}  // namespace ravlin

#endif  // RAVLIN_TESTING_TEXT_LINES_H_
