#include "console/display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "console/screen.h"
#include "testing/dialogue.h"
#include "testing/fake_character_set.h"
#include "testing/fake_console.h"
#include "testing/virtual_terminal.h"

namespace ravlin {
namespace {

// ---------------------------------------------------------------------------------------
// Standard output that is not a terminal.

// Without an output buffer, and with buffers that the pieces fill up now and then.
constexpr std::size_t kOutputBuffers[] = {0, 17, 64, 4096};

class DisplayRedirectedTest : public ::testing::Test {
 protected:
  DisplayRedirectedTest() { console_.setTerminal(true, false); }

  FakeConsole console_;
};

TEST_F(DisplayRedirectedTest, WritesBytesWithCrLfLineEnds) {
  struct Case {
    const char* name;
    void (*run)(Display&);
    std::string output;
  };
  static const std::string kEighty(80, 'x');
  const std::vector<Case> cases = {
      {"printText then printNumberLine",
       [](Display& d) {
         d.printText("EXTENSION ");
         d.printNumberLine(1);
       },
       "EXTENSION  1 \r\n"},
      {"an empty printLine is a line end only", [](Display& d) { d.printLine(""); }, "\r\n"},
      {"a line end byte in a text is CR LF", [](Display& d) { d.printLine("a\nb\rc"); },
       "a\r\nb\r\nc\r\n"},
      {"other bytes go as they are", [](Display& d) { d.printText("\x82\x01\t\x07\x0c\xdb"); },
       "\x82\x01\t\x07\x0c\xdb"},
      {"ten characters at column 75 start a new line",
       [](Display& d) {
         d.printText(std::string(74, 'a'));
         d.printText("0123456789");
       },
       std::string(74, 'a') + "\r\n0123456789"},
      {"an item that just fits stays on the line",
       [](Display& d) {
         d.printText(std::string(70, 'a'));
         d.printText("0123456789");
       },
       std::string(70, 'a') + "0123456789"},
      {"after 80 characters no column is left",
       [](Display& d) {
         d.printText(kEighty);
         d.printText("y");
       },
       kEighty + "\r\ny"},
      {"an 80-character printLine makes one line end",
       [](Display& d) {
         d.printLine(kEighty);
         d.printLine("next");
       },
       kEighty + "\r\nnext\r\n"},
      {"a TAB counts to the next tab column",
       [](Display& d) {
         d.printText(std::string(66, 'a') + "\t");  // to column 73: 8 columns left
         d.printText("01234567");
         d.printText("z");
       },
       std::string(66, 'a') + "\t01234567\r\nz"},
      // A character written after the last column first ends the line, as on the screen.
      {"a text longer than the line is ended at the last column",
       [](Display& d) { d.printLine(std::string(100, 'x')); },
       kEighty + "\r\n" + std::string(20, 'x') + "\r\n"},
      {"a TAB at the last column fills it, the next character begins a line",
       [](Display& d) { d.printText(std::string(79, 'a') + "\tb"); },
       std::string(79, 'a') + "\t\r\nb"},
      {"a TAB after the last column begins a line, and blanks to column 9",
       [](Display& d) {
         d.printText(kEighty);
         d.writeDirect("\t");
         d.printText(std::string(72, 'y'));  // column 9 to the last
         d.printText("z");
       },
       kEighty + "\r\n\t" + std::string(72, 'y') + "\r\nz"},
      // A full build's and an update's line of a name of a letter and eleven TABs: the
      // ninth TAB (full build) or eighth (update) reaches the line's end, the next begins
      // the next line.
      {"TABs carry a full build's name past the last column",
       [](Display& d) {
         d.printTextAndLine("Adding ", "A\t\t\t\t\t\t\t\t\t\t\t");
         d.printLine("next");
       },
       "Adding A" + std::string(9, '\t') + "\r\n\t\t\r\nnext\r\n"},
      // A full build's line: "Adding " and the name are two items on one line.
      {"a full build's lines, one after the other",
       [](Display& d) {
         d.printTextAndLine("Adding ", "FILE.ZIP");
         d.printTextAndLine("Adding ", "X");
       },
       "Adding FILE.ZIP\r\nAdding X\r\n"},
      {"a full build's line after text keeps the item fit rule for both items",
       [](Display& d) {
         d.printText(std::string(74, 'a'));  // column 75: 6 columns left, "Adding " is 7
         d.printTextAndLine("Adding ", "FILE.ZIP");
         d.printText(std::string(70, 'b'));  // column 71: "Adding " fits, then 3 are left
         d.printTextAndLine("Adding ", "NAME");
       },
       std::string(74, 'a') + "\r\nAdding FILE.ZIP\r\n" + std::string(70, 'b') +
           "Adding \r\nNAME\r\n"},
      {"a full build's name with line end bytes",
       [](Display& d) { d.printTextAndLine("Adding ", "A\rB\nC"); }, "Adding A\r\nB\r\nC\r\n"},
      {"a full build's line of long items",
       [](Display& d) { d.printTextAndLine(std::string(40, 'a'), std::string(50, 'b')); },
       std::string(40, 'a') + "\r\n" + std::string(50, 'b') + "\r\n"},
      {"TABs carry an update's name past the last column",
       [](Display& d) {
         d.printText("Adding the file ");
         d.printText("A\t\t\t\t\t\t\t\t\t\t\t");
         d.printLine(" To the RAVLIN.BBS file!");
       },
       "Adding the file A" + std::string(8, '\t') + "\r\n\t\t\t To the RAVLIN.BBS file!\r\n"},
      {"a control byte shown as a glyph wraps as a character",
       [](Display& d) { d.printText(kEighty + "\x01"); }, kEighty + "\r\n\x01"},
      {"writeDirect has no item fit rule",
       [](Display& d) {
         d.printText(std::string(74, 'a'));
         d.writeDirect("0123456789");
         d.lineEnd();
       },
       std::string(74, 'a') + "012345\r\n6789\r\n"},
      {"clearScreen writes nothing",
       [](Display& d) {
         d.printText("ab");
         d.clearScreen();
         d.printText("cd");
       },
       "abcd"},
  };
  for (const std::size_t buffer : kOutputBuffers) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", output buffer of " + std::to_string(buffer));
      FakeConsole console;
      console.setTerminal(true, false);
      if (buffer > 0) console.useOutputBuffer(buffer);
      {
        const std::unique_ptr<Display> display = makeDisplay(console);
        c.run(*display);
        display->flush();
        EXPECT_EQ(console.flushedLength(), console.output().size());
      }
      EXPECT_EQ(console.output(), c.output);
    }
  }
}

