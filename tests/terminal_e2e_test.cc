// The console and display on a real (pseudo-)terminal, and the harness that drives them.

#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "console/display.h"
#include "console/screen.h"
#include "platform/posix_console.h"
#include "testing/dialogue.h"
#include "tests/terminal_harness.h"

namespace ravlin::testing_support {
namespace {

// The default environment with its LANG entry replaced. An entry is only rewritten, not added, so
// this relies on the default list having one.
std::vector<std::string> withLang(const char* lang) {
  std::vector<std::string> environment = TerminalHarness::defaultEnvironment();
  for (std::string& entry : environment) {
    if (entry.rfind("LANG=", 0) == 0) entry = std::string("LANG=") + lang;
  }
  return environment;
}

// Pads the expected texts with empty rows to the window's height, so that comparing with rows()
// also proves the rest of the screen blank: two texts and 10 lines give eight empty rows. A list
// longer than the window would be cut.
std::vector<std::string> screenOf(std::vector<std::string> rows, int lines) {
  rows.resize(static_cast<std::size_t>(lines));
  return rows;
}

// ---------------------------------------------------------------------------------------
// The harness itself, with small shell commands.

TEST(TerminalHarnessTest, ShowsWhatAProgramWritesAndItsStatus) {
  TerminalHarness harness(40, 10);
  // The doubled backslashes leave the escapes to the shell's printf. The three octal bytes are the
  // UTF-8 form of U+263A and take one cell, so the second row is five cells wide and the cursor,
  // counted from 1, ends on column 6.
  harness.startProgram("sh", {"-c", "printf 'hello\\nw\\342\\230\\272rld'; exit 3"},
                       std::filesystem::temp_directory_path().string());
  EXPECT_EQ(harness.waitForExit(), 3);
  EXPECT_EQ(harness.rows(), screenOf({"hello", "w\u263arld"}, 10)) << harness.screenText();
  EXPECT_EQ(harness.terminal().cursorLine(), 2);
  EXPECT_EQ(harness.terminal().cursorColumn(), 6);
}

TEST(TerminalHarnessTest, TypedKeysReachTheProgram) {
  TerminalHarness harness(40, 10);
  harness.startProgram("sh", {"-c", "read line; printf 'got %s\\n' \"$line\""},
                       std::filesystem::temp_directory_path().string());
  // The terminal's default modes turn the carriage return into the newline that ends the shell's
  // read. The echo shows "abc" alone, so finding "got abc" proves that the program itself received
  // the line.
  harness.type("abc\r");
  EXPECT_TRUE(harness.waitForText("got abc")) << harness.screenText();
  EXPECT_EQ(harness.waitForExit(), 0);
}

TEST(TerminalHarnessTest, EndBySignalGives128PlusItsNumber) {
  TerminalHarness harness(40, 10);
  // With exec, sleep takes over the shell's process, so the signal hits it directly and no orphan
  // keeps the terminal open. Waiting for "up" makes sure the shell is running first. SIGKILL is 9,
  // so the status is 137.
  harness.startProgram("sh", {"-c", "echo up; exec sleep 30"},
                       std::filesystem::temp_directory_path().string());
  ASSERT_TRUE(harness.waitForText("up"));
  harness.sendSignal(SIGKILL);
  EXPECT_EQ(harness.waitForExit(), 128 + SIGKILL);
}

TEST(TerminalHarnessTest, ReadsTheCursorVisibility) {
  TerminalHarness harness(40, 10);
  harness.startProgram("sh", {"-c", "printf '\\033[?25lX'"},
                       std::filesystem::temp_directory_path().string());
  EXPECT_EQ(harness.waitForExit(), 0);
  EXPECT_FALSE(harness.terminal().cursorVisible());
}

// ---------------------------------------------------------------------------------------
// The display over the POSIX console, run in a child on the terminal.

TEST(DisplayOnTerminalTest, StartsWhereTheCursorStandsAndGivesTheTerminalBack) {
  TerminalHarness harness(80, 25);
  harness.show("$ ravlin W\r\n");
  harness.startDialogue([](Dialogue& dialogue) {
    Display& display = dialogue.display;
    display.printLine("Adding A.ZIP");
    display.printText("B");
    display.restoreTerminal();
    return 0;
  });
  EXPECT_EQ(harness.waitForExit(), 0);
  EXPECT_EQ(harness.rows(), screenOf({"$ ravlin W", "Adding A.ZIP", "B"}, 25))
      << harness.screenText();
  EXPECT_TRUE(harness.terminal().cursorVisible());
  EXPECT_EQ(harness.terminal().cursorLine(), 3);
  EXPECT_EQ(harness.terminal().cursorColumn(), 2);
  expectTerminalGivenBack(harness);
}

TEST(DisplayOnTerminalTest, OutputFromTheLastLineScrollsTheWindowOnly) {
  TerminalHarness harness(20, 5);
  harness.show("one\r\ntwo\r\nthree\r\nfour\r\n");  // the cursor on the last line
  harness.startDialogue([](Dialogue& dialogue) {
    Display& display = dialogue.display;
    display.screen()->setLastLine("F1");
    display.printLine("five");
    display.printLine("six");
    return 0;
  });
  EXPECT_EQ(harness.waitForExit(), 0);
  EXPECT_EQ(harness.rows(), screenOf({"four", "five", "six", "", "F1"}, 5)) << harness.screenText();
}

TEST(DisplayOnTerminalTest, TerminalThatDoesNotAnswerStartsAboveTheLastLine) {
  TerminalHarness harness(20, 5);
  harness.setAnswering(false);
  harness.show("$ x\r\n");
  harness.startDialogue([](Dialogue& dialogue) {
    Display& display = dialogue.display;
    display.printText("A");
    return 0;
  });
  EXPECT_EQ(harness.waitForExit(), 0);
  EXPECT_EQ(harness.rows(), screenOf({"", "", "", "A"}, 5)) << harness.screenText();
}

TEST(DisplayOnTerminalTest, TakesTheWindowSize) {
  TerminalHarness harness(100, 30);
  harness.startDialogue([](Dialogue& dialogue) {
    // The environment names no size, so 100x30 can reach the child only through the window size
    // that the pseudo-terminal was opened with.
    Display& display = dialogue.display;
    display.printLine(std::to_string(display.screen()->columns()) + "x" +
                      std::to_string(display.screen()->lines()));
    return 0;
  });
  EXPECT_EQ(harness.waitForExit(), 0);
  EXPECT_EQ(harness.row(1), "100x30");
}

TEST(DisplayOnTerminalTest, GlyphsFollowTheLocale) {
  const auto body = [](Dialogue& dialogue) {
    // The literal is split because a hex escape takes every hex digit that follows: in one piece,
    // the A would become part of \x82. The two bytes must show as U+263A and U+00E9 under UTF-8,
    // and as one question mark each in the C locale.
    dialogue.display.printLine(
        "\x01\x82"
        "A");
    return 0;
  };
  TerminalHarness utf8(20, 5);
  utf8.startDialogue(body, withLang("C.UTF-8"));
  EXPECT_EQ(utf8.waitForExit(), 0);
  EXPECT_EQ(utf8.row(1), "\u263a\u00e9A");

  TerminalHarness plain(20, 5);
  plain.startDialogue(body, withLang("C"));
  EXPECT_EQ(plain.waitForExit(), 0);
  EXPECT_EQ(plain.row(1), "??A");
}

TEST(DisplayOnTerminalTest, TerminationGivesTheTerminalBack) {
  for (const int number : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(number);
    TerminalHarness harness(20, 5);
    harness.startDialogue([](Dialogue& dialogue) {
      Display& display = dialogue.display;
      display.printLine("waiting");
      dialogue.console.holdTerminal();
      // The underline cursor and the held terminal give the termination something to undo. The
      // read has no time limit, so the child stays here until the signal comes.
      display.showCursor(Display::CursorShape::kUnderline);
      dialogue.console.readByte(-1);
      return 0;
    });
    // The cursor is shown after the text is printed and the terminal held, so both conditions
    // together mean the child has done all its setup. A signal sent on the text alone could arrive
    // too early.
    ASSERT_TRUE(harness.waitUntil([](const VirtualTerminal& terminal) {
      return terminal.row(1) == "waiting" && terminal.cursorVisible();
    })) << harness.screenText();
    EXPECT_FALSE(harness.modes().c_lflag & ECHO) << "raw mode while the key is awaited";
    harness.sendSignal(number);
    // SIGTERM gives 143 and SIGHUP 129. The harness reports the same number whether the child dies
    // of the signal or exits with that status itself.
    EXPECT_EQ(harness.waitForExit(), 128 + number);
    EXPECT_TRUE(harness.terminal().cursorVisible());
    EXPECT_EQ(harness.terminal().cursorShape(), VirtualTerminal::CursorShape::kBlock);
    expectTerminalGivenBack(harness);
  }
}

TEST(DisplayOnTerminalTest, CtrlCOutsideRawModeIsHeldAsABreakKey) {
  TerminalHarness harness(20, 5);
  harness.startDialogue([](Dialogue& dialogue) {
    Display& display = dialogue.display;
    display.printLine("ready");
    // The interrupt has to come back from the read as byte 0x03. Had it ended the child, the
    // status below would be 130 instead of 0.
    const int byte = dialogue.console.readByte(-1);
    display.printLine(byte == 0x03 ? "break" : "other");
    return 0;
  });
  ASSERT_TRUE(harness.waitForText("ready"));
  harness.type("\x03");  // the terminal turns it into SIGINT
  EXPECT_TRUE(harness.waitForText("break")) << harness.screenText();
  EXPECT_EQ(harness.waitForExit(), 0);
}

TEST(DisplayOnTerminalTest, TheHeldTerminalReadsOneByteWithoutEcho) {
  TerminalHarness harness(20, 5);
  harness.startDialogue([](Dialogue& dialogue) {
    Display& display = dialogue.display;
    // The terminal is held before "ready" is printed, so once the test sees that text the key
    // cannot be echoed. An echoed x would stand in front of "got x" and fail the comparison of
    // whole rows.
    dialogue.console.holdTerminal();
    display.printLine("ready");
    const int byte = dialogue.console.readByte(-1);
    dialogue.console.releaseTerminal();
    display.printLine("got " + std::string(1, static_cast<char>(byte)));
    display.restoreTerminal();
    return 0;
  });
  ASSERT_TRUE(harness.waitForText("ready"));
  harness.type("x");
  EXPECT_EQ(harness.waitForExit(), 0);
  EXPECT_EQ(harness.rows(), screenOf({"ready", "got x"}, 5)) << harness.screenText();
}

// ---------------------------------------------------------------------------------------
// The built binary.

TEST(RavlinOnTerminalTest, TailWithoutModeShowsNothing) {
  TerminalHarness harness(80, 25);
  harness.show("$ ravlin X\r\n");
  harness.start({"X"}, std::filesystem::temp_directory_path().string());
  EXPECT_EQ(harness.waitForExit(), 0);
  EXPECT_EQ(harness.rows(), screenOf({"$ ravlin X"}, 25)) << harness.screenText();
  // The rows alone would not reveal a stray line feed or a moved cursor, so the position that the
  // prompt left is checked as well.
  EXPECT_EQ(harness.terminal().cursorLine(), 2);
  EXPECT_EQ(harness.terminal().cursorColumn(), 1);
  EXPECT_TRUE(harness.terminal().cursorVisible());
}

}  // namespace
}  // namespace ravlin::testing_support
