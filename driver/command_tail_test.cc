/*
 * Feeds each argument list to commandTail and that result to modeLetter, the same chain the
 * program uses, so a wrong tail also shows in the letter.
 */
#include "driver/command_tail.h"

#include <gtest/gtest.h>

namespace ravlin {
namespace {

struct TailCase {
  std::vector<std::string> arguments;
  std::string tail;
  std::optional<char> letter;
};

TEST(CommandTailTest, NormalisesArgumentsAndTakesTheModeLetter) {
  // Only one slash is dropped, so "//U" yields a slash. Blanks behind the first letter stay: "w"
  // and " x " join with two blanks between and one at the end. The NUL row gives its length, 3, or
  // the string would end at w.
  const TailCase cases[] = {
      {{}, "", std::nullopt},
      {{"X"}, "X", 'X'},
      {{"?"}, "?", '?'},
      {{"-U"}, "-U", '-'},
      {{"w"}, "W", 'W'},
      {{"  w"}, "W", 'W'},
      {{"", "", "w"}, "W", 'W'},
      {{"/u"}, "/U", 'U'},
      {{"/U"}, "/U", 'U'},
      {{"//U"}, "//U", '/'},
      {{"/", "U"}, "/ U", ' '},
      {{"/"}, "/", std::nullopt},
      {{"\tU"}, "\tU", '\t'},
      {{"SXYZ"}, "SXYZ", 'S'},
      {{"update"}, "UPDATE", 'U'},
      {{"W", "now"}, "W NOW", 'W'},
      {{"/setup"}, "/SETUP", 'S'},
      {{"w", " x "}, "W  X ", 'W'},
      {{"u\rw"}, "U", 'U'},
      {{std::string("w\0u", 3)}, "W", 'W'},
      {{"\xe9w"}, "\xe9W", '\xe9'},
  };
  for (const auto& c : cases) {
    const std::string tail = commandTail(c.arguments);
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    EXPECT_EQ(c.tail, tail);
    EXPECT_EQ(c.letter, modeLetter(tail));
  }
}

}  // namespace
}  // namespace ravlin