// Texts are looked at several bytes at a time: a line end byte at any place of a short or
// long text is still found.
TEST_F(DisplayRedirectedTest, ALineEndByteAnywhereInATextIsCrLf) {
  for (const std::size_t buffer : kOutputBuffers) {
    for (std::size_t length = 1; length <= 20; ++length) {
      for (std::size_t at = 0; at < length; ++at) {
        std::string text(length, 'a');
        text[at] = '\r';
        const std::string once = std::string(at, 'a') + "\r\n" + std::string(length - at - 1, 'a');
        // Item by item, and as the full build prints a line.
        for (const bool asOneLine : {false, true}) {
          FakeConsole console;
          console.setTerminal(true, false);
          if (buffer > 0) console.useOutputBuffer(buffer);
          {
            const std::unique_ptr<Display> display = makeDisplay(console);
            if (asOneLine) {
              display->printTextAndLine(text, text);
            } else {
              display->printText(text);
              display->printLine(text);
            }
          }
          EXPECT_EQ(once + once + "\r\n", console.output())
              << "length " << length << ", CR at " << at << ", output buffer of " << buffer
              << (asOneLine ? ", as one line" : "");
        }
      }
    }
  }
}

// A full build's lines through an output buffer of 64 KiB, as the console's: whichever
// line meets the buffer's end (the first name 4 to 11 bytes long shifts where), every
// byte arrives once and in order, the line ends included.
TEST_F(DisplayRedirectedTest, FullBuildLinesLoseNothingWhereTheOutputBufferFills) {
  constexpr std::size_t kBufferBytes = std::size_t{64} * 1024;
  for (std::size_t first = 4; first <= 11; ++first) {
    SCOPED_TRACE("first name of " + std::to_string(first) + " bytes");
    std::vector<std::string> names{std::string(first, 'F')};
    for (int i = 0; names.size() < 12000; ++i) {
      // Names of 1 to 12 bytes, so that every line length meets the buffer's end.
      names.push_back(std::string(1 + i % 12, static_cast<char>('A' + i % 26)));
    }
    // As the full build prints a line, and item by item.
    for (const bool asOneLine : {true, false}) {
      SCOPED_TRACE(asOneLine ? "printTextAndLine" : "printText, printLine");
      FakeConsole console;
      console.setTerminal(true, false);
      console.useOutputBuffer(kBufferBytes);
      std::string expected;
      {
        const std::unique_ptr<Display> display = makeDisplay(console);
        for (const std::string& name : names) {
          if (asOneLine) {
            display->printTextAndLine("Adding ", name);
          } else {
            display->printText("Adding ");
            display->printLine(name);
          }
          expected += "Adding " + name + "\r\n";
        }
        display->flush();
      }
      ASSERT_GT(expected.size(), 2 * kBufferBytes);
      EXPECT_TRUE(console.output() == expected)
          << "the output differs from byte "
          << std::mismatch(expected.begin(), expected.end(), console.output().begin(),
                           console.output().end())
                     .first -
                 expected.begin();
    }
  }
}

