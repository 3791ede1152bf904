/*
 * Flattens the argument list into one normalised string and picks a single character from it.
 * modeLetter neither skips blanks nor changes case, so it must be given commandTail's result.
 */
#include "driver/command_tail.h"

#include "runtime/ascii.h"

namespace ravlin {

std::string commandTail(const std::vector<std::string>& arguments) {
  std::string joined;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    // Added beside empty arguments too: "", "", "w" joins to two blanks and w.
    if (i > 0) joined += ' ';
    joined += arguments[i];
  }
  std::size_t start = 0;
  while (start < joined.size() && joined[start] == ' ') ++start;
  std::string tail;
  for (std::size_t i = start; i < joined.size() && joined[i] != '\r' && joined[i] != '\0'; ++i) {
    tail += upperCase(joined[i]);
  }
  return tail;
}

std::optional<char> modeLetter(std::string_view tail) {
  if (!tail.empty() && tail.front() == '/') tail.remove_prefix(1);
  if (tail.empty()) return std::nullopt;
  return tail.front();
}

}  // namespace ravlin
