#include "platform/position_answer.h"

#include <gtest/gtest.h>

#include <string>

namespace ravlin {
namespace {

using Step = PositionAnswerScanner::Step;

struct Scan {
  Step last = Step::kMore;
  std::string keys;
  int line = 0;
  int column = 0;
};

// Feeds `bytes` until the scan ends, then ends the input as a time-out does.
Scan scan(const std::string& bytes, bool escapeTaken = false) {
  PositionAnswerScanner scanner(escapeTaken);
  Scan result;
  for (const char byte : bytes) {
    result.last = scanner.feed(static_cast<unsigned char>(byte), result.keys);
    if (result.last != Step::kMore) break;
  }
  if (result.last == Step::kMore) scanner.end(result.keys);
  result.line = scanner.line();
  result.column = scanner.column();
  return result;
}

TEST(PositionAnswerScannerTest, TellsTheAnswerFromTheKeysAroundIt) {
  struct Case {
    const char* name;
    std::string bytes;
    bool answered;
    std::string keys;  // typed ahead, in order
    int line;
    int column;
  };
  const Case cases[] = {
      {"the answer alone", "\x1b[12;40R", true, "", 12, 40},
      {"keys typed before it", "ab\r\x1b[3;1R", true, "ab\r", 3, 1},
      {"an arrow key before it", "\x1b[A\x1b[5;7R", true, "\x1b[A", 5, 7},
      {"an Esc that began nothing", "\x1b\x1b[2;2R", true, "\x1b", 2, 2},
      {"a key sequence with parameters", "\x1b[1;5C\x1b[9;9R", true, "\x1b[1;5C", 9, 9},
      // Shift+F3 as SS3 with a modifier (ESC O 1;2 R): the form of an answer but for the '['.
      {"an SS3 key that ends in R", "\x1bO1;2R\x1b[4;4R", true, "\x1bO1;2R", 4, 4},
      {"row 0 is no answer", "\x1b[0;5R", false, "\x1b[0;5R", 0, 0},
      {"a missing column is no answer", "\x1b[5R", false, "\x1b[5R", 0, 0},
      {"cut short by the time-out", "x\x1b[12;4", false, "x\x1b[12;4", 0, 0},
      {"only keys", "hello", false, "hello", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Scan result = scan(c.bytes);
    EXPECT_EQ(result.last == Step::kAnswer, c.answered);
    EXPECT_EQ(result.keys, c.keys);
    if (c.answered) {
      EXPECT_EQ(result.line, c.line);
      EXPECT_EQ(result.column, c.column);
    }
  }
}

// Behind an Esc read as a key, the scan stops at the first byte that shows that no late
// answer follows; the Esc and what followed are keys, and the rest is left unread.
TEST(PositionAnswerScannerTest, BehindATakenEscapeStopsAtTheFirstByteThatIsNoAnswer) {
  const Scan late = scan("[24;80R", /*escapeTaken=*/true);
  EXPECT_EQ(late.last, Step::kAnswer);
  EXPECT_EQ(late.line, 24);
  EXPECT_EQ(late.column, 80);
  EXPECT_EQ(late.keys, "");

  const Scan arrow = scan("[Axyz", /*escapeTaken=*/true);
  EXPECT_EQ(arrow.last, Step::kBrokenOff);
  EXPECT_EQ(arrow.keys, "\x1b[A");

  const Scan alone = scan("", /*escapeTaken=*/true);
  EXPECT_EQ(alone.last, Step::kMore);
  EXPECT_EQ(alone.keys, "\x1b") << "a lone Esc stays a key";
}

}  // namespace
}  // namespace ravlin