TEST_F(DisplayRedirectedTest, AsksNothingOfTheTerminal) {
  console_.addInput("\x1b[3;4R");
  {
    const std::unique_ptr<Display> display = makeDisplay(console_);
    display->printLine("A");
    display->showCursor(Display::CursorShape::kBlock);
    display->hideCursor();
    display->restoreTerminal();
  }
  EXPECT_EQ(console_.output(), "A\r\n");
  EXPECT_EQ(console_.positionQuestions(), 0);
  EXPECT_EQ(console_.inputLeft(), 6u) << "no cursor position read";
}

TEST_F(DisplayRedirectedTest, CountsEightyColumnsWhateverTheWindow) {
  console_.setWindowSize(132, 50);
  {
    const std::unique_ptr<Display> display = makeDisplay(console_);
    display->printText(std::string(78, 'a'));
    display->printText("bcd");  // 3 > the 2 columns left of 80
    display->printText(std::string(77, 'e'));
    display->flush();
  }
  EXPECT_EQ(console_.output(), std::string(78, 'a') + "\r\nbcd" + std::string(77, 'e'));
}

// ---------------------------------------------------------------------------------------
// A terminal: the output is shown on a virtual terminal, which also answers the cursor
// position question.

class DisplayTerminalTest : public ::testing::Test {
 protected:
  // `earlier`: what the terminal shows before the program starts.
  void start(int columns, int lines, std::string_view earlier = {}, bool answers = true) {
    terminal_ = std::make_unique<VirtualTerminal>(columns, lines);
    terminal_->feed(earlier);
    if (answers) {
      terminal_->feed("\x1b[6n");
      console_.addInput(terminal_->takeAnswers());
    }
    console_.setWindowSize(columns, lines);
    console_.setCharacterSet(FakeCharacterSet::Kind::kUtf8);
    display_ = makeDisplay(console_);
  }

  // Shows everything written so far on the virtual terminal.
  VirtualTerminal& shown() {
    display_->flush();
    terminal_->feed(std::string_view(console_.output()).substr(shownLength_));
    shownLength_ = console_.output().size();
    terminal_->takeAnswers();
    return *terminal_;
  }

  std::vector<std::string> rows(std::vector<std::string> expected) {
    expected.resize(static_cast<std::size_t>(terminal_->lines()));
    return expected;
  }

  FakeConsole console_;
  std::unique_ptr<VirtualTerminal> terminal_;
  std::unique_ptr<Display> display_;
  std::size_t shownLength_ = 0;
};

TEST_F(DisplayTerminalTest, StartsWhereTheCursorStandsWithoutClearing) {
  start(80, 25, "$ ravlin W\r\n");
  display_->printLine("Adding A.ZIP");
  EXPECT_EQ(shown().rows(), rows({"$ ravlin W", "Adding A.ZIP"})) << terminal_->text();
  EXPECT_FALSE(terminal_->cursorVisible());
  EXPECT_EQ(console_.positionQuestions(), 1);
}

