#include "console/keyboard_dialogue.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/display.h"
#include "console/screen.h"
#include "testing/dialogue.h"
#include "testing/fake_console.h"
#include "testing/run_time_errors.h"

namespace ravlin {
namespace {

// Standard input and output redirected: answers come from a file, and the output is what
// a transcript file would hold.
class RedirectedDialogueTest : public ::testing::Test {
 protected:
  RedirectedDialogueTest() { console_.setTerminal(false, false); }

  Dialogue& dialogue() {
    if (!dialogue_) dialogue_ = std::make_unique<Dialogue>(console_);
    return *dialogue_;
  }
  Display& display() { return dialogue().display; }
  Keyboard& keyboard() { return dialogue().keyboard; }

  FakeConsole console_;
  std::unique_ptr<Dialogue> dialogue_;
};

// A question asked on a fresh console whose input and output are redirected, fed `input`:
// what the question gives, and what the output then holds.
template <typename Ask>
auto askRedirected(const std::string& input, Ask ask) {
  FakeConsole console;
  console.setTerminal(false, false);
  console.addInput(input);
  Dialogue d(console);
  auto answer = ask(d);
  d.display.flush();
  return std::pair{answer, console.output()};
}

struct TextCase {
  const char* name;
  std::string input;
  std::string answer;
  std::string output;
};

TEST_F(RedirectedDialogueTest, AskTextTakesItemAndRedoesWhatDoesNotFit) {
  const TextCase cases[] = {
      {"blanks around", " C:\\LM\\WORK \r\n", "C:\\LM\\WORK", "Dir?  C:\\LM\\WORK \r\n"},
      {"comma, then quoted", "A,B\r\n\"A,B\"\r\n", "A,B",
       "Dir? A,B\r\n\r\nRedo from start\r\nDir? \"A,B\"\r\n"},
      {"unclosed quote", "\"abc, def \r\n", "abc, def ", "Dir? \"abc, def \r\n"},
      {"blanks behind closing quote", "  \"A\"  \r\n", "A", "Dir?   \"A\"  \r\n"},
      {"text behind closing quote", "\"A\"B\r\nok\r\n", "ok",
       "Dir? \"A\"B\r\n\r\nRedo from start\r\nDir? ok\r\n"},
      {"comma at end", "A,\r\n,\r\nB\r\n", "B",
       "Dir? A,\r\n\r\nRedo from start\r\nDir? ,\r\n\r\nRedo from start\r\nDir? B\r\n"},
      {"empty entry", "\r\n", "", "Dir? \r\n"},
      {"only blanks", "   \r\n", "", "Dir?    \r\n"},
      {"linux answer file", "A,B\nX\n", "X", "Dir? A,B\r\n\r\nRedo from start\r\nDir? X\r\n"},
      {"cr only answer file", "A,B\rX\r", "X", "Dir? A,B\r\n\r\nRedo from start\r\nDir? X\r\n"},
      {"edited by control bytes", "abcd\x08\x08X\r\n", "abX", "Dir? abX\r\n"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [answer, output] =
        askRedirected(c.input, [](Dialogue& d) { return askText(d.display, d.keyboard, "Dir"); });
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(output, c.output);
  }
}

TEST_F(RedirectedDialogueTest, PromptEndingInQuestionMarkShowsTwo) {
  console_.addInput("x\r\n");
  EXPECT_EQ(askText(display(), keyboard(), "Name?"), "x");
  EXPECT_EQ(console_.output(), "Name?? x\r\n");
}

struct NumberCase {
  const char* name;
  std::string input;
  float answer;
  std::string output;
};

TEST_F(RedirectedDialogueTest, AskNumberTakesWholeEntryAsNumber) {
  const NumberCase cases[] = {
      {"integer", "3\r\n", 3.0f, "Count? 3\r\n"},
      {"blank inside digits", "1 2\r\n", 12.0f, "Count? 1 2\r\n"},
      {"fraction", "2.5\r\n", 2.5f, "Count? 2.5\r\n"},
      {"blanks behind", "7  \r\n", 7.0f, "Count? 7  \r\n"},
      {"empty entry", "\r\n", 0.0f, "Count? \r\n"},
      {"no number", "abc\r\n3\r\n", 3.0f, "Count? abc\r\n\r\nRedo from start\r\nCount? 3\r\n"},
      {"letter behind", "3x\r\n3\r\n", 3.0f, "Count? 3x\r\n\r\nRedo from start\r\nCount? 3\r\n"},
      {"two numbers", "1,2\r\n3\r\n", 3.0f, "Count? 1,2\r\n\r\nRedo from start\r\nCount? 3\r\n"},
      {"overflow", "1E39\r\n5\r\n", 5.0f,
       "Count? 1E39\r\n\r\nOverflow\r\nRedo from start\r\nCount? 5\r\n"},
      {"type mismatch", "1.5%\r\n5\r\n", 5.0f,
       "Count? 1.5%\r\n\r\nType mismatch\r\nRedo from start\r\nCount? 5\r\n"},
      {"overflow twice", "1E39\n1E40\n\n", 0.0f,
       "Count? 1E39\r\n\r\nOverflow\r\nRedo from start\r\n"
       "Count? 1E40\r\n\r\nOverflow\r\nRedo from start\r\nCount? \r\n"},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [answer, output] = askRedirected(
        c.input, [](Dialogue& d) { return askNumber(d.display, d.keyboard, "Count"); });
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(output, c.output);
  }
}

TEST_F(RedirectedDialogueTest, AskLineGivesEveryCharacterAsTyped) {
  const TextCase cases[] = {
      {"quotes commas blanks", "  \"A\",B, c \"\r\n", "  \"A\",B, c \"", "  \"A\",B, c \"\r\n"},
      {"empty entry", "\r\n", "", "\r\n"},
      {"linux line end", "x,y\n", "x,y", "x,y\r\n"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [answer, output] =
        askRedirected(c.input, [](Dialogue& d) { return askLine(d.display, d.keyboard, ""); });
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(output, c.output);
  }
}

TEST_F(RedirectedDialogueTest, AskLineWritesPromptUnchanged) {
  console_.addInput("go\r\n");
  EXPECT_EQ(askLine(display(), keyboard(), "Press Enter"), "go");
  EXPECT_EQ(console_.output(), "Press Entergo\r\n");
}

// A dumb terminal that echoes what is typed has shown the answer and its line end: the
// output holds the prompts only, and the next text begins at column 1 (an 80-column item
// then needs no line end of its own).
TEST_F(RedirectedDialogueTest, LineTheTerminalEchoedIsNotWrittenAgain) {
  console_.setEchoesTypedLines(true);
  console_.addInput("two,three\r\n");
  console_.addInput("one\r\n");
  console_.addInput("go\r\n");
  EXPECT_EQ(askText(display(), keyboard(), "Dir"), "one");
  EXPECT_EQ(askLine(display(), keyboard(), "Press Enter"), "go");
  display().printText(std::string(80, 'x'));
  display().flush();
  EXPECT_EQ(console_.output(),
            "Dir? \r\nRedo from start\r\nDir? Press Enter" + std::string(80, 'x'));
}

TEST_F(RedirectedDialogueTest, CountsEachLineEndOnceAcrossEntries) {
  const std::vector<std::string> inputs = {"one\r\n\r\ntwo\r\n", "one\n\ntwo\n", "one\r\rtwo\r"};
  for (const std::string& input : inputs) {
    SCOPED_TRACE(input);
    FakeConsole console;
    console.setTerminal(false, false);
    console.addInput(input);
    Dialogue d(console);
    EXPECT_EQ(askLine(d.display, d.keyboard, ""), "one");
    EXPECT_EQ(askLine(d.display, d.keyboard, ""), "");
    EXPECT_EQ(askLine(d.display, d.keyboard, ""), "two");
    // The LF of the last CR LF is no empty answer of its own.
    EXPECT_THROW(askLine(d.display, d.keyboard, ""), RunTimeError);
    d.display.flush();
    EXPECT_EQ(console.output(), "one\r\n\r\ntwo\r\n");
  }
}

TEST_F(RedirectedDialogueTest, EndOfInputBeforeLineEndRaises62) {
  const std::vector<std::function<void(Dialogue&)>> questions = {
      [](Dialogue& d) { askText(d.display, d.keyboard, "Dir"); },
      [](Dialogue& d) { askNumber(d.display, d.keyboard, "Dir"); },
      [](Dialogue& d) { askLine(d.display, d.keyboard, "Dir? "); },
  };
  for (const std::string input : {"", "abc"}) {
    for (const auto& question : questions) {
      SCOPED_TRACE(input);
      FakeConsole console;
      console.setTerminal(false, false);
      console.addInput(input);
      Dialogue d(console);
      EXPECT_EQ(errorOf([&] { question(d); }), error::kInputPastEndOfFile);
    }
  }
  // Also when the input ends while the question is asked again; what was read stands in
  // the output before the report.
  console_.addInput("A,B\r\nabc");
  EXPECT_THROW(askText(display(), keyboard(), "Dir"), RunTimeError);
  display().flush();
  EXPECT_EQ(console_.output(), "Dir? A,B\r\n\r\nRedo from start\r\nDir? abc");
}

TEST_F(RedirectedDialogueTest, EndOfInputCarriesCallersPlace) {
  const CallSite here = CallSite::current();
  const std::optional<RunTimeError> raised =
      errorRaisedBy([&] { askLine(display(), keyboard(), "", here); });
  ASSERT_TRUE(raised.has_value());
  EXPECT_EQ(raised->place(), ErrorPlace::of(here));
}

TEST_F(RedirectedDialogueTest, BreakKeyLeavesTypedTextAndThrows) {
  console_.addInput(
      "abcd\x1d\x1d\x03"
      "never\r\n");
  EXPECT_THROW(askText(display(), keyboard(), "Dir"), BreakRequest);
  display().flush();
  EXPECT_EQ(console_.output(), "Dir? abcd");
  // "*Break*" then goes directly behind the typed text.
  display().writeDirect("*Break*");
  display().flush();
  EXPECT_EQ(console_.output(), "Dir? abcd*Break*");
}

TEST_F(RedirectedDialogueTest, HeldInterruptBreaksNextEntry) {
  console_.addInput("abc\r\n");
  console_.interrupt();
  EXPECT_THROW(askLine(display(), keyboard(), "> "), BreakRequest);
  display().flush();
  EXPECT_EQ(console_.output(), "> ");
}

TEST_F(RedirectedDialogueTest, BreakDoesNotRedo) {
  console_.addInput("A,B\r\nxy\x03");
  EXPECT_THROW(askText(display(), keyboard(), "Dir"), BreakRequest);
  display().flush();
  EXPECT_EQ(console_.output(), "Dir? A,B\r\n\r\nRedo from start\r\nDir? xy");
}

// Standard input and output a terminal: keys come as terminal sequences in raw mode, and
// the entry is edited on the screen.
class TerminalDialogueTest : public ::testing::Test {
 protected:
  TerminalDialogueTest() {
    console_.addInput("\x1b[3;1R");  // the terminal's answer: its cursor is at line 3
    dialogue_ = std::make_unique<Dialogue>(console_);
  }

  static std::string padded(std::string text) {
    text.resize(80, ' ');
    return text;
  }
  Screen& screen() { return *dialogue_->display.screen(); }
  Display& display() { return dialogue_->display; }
  Keyboard& keyboard() { return dialogue_->keyboard; }

  FakeConsole console_;
  std::unique_ptr<Dialogue> dialogue_;
};

TEST_F(TerminalDialogueTest, EditsWithTerminalKeysInRawMode) {
  console_.addInput(
      "abc\x1b[D\x1b[D"
      "X\x1b[2~YZ\x1b[F!\r");
  EXPECT_EQ(askText(display(), keyboard(), "Name"), "aXYZc!");
  EXPECT_EQ(screen().row(3), padded("Name? aXYZc!"));
  EXPECT_EQ(screen().line(), 4);
  EXPECT_EQ(screen().column(), 1);
  EXPECT_FALSE(console_.signalKeysAreKeys()) << "they are keys only while a line is typed";
}

TEST_F(TerminalDialogueTest, LoneEscClearsEntryAfterWait) {
  console_.addInput("abc\x1b");
  console_.addTimeout();
  console_.addInput(
      "de\x7f"
      "f\r");
  EXPECT_EQ(askLine(display(), keyboard(), ""), "df");
  EXPECT_EQ(screen().row(3), padded("df"));
}

TEST_F(TerminalDialogueTest, RedoesOnScreen) {
  console_.addInput("1E39\r7\r");
  EXPECT_EQ(askNumber(display(), keyboard(), "Count"), 7.0f);
  EXPECT_EQ(screen().row(3), padded("Count? 1E39"));
  EXPECT_EQ(screen().row(4), padded(""));
  EXPECT_EQ(screen().row(5), padded("Overflow"));
  EXPECT_EQ(screen().row(6), padded("Redo from start"));
  EXPECT_EQ(screen().row(7), padded("Count? 7"));
  EXPECT_EQ(screen().line(), 8);
}

TEST_F(TerminalDialogueTest, CtrlCPutsCursorBehindTypedText) {
  console_.addInput("abcd\x1b[D\x1b[D\x03");
  EXPECT_THROW(askText(display(), keyboard(), "Name"), BreakRequest);
  EXPECT_EQ(screen().row(3), padded("Name? abcd"));
  EXPECT_EQ(screen().line(), 3);
  EXPECT_EQ(screen().column(), 11);
  EXPECT_FALSE(console_.signalKeysAreKeys());
}

TEST_F(TerminalDialogueTest, EndOfTerminalInputRaises62) {
  console_.addInput("ab");
  EXPECT_EQ(errorOf([&] { askText(display(), keyboard(), "Name"); }), error::kInputPastEndOfFile);
  EXPECT_FALSE(console_.signalKeysAreKeys());
}

TEST_F(TerminalDialogueTest, AnswerFillingLineMakesNoEmptyLine) {
  console_.addInput(std::string(74, 'x') + "\r");
  const std::string answer = askLine(display(), keyboard(), "Name? ");
  EXPECT_EQ(answer.size(), 74u);
  EXPECT_EQ(screen().row(3), "Name? " + std::string(74, 'x'));
  EXPECT_EQ(screen().line(), 4);
  EXPECT_EQ(screen().column(), 1);
}

// Input from a file, output on the terminal: the entry is drawn as its keys come.
TEST(MixedDialogueTest, RedirectedInputIsDrawnOnTerminal) {
  FakeConsole console;
  console.setTerminal(false, true);
  console.addInput(
      "ab\x1d"
      "c\r\n");
  Dialogue d(console);
  EXPECT_EQ(askText(d.display, d.keyboard, "Q"), "ac");
  const Screen& screen = *d.display.screen();
  EXPECT_EQ(screen.row(screen.line() - 1).substr(0, 6), "Q? ac ");
  EXPECT_EQ(console.timesHeld(), 0);
}

// Keys from the terminal, output to a file: the file gets the entry as finally typed.
TEST(MixedDialogueTest, TerminalKeysGiveFinalTextInRedirectedOutput) {
  FakeConsole console;
  console.setTerminal(true, false);
  console.addInput("abc\x1b[D\x1b[3~\x1b[A\r");
  Dialogue d(console);
  EXPECT_EQ(askText(d.display, d.keyboard, "Q"), "ab");
  d.display.flush();
  EXPECT_EQ(console.output(), "Q? ab\r\n");
  EXPECT_FALSE(console.signalKeysAreKeys());
}

// The question as the run's first output, the cursor on the shell's last line: the
// window scrolls first, and a narrower window lays out the question and the entry anew
// with nothing of the shell's line above them.
TEST(TerminalDialogueResizeTest, QuestionAsTheFirstOutputIsLaidOutAnewAlone) {
  FakeConsole console;
  console.addInput("\x1b[25;1R");
  Dialogue dialogue(console);
  Screen& screen = *dialogue.display.screen();  // the window measured, the cursor asked
  screen.setRecording(true);
  console.resizeWindow(40, 25);
  console.addInput("abc\r");
  const std::string prompt = " What is the work directory for Larkmoor? (C:\\LM\\WORK)";
  EXPECT_EQ(askText(dialogue.display, dialogue.keyboard, prompt), "abc");
  const std::string shown = prompt + "? abc";
  EXPECT_EQ(screen.columns(), 40);
  // Two lines from the window's last line, and the line end after the answer: one line
  // up each.
  EXPECT_EQ(screen.row(21), std::string(40, ' '));
  EXPECT_EQ(screen.row(22), shown.substr(0, 40));
  EXPECT_EQ(screen.row(23), (shown.substr(40) + std::string(40, ' ')).substr(0, 40));
  EXPECT_EQ(screen.row(24), std::string(40, ' '));
  // What stood above (the shell's lines) went up by as much: the first output's scroll,
  // the entry's second line's, the line end's.
  EXPECT_EQ(screen.scrollCount(), 3);
}

}  // namespace
}  // namespace ravlin
