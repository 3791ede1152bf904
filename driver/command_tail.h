#ifndef RAVLIN_DRIVER_COMMAND_TAIL_H_
#define RAVLIN_DRIVER_COMMAND_TAIL_H_

// The command tail and its mode letter. The program's arguments, joined with single
// blanks, make the tail; leading blanks are skipped, it ends at the first CR or NUL, and
// a-z are upper-cased. The mode letter is its first character, or the one behind a
// leading "/".

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ravlin {

std::string commandTail(const std::vector<std::string>& arguments);

/// The mode letter of a normalised tail; none for an empty tail or a slash alone.
std::optional<char> modeLetter(std::string_view tail);

}  // namespace ravlin

#endif  // RAVLIN_DRIVER_COMMAND_TAIL_H_