TEST_F(DisplayTerminalTest, StartOnTheLastLineScrollsTheWindowOnly) {
  start(10, 5, "a\r\nb\r\nc\r\nd\r\ne");
  EXPECT_EQ(shown().rows(), rows({"a", "b", "c", "d", "e"})) << "nothing before output";
  display_->printLine("X");
  EXPECT_EQ(shown().rows(), rows({"c", "d", " X", "", "e"})) << terminal_->text();
}

TEST_F(DisplayTerminalTest, ScrollingLeavesTheLastLineUntouched) {
  start(10, 4);
  display_->screen()->setLastLine("F1 F2");
  for (const char* text : {"A", "B", "C", "D"}) display_->printLine(text);
  EXPECT_EQ(shown().rows(), rows({"C", "D", "", "F1 F2"})) << terminal_->text();
}

TEST_F(DisplayTerminalTest, FullLinesAndPendingWrapAsOnThePcScreen) {
  start(10, 4);
  display_->printLine("0123456789");
  display_->printLine("A");
  display_->printText("abcdefghij");  // fills the window's last line
  display_->printText("X");           // no column left: a line end, which scrolls
  EXPECT_EQ(shown().rows(), rows({"A", "abcdefghij", "X"})) << terminal_->text();
}

TEST_F(DisplayTerminalTest, ShowsCodePage437GlyphsAsUtf8) {
  start(20, 4);
  display_->printText(std::string("\x01\x82\xdb\x08\x7f\xe1\x00|", 8));
  EXPECT_EQ(shown().row(1), "\u263a\u00e9\u2588\u25d8\u2302\u00df |");
}

// Each byte shows as its code page 437 glyph in the locale's character set, '?' where the
// set lacks it; no byte reaches the terminal as a control (9Bh would be CSI to an 8-bit
// terminal, 01h and 7Fh act on any).
TEST_F(DisplayTerminalTest, ShowsGlyphsInTheLocalesCharacterSet) {
  using Kind = FakeCharacterSet::Kind;
  struct GlyphCase {
    Kind set;
    std::string bytes;
    std::string shown;
  };
  const GlyphCase cases[] = {
      {Kind::kUtf8, "D\xb0\xb1\xb2\xdb.ZIP", "D\u2591\u2592\u2593\u2588.ZIP"},
      {Kind::kUtf8, "A\x82\x81\x9a", "A\u00e9\u00fc\u00dc"},
      {Kind::kUtf8, std::string("\x01\x9b\x7f\x00|", 5), "\u263a\u00a2\u2302 |"},
      {Kind::kLatin1, "D\xb0\xb1\xb2\xdb.ZIP", "D????.ZIP"},
      {Kind::kLatin1, "A\x82\x81\x9a", "A\xe9\xfc\xdc"},
      {Kind::kLatin1, std::string("\x01\x9b\x7f\x00\xf8\xff|", 7), "?\xa2? \xb0\xa0|"},
      {Kind::kAscii, "D\xb0\xb1\xb2\xdb.ZIP", "D????.ZIP"},
      {Kind::kAscii, "A\x82\x81\x9a", "A???"},
      {Kind::kAscii, std::string("\x01\x9b\x7f\x00|", 5), "??? |"},
  };
  for (const GlyphCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    FakeConsole console;
    console.addInput("\x1b[1;1R");
    console.setCharacterSet(c.set);
    {
      const std::unique_ptr<Display> display = makeDisplay(console);
      display->printText(c.bytes);
      display->flush();
    }
    const std::string& out = console.output();
    EXPECT_NE(out.find(c.shown), std::string::npos) << testing::PrintToString(out);
    for (const char control : {'\x01', '\x7f', '\x9b'}) {
      EXPECT_EQ(out.find(control), std::string::npos) << testing::PrintToString(out);
    }
  }
}

TEST_F(DisplayTerminalTest, CursorShownOnlyWhileTheLineEditorWaits) {
  start(10, 4);
  display_->printText("ab");
  EXPECT_FALSE(shown().cursorVisible());
  display_->showCursor(Display::CursorShape::kUnderline);
  EXPECT_TRUE(shown().cursorVisible());
  EXPECT_EQ(terminal_->cursorShape(), VirtualTerminal::CursorShape::kUnderline);
  EXPECT_EQ(terminal_->cursorLine(), 1);
  EXPECT_EQ(terminal_->cursorColumn(), 3);
  display_->showCursor(Display::CursorShape::kBlock);
  EXPECT_EQ(shown().cursorShape(), VirtualTerminal::CursorShape::kBlock);
  display_->hideCursor();
  EXPECT_FALSE(shown().cursorVisible());
}

