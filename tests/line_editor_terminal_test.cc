// The keyboard dialogue on a real (pseudo-)terminal: keys as the terminal sends them in
// raw mode, the entry as the terminal shows it, the cursor's shape while a key is awaited.

#include <gtest/gtest.h>
#include <termios.h>

#include <string>
#include <vector>

#include "console/display.h"
#include "console/keyboard_dialogue.h"
#include "driver/program_end.h"
#include "platform/posix_console.h"
#include "testing/dialogue.h"
#include "tests/terminal_harness.h"

namespace ravlin::testing_support {
namespace {

std::vector<std::string> screenOf(std::vector<std::string> rows, int lines) {
  rows.resize(static_cast<std::size_t>(lines));
  return rows;
}

bool cursorAt(const VirtualTerminal& terminal, int line, int column) {
  return terminal.cursorVisible() && terminal.cursorLine() == line &&
         terminal.cursorColumn() == column;
}

// Keys typed together may be read in more than one go, and the cursor passes the awaited
// place on the way: the wait is for the whole line shown with the cursor there.
bool shownWithCursorAt(const VirtualTerminal& terminal, const std::string& text, int column) {
  return terminal.row(1) == text && cursorAt(terminal, 1, column);
}

TEST(LineEditorOnTerminalTest, EditsWithCursorKeysAndShowsModeInCursorShape) {
  TerminalHarness harness(40, 10);
  harness.startDialogue([](Dialogue& dialogue) {
    Display& display = dialogue.display;
    const std::string answer = askText(display, dialogue.keyboard, "Name");
    display.printLine("[" + answer + "]");
    display.restoreTerminal();
    return 0;
  });
  ASSERT_TRUE(harness.waitUntil([](const VirtualTerminal& t) { return cursorAt(t, 1, 7); }))
      << harness.screenText();
  EXPECT_EQ(harness.terminal().cursorShape(), VirtualTerminal::CursorShape::kUnderline);

  harness.type("abc\x1b[D\x1b[D");
  ASSERT_TRUE(harness.waitUntil([](const VirtualTerminal& t) {
    return shownWithCursorAt(t, "Name? abc", 8);
  })) << harness.screenText();

  harness.type("\x1b[2~");  // Ins
  ASSERT_TRUE(harness.waitUntil([](const VirtualTerminal& t) {
    return t.cursorShape() == VirtualTerminal::CursorShape::kBlock;
  })) << harness.screenText();

  harness.type("XY");
  ASSERT_TRUE(harness.waitForText("Name? aXYbc")) << harness.screenText();
  harness.type("\x1b[H\x1b[3~");  // Home, Del: Home ends insert mode
  ASSERT_TRUE(harness.waitForText("Name? XYbc")) << harness.screenText();
  EXPECT_EQ(harness.terminal().cursorShape(), VirtualTerminal::CursorShape::kUnderline);
  harness.type("\r");
  EXPECT_EQ(harness.waitForExit(), 0);
  EXPECT_EQ(harness.rows(), screenOf({"Name? XYbc", "[XYbc]"}, 10)) << harness.screenText();
}

TEST(LineEditorOnTerminalTest, WrongNumberIsAskedAgain) {
  TerminalHarness harness(40, 12);
  harness.startDialogue([](Dialogue& dialogue) {
    Display& display = dialogue.display;
    display.printNumberLine(askNumber(display, dialogue.keyboard, "Count"));
    display.restoreTerminal();
    return 0;
  });
  ASSERT_TRUE(harness.waitForText("Count?"));
  harness.type("1E39\r");
  ASSERT_TRUE(harness.waitForText("Redo from start")) << harness.screenText();
  harness.type("3x\r");
  ASSERT_TRUE(harness.waitUntil([](const VirtualTerminal& t) { return t.row(8) == "Count?"; }))
      << harness.screenText();
  harness.type("7\r");
  EXPECT_EQ(harness.waitForExit(), 0);
  EXPECT_EQ(harness.rows(), screenOf({"Count? 1E39", "", "Overflow", "Redo from start", "Count? 3x",
                                      "", "Redo from start", "Count? 7", " 7"},
                                     12))
      << harness.screenText();
}

TEST(LineEditorOnTerminalTest, LongEntryWrapsAndScrollsAboveLegend) {
  TerminalHarness harness(20, 5);
  harness.show("one\r\ntwo\r\nthree\r\n");
  harness.startDialogue([](Dialogue& dialogue) {
    Display& display = dialogue.display;
    const std::string answer = askLine(display, dialogue.keyboard, "> ");
    display.printLine(std::to_string(answer.size()));
    display.restoreTerminal();
    return 0;
  });
  ASSERT_TRUE(harness.waitForText(">"));
  harness.type("\x14");  // Ctrl+T: the legend on the last line
  ASSERT_TRUE(harness.waitForText("1       2       3")) << harness.screenText();
  harness.type("abcdefghijklmnopqrstuvwxyz");
  ASSERT_TRUE(harness.waitForText("tuvwxyz")) << harness.screenText();
  EXPECT_EQ(harness.rows(),
            screenOf({"two", "three", "> abcdefghijklmnopqr", "stuvwxyz", "1       2       3"}, 5))
      << harness.screenText();
  // Back to the start and cut the rest: the second line is blanked.
  harness.type("\x0b\x1c\x1c\x05");
  ASSERT_TRUE(harness.waitUntil([](const VirtualTerminal& t) { return t.row(4).empty(); }))
      << harness.screenText();
  EXPECT_EQ(harness.row(3), "> ab");
  harness.type("\r");
  EXPECT_EQ(harness.waitForExit(), 0);
  // The line end behind "2" on the window's last line scrolls the window once more.
  EXPECT_EQ(harness.rows(), screenOf({"three", "> ab", "2", "", "1       2       3"}, 5))
      << harness.screenText();
}

// Alt with Enter, Backspace, Tab or a letter comes as Esc and the key: only the bell, the
// entry as it was. Then the word and line keys as rxvt and PuTTY send them.
TEST(LineEditorOnTerminalTest, AltKeysRingTheBellAndOtherTerminalsKeysEdit) {
  TerminalHarness harness(40, 10);
  harness.startDialogue([](Dialogue& dialogue) {
    Display& display = dialogue.display;
    const std::string answer = askLine(display, dialogue.keyboard, "> ");
    display.printLine("[" + answer + "]");
    display.restoreTerminal();
    return 0;
  });
  ASSERT_TRUE(harness.waitForText(">"));
  harness.type("one two");
  ASSERT_TRUE(harness.waitUntil([](const VirtualTerminal& t) {
    return shownWithCursorAt(t, "> one two", 10);
  })) << harness.screenText();
  for (const char* alt : {"\x1b\r", "\x1b\x7f", "\x1b\t", "\x1bx", "\x1b\x1b[D"}) {
    harness.type(alt);
  }
  EXPECT_TRUE(harness.waitUntil([](const VirtualTerminal& t) { return t.bells() == 5; }))
      << harness.terminal().bells() << " bells";
  EXPECT_TRUE(harness.running()) << "no Alt key ended the entry";
  EXPECT_TRUE(shownWithCursorAt(harness.terminal(), "> one two", 10)) << harness.screenText();

  harness.type("\x1bOD");  // PuTTY's Ctrl+Left: to the start of "two"
  harness.type("X");
  ASSERT_TRUE(harness.waitUntil([](const VirtualTerminal& t) {
    return shownWithCursorAt(t, "> one Xwo", 8);
  })) << harness.screenText();
  harness.type("\x1bOd\x1bOd");  // rxvt's Ctrl+Left twice: to the start of "one"
  harness.type("Y");
  ASSERT_TRUE(harness.waitUntil([](const VirtualTerminal& t) {
    return shownWithCursorAt(t, "> Yne Xwo", 4);
  })) << harness.screenText();
  harness.type("\x1bOc\x1b[8~!\x1b[7~Z");  // rxvt's Ctrl+Right, End, then Home
  ASSERT_TRUE(harness.waitUntil([](const VirtualTerminal& t) {
    return shownWithCursorAt(t, "> Zne Xwo!", 4);
  })) << harness.screenText();
  harness.type("\r");
  EXPECT_EQ(harness.waitForExit(), 0);
  EXPECT_EQ(harness.row(2), "[Zne Xwo!]") << harness.screenText();
  EXPECT_EQ(harness.terminal().bells(), 5);
}

TEST(LineEditorOnTerminalTest, CtrlCEndsWithBreakBehindTypedText) {
  TerminalHarness harness(40, 10);
  harness.startDialogue([](Dialogue& dialogue) {
    Display& display = dialogue.display;
    ProgramEnd end(display, dialogue.keyboard);
    try {
      askText(display, dialogue.keyboard, "Name");
    } catch (const BreakRequest&) {
      return end.endOnBreak();
    }
    return end.endProgram();
  });
  ASSERT_TRUE(harness.waitForText("Name?"));
  harness.type("abcd\x1b[D\x1b[D");
  ASSERT_TRUE(harness.waitUntil([](const VirtualTerminal& t) {
    return shownWithCursorAt(t, "Name? abcd", 9);
  })) << harness.screenText();
  harness.type("\x03");
  ASSERT_TRUE(harness.waitForText("Hit any key to return to system")) << harness.screenText();
  EXPECT_EQ(harness.row(1), "Name? abcd*Break*");
  EXPECT_EQ(harness.row(2), "Hit any key to return to system");
  // Keys typed during the prompt's pause are thrown away; one typed after it ends the run.
  EXPECT_EQ(harness.typeUntilExit("x"), exit_status::kBreak);
}

}  // namespace
}  // namespace ravlin::testing_support
