/*
 * Recognises entry lines, cuts names from them and writes the pattern lines; the views returned
 * point into the caller's text, which has to outlive them.
 */
#include "blocklist/entry_lines.h"

#include "config/configuration.h"
#include "runtime/ascii.h"
#include "textio/text_file.h"

namespace ravlin {

// The empty check comes first because front() needs a byte to read.
bool isEntryLine(std::string_view line) { return !line.empty() && isAsciiLetter(line.front()); }

std::string_view entryName(std::string_view line) { return line.substr(0, kEntryNameLength); }

std::string joinPath(std::string_view directory, std::string_view name) {
  std::string path(directory);
  path += '\\';
  path += name;
  return path;
}

void writePatternLines(TextFiles& files, int number, const Configuration& configuration) {
  forEachExtension(configuration.extensionCount, [&](float, int slot) {
    files.writeLine(number, "*." + configuration.slot(slot));
  });
}

}  // namespace ravlin