TEST_F(DisplayTerminalTest, DrawsWhatTheLineEditorPutOnTheScreen) {
  start(10, 4);
  Screen& screen = *display_->screen();
  screen.setCursor(2, 5);
  screen.writeGlyphs("\x0d\x09z");
  screen.setCursor(2, 6);
  display_->showCursor(Display::CursorShape::kUnderline);
  EXPECT_EQ(shown().rows(), rows({"", "    \u266a\u25cbz"})) << terminal_->text();
  EXPECT_EQ(terminal_->cursorLine(), 2);
  EXPECT_EQ(terminal_->cursorColumn(), 6);
}

TEST_F(DisplayTerminalTest, CursorInPendingWrapShowsOnTheLastColumn) {
  start(10, 4);
  display_->printText("0123456789");
  display_->showCursor(Display::CursorShape::kBlock);
  EXPECT_EQ(shown().cursorLine(), 1);
  EXPECT_EQ(terminal_->cursorColumn(), 10);
}

TEST_F(DisplayTerminalTest, ClearScreenBlanksEverything) {
  start(10, 4, "a\r\nb\r\nc\r\nd");
  display_->screen()->setLastLine("F1");
  display_->clearScreen();
  display_->printLine("");
  display_->printLine("");
  display_->restoreTerminal();
  EXPECT_EQ(shown().rows(), rows({})) << terminal_->text();
  EXPECT_EQ(terminal_->cursorLine(), 3);
  EXPECT_EQ(terminal_->cursorColumn(), 1);
}

TEST_F(DisplayTerminalTest, BellSounds) {
  start(10, 4);
  display_->writeDirect("\a");
  display_->writeDirect("a\ab");
  EXPECT_EQ(shown().bells(), 2);
  EXPECT_EQ(terminal_->row(1), "ab");
}

TEST_F(DisplayTerminalTest, RestoreGivesTheTerminalBack) {
  start(10, 4);
  display_->printLine("A");
  display_->showCursor(Display::CursorShape::kUnderline);
  EXPECT_FALSE(console_.restoreSequence().empty()) << "a signal would need it";
  display_->restoreTerminal();
  EXPECT_TRUE(shown().cursorVisible());
  EXPECT_EQ(terminal_->cursorShape(), VirtualTerminal::CursorShape::kBlock);
  EXPECT_EQ(terminal_->cursorLine(), 2) << "the shell goes on behind the output";
  EXPECT_EQ(terminal_->cursorColumn(), 1);
  EXPECT_TRUE(console_.restoreSequence().empty());
  // With the scroll region gone, a line feed on the last line scrolls the whole screen.
  terminal_->feed("\x1b[4;1HL\n");
  EXPECT_EQ(terminal_->rows(), rows({"", "", "L"})) << terminal_->text();

  const std::size_t length = console_.output().size();
  display_->restoreTerminal();
  EXPECT_EQ(console_.output().size(), length) << "a second restore writes nothing";
}

TEST_F(DisplayTerminalTest, RestoreSequenceForSignalsGivesTheTerminalBack) {
  start(10, 4);
  display_->printLine("A");
  display_->showCursor(Display::CursorShape::kBlock);
  shown();
  terminal_->feed(console_.restoreSequence());
  EXPECT_TRUE(terminal_->cursorVisible());
  terminal_->feed("\x1b[4;1HL\n");
  EXPECT_EQ(terminal_->rows(), rows({"", "", "L"})) << terminal_->text();
}

TEST_F(DisplayTerminalTest, RunWithoutOutputWritesNothingButTheQuestion) {
  start(10, 4, "$ x\r\n");
  ASSERT_NE(display_->screen(), nullptr);  // the line editor's first look starts the display
  display_->restoreTerminal();
  EXPECT_EQ(console_.output(), "\x1b[6n");
}

TEST_F(DisplayTerminalTest, NoAnswerStartsAboveTheLastLine) {
  start(10, 5, "", /*answers=*/false);
  EXPECT_EQ(display_->screen()->line(), 4);
  EXPECT_EQ(display_->screen()->column(), 1);
  EXPECT_EQ(console_.output(), "\x1b[6n");
  EXPECT_EQ(console_.positionQuestions(), 1);
}

TEST_F(DisplayTerminalTest, UnknownWindowSizeIs80By25) {
  console_.clearWindowSize();
  console_.addInput("\x1b[1;1R");
  const std::unique_ptr<Display> display = makeDisplay(console_);
  EXPECT_EQ(display->screen()->columns(), 80);
  EXPECT_EQ(display->screen()->lines(), 25);
}

TEST_F(DisplayTerminalTest, InputNotATerminalAsksThroughTheControllingTerminal) {
  console_.setTerminal(false, true);
  console_.setControllingTerminalAnswer(3, 5);
  const std::unique_ptr<Display> display = makeDisplay(console_);
  display->printText("X");
  EXPECT_EQ(console_.positionQuestions(), 1);
  EXPECT_EQ(display->screen()->line(), 3);
  EXPECT_EQ(display->screen()->column(), 6);
}

TEST_F(DisplayTerminalTest, AsksWhereTheCursorStandsOnlyWhenItFirstDraws) {
  const std::unique_ptr<Display> display = makeDisplay(console_);
  display->flush();
  display->restoreTerminal();
  EXPECT_EQ(console_.positionQuestions(), 0);
  EXPECT_EQ(console_.output(), "");
}

TEST_F(DisplayTerminalTest, InTheBackgroundAsksNothingAndStartsAboveTheLastLine) {
  console_.setBackground(true);
  console_.addInput("\x1b[3;1R");
  const std::unique_ptr<Display> display = makeDisplay(console_);
  display->printText("A");
  EXPECT_EQ(console_.positionQuestions(), 0);
  EXPECT_EQ(display->screen()->line(), 24);
}

// In the background the display writes a plain run's lines: no control sequence, no
// clear, no cursor shown or hidden, nothing to give back.
TEST_F(DisplayTerminalTest, InTheBackgroundWritesPlainLines) {
  console_.setBackground(true);
  const std::unique_ptr<Display> display = makeDisplay(console_);
  display->printLine("Adding A.ZIP");
  display->clearScreen();
  display->printText("Adding ");
  display->printLine("B.ZIP");
  display->showCursor(Display::CursorShape::kUnderline);
  display->hideCursor();
  display->printText("C");
  display->restoreTerminal();
  EXPECT_EQ("Adding A.ZIP\r\nAdding B.ZIP\r\nC", console_.output());
  EXPECT_EQ("", console_.restoreSequence());
}

// The display tells the console whether the terminal's cursor stands past column 1, so
// that an end by a signal puts the shell on a fresh line: behind text it does, after a
// line end drawn as a scroll it does not.
TEST_F(DisplayTerminalTest, TellsWhetherTheCursorStandsPastTheLineStart) {
  start(80, 25, "\x1b[24;1H");
  display_->printText("Adding ");
  EXPECT_TRUE(console_.cursorPastLineStart());
  display_->printLine("A.ZIP");  // the line end scrolls the window: drawn at once
  EXPECT_FALSE(console_.cursorPastLineStart());
  display_->printText("B");
  EXPECT_TRUE(console_.cursorPastLineStart());
}

TEST_F(DisplayTerminalTest, LongRunsOfLinesStreamWithoutCursorMoves) {
  start(80, 25);
  const std::string line = "Adding the file FILE0001.ZIP To the RAVLIN.BBS file!";
  constexpr int kLines = 5000;
  for (int i = 0; i < kLines; ++i) {
    display_->printText("Adding the file ");
    display_->printText("FILE0001.ZIP");
    display_->printLine(" To the RAVLIN.BBS file!");
  }
  // Each line is its text and CR LF once the window has filled; a little more before.
  EXPECT_LT(console_.output().size(), kLines * (line.size() + 2) + 2000);
  std::vector<std::string> expected(23, line);
  expected.push_back("");
  EXPECT_EQ(shown().rows(), rows(expected));
}

}  // namespace
}  // namespace ravlin
