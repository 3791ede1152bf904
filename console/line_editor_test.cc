#include "console/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "console/screen.h"

namespace ravlin {
namespace {

using Mode = LineEditor::Mode;
using Step = LineEditor::Step;

// A key script: text pieces are typed byte by byte, each byte being the key it stands
// for when typed as such (so "\x0b" is Home and "\x1d" is Left); named keys stand alone.
struct Piece {
  Piece(const char* typed) : keys(typedKeys(typed)) {}  // NOLINT: scripts read as text
  Piece(std::string typed) : keys(typedKeys(typed)) {}  // NOLINT
  Piece(KeyCode code) : keys{Key::of(code)} {}          // NOLINT
  Piece(Key key) : keys{key} {}                         // NOLINT

  static std::vector<Key> typedKeys(std::string_view typed) {
    std::vector<Key> result;
    for (const char byte : typed) result.push_back(keyOfByte(static_cast<unsigned char>(byte)));
    return result;
  }
  std::vector<Key> keys;
};

struct Outcome {
  std::string text;
  std::size_t position = 0;
  Mode mode = Mode::kOverwrite;
  int bells = 0;
  Step last = Step::kGoOn;
};

Screen recordingScreen() {
  Screen screen(80, 25);
  screen.setRecording(true);
  return screen;
}

class LineEditorTest : public ::testing::Test {
 protected:
  // Starts an entry at the cursor and feeds the script, as far as Enter or a break.
  Outcome run(const std::vector<Piece>& script) {
    entry_.start();
    Outcome outcome;
    for (const Piece& piece : script) {
      for (const Key& key : piece.keys) {
        outcome.last = entry_.feed(key);
        if (outcome.last == Step::kBell) ++outcome.bells;
        if (outcome.last == Step::kEnded || outcome.last == Step::kBreak) break;
      }
      if (outcome.last == Step::kEnded || outcome.last == Step::kBreak) break;
    }
    outcome.text = entry_.text();
    outcome.position = entry_.position();
    outcome.mode = entry_.mode();
    return outcome;
  }

  static std::string padded(std::string text, int columns = 80) {
    text.resize(static_cast<std::size_t>(columns), ' ');
    return text;
  }

  // How often the bell sounded on the screen since the last look.
  long bellsRung() {
    long bells = 0;
    for (const ScreenChange& change : screen_.changes()) {
      if (change.kind == ScreenChange::Kind::kBell) bells += change.count;
    }
    screen_.clearChanges();
    return bells;
  }

  Screen screen_ = recordingScreen();
  LineEditor entry_{screen_};
};

struct EditCase {
  const char* name;
  std::vector<Piece> script;
  std::string text;
  std::size_t position;
  Mode mode;
  int bells;
};

const Mode kOver = Mode::kOverwrite;
const Mode kIns = Mode::kInsert;

TEST_F(LineEditorTest, ActsOnEveryEditingKey) {
  const EditCase cases[] = {
      // Characters: overwrite replaces, insert inserts, the end appends.
      {"typed", {"abc"}, "abc", 3, kOver, 0},
      {"overwrite", {"abc", KeyCode::kHome, "X"}, "Xbc", 1, kOver, 0},
      {"insert", {"abc", KeyCode::kHome, KeyCode::kIns, "X"}, "Xabc", 1, kIns, 0},
      {"insert inside", {"abc", KeyCode::kLeft, KeyCode::kIns, "XY"}, "abXYc", 4, kIns, 0},
      {"entry control characters",
       {"\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19\x1a"},
       "\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19\x1a",
       11,
       kOver,
       0},
      {"bytes from 20h up", {"~\x7f\x80\xff"}, "~\x7f\x80\xff", 4, kOver, 0},
      // Backspace (08h): the character before the position; at 0 the one at it. Kept.
      {"backspace", {"abc\x08"}, "ab", 2, kOver, 0},
      {"backspace inside", {"abc", KeyCode::kLeft, "\x08"}, "ac", 1, kOver, 0},
      {"backspace at 0", {"abc", KeyCode::kHome, "\x08"}, "bc", 0, kOver, 0},
      {"backspace on empty", {"\x08"}, "", 0, kOver, 0},
      {"backspace keeps insert", {"abc", "\x12", "\x08"}, "ab", 2, kIns, 0},
      // Del: the character at the position; nothing at the end. Kept.
      {"del", {"abc", KeyCode::kHome, KeyCode::kDel}, "bc", 0, kOver, 0},
      {"del at end", {"abc", KeyCode::kDel}, "abc", 3, kOver, 0},
      {"del keeps insert", {"abc", KeyCode::kHome, "\x12", KeyCode::kDel}, "bc", 0, kIns, 0},
      // Right (1Ch): one right; at the end a blank is appended. Ends insert.
      {"right", {"abc", KeyCode::kHome, "\x1c"}, "abc", 1, kOver, 0},
      {"right at end", {"ab", KeyCode::kRight}, "ab ", 3, kOver, 0},
      {"right ends insert", {"ab", "\x12\x1c"}, "ab ", 3, kOver, 0},
      // Left (1Dh): one left, not before 0. Ends insert.
      {"left", {"ab\x1d"}, "ab", 1, kOver, 0},
      {"left stops at 0", {"ab\x1d\x1d\x1d"}, "ab", 0, kOver, 0},
      {"left ends insert", {"ab\x12", KeyCode::kLeft}, "ab", 1, kOver, 0},
      // Ctrl+Right (06h): the first character of the next word, or the end. Ends insert.
      {"ctrl right from start", {"ab cd,ef", KeyCode::kHome, "\x06"}, "ab cd,ef", 3, kOver, 0},
      {"ctrl right twice", {"ab cd,ef\x0b\x06\x06"}, "ab cd,ef", 6, kOver, 0},
      {"ctrl right to end", {"ab cd,ef\x0b\x06\x06\x06"}, "ab cd,ef", 8, kOver, 0},
      {"ctrl right inside word", {"abc def\x0b\x1c\x06"}, "abc def", 4, kOver, 0},
      {"ctrl right from blanks", {"a  b\x0b\x1c\x06"}, "a  b", 3, kOver, 0},
      {"ctrl right ends insert", {"ab cd\x0b\x12", KeyCode::kCtrlRight}, "ab cd", 3, kOver, 0},
      // Ctrl+Left (02h): the start of the nearest word before the position, the current
      // word when inside one. Ends insert.
      {"ctrl left from end", {"ab cd,ef\x02"}, "ab cd,ef", 6, kOver, 0},
      {"ctrl left twice", {"ab cd,ef\x02\x02"}, "ab cd,ef", 3, kOver, 0},
      {"ctrl left to 0", {"ab cd,ef\x02\x02\x02\x02"}, "ab cd,ef", 0, kOver, 0},
      {"ctrl left inside word moves", {"abc def\x1d\x1d\x02"}, "abc def", 4, kOver, 0},
      {"ctrl left at word start", {"abc def\x1d\x1d\x1d\x02"}, "abc def", 0, kOver, 0},
      {"ctrl left ends insert", {"ab cd\x12", KeyCode::kCtrlLeft}, "ab cd", 3, kOver, 0},
      // Home (0Bh), End (0Eh): end insert.
      {"home", {"abc\x0b"}, "abc", 0, kOver, 0},
      {"home ends insert", {"abc\x12\x0b"}, "abc", 0, kOver, 0},
      {"end", {"abc\x0b\x0e"}, "abc", 3, kOver, 0},
      {"end ends insert", {"abc\x0b\x12", KeyCode::kEnd}, "abc", 3, kOver, 0},
      // Ctrl+End (05h): deletes from the position to the end. Ends insert.
      {"ctrl end", {"abcdef\x0b\x1c\x1c\x05"}, "ab", 2, kOver, 0},
      {"ctrl end ends insert", {"abcdef\x0b\x12", KeyCode::kCtrlEnd}, "", 0, kOver, 0},
      // Esc (1Bh) and 15h: delete the whole entry. End insert.
      {"esc", {"abc\x1b"}, "", 0, kOver, 0},
      {"15h", {"abc\x15"}, "", 0, kOver, 0},
      {"esc ends insert", {"abc\x12", KeyCode::kEsc}, "", 0, kOver, 0},
      {"typing after esc", {"abc\x1bxy"}, "xy", 2, kOver, 0},
      // Ins (12h) switches.
      {"ins", {"\x12"}, "", 0, kIns, 0},
      {"ins twice", {"\x12", KeyCode::kIns}, "", 0, kOver, 0},
      // Tab (09h): blanks to the next multiple of 8, at least one, as characters. Kept.
      {"tab", {"\t"}, "        ", 8, kOver, 0},
      {"tab after text", {"abc\t"}, "abc     ", 8, kOver, 0},
      {"tab at a stop", {"abcdefgh\t"}, "abcdefgh        ", 16, kOver, 0},
      {"tab overwrites", {"abcdefghij\x0b\t"}, "        ij", 8, kOver, 0},
      {"tab inserts", {"ab\x0b\x12\t"}, "        ab", 8, kIns, 0},
      // 0Ah: nothing, but ends insert.
      {"line feed", {"ab\x12\n"}, "ab", 2, kOver, 0},
      // F1 to F12: nothing. Kept.
      {"function keys", {"ab\x12", Key::functionKey(1), Key::functionKey(12)}, "ab", 2, kIns, 0},
      // Every other key: the bell, nothing else. Kept.
      {"bell keys",
       {"ab\x12", KeyCode::kUp, KeyCode::kDown, KeyCode::kPgUp, KeyCode::kPgDn, KeyCode::kCtrlHome,
        KeyCode::kUnknown},
       "ab",
       2,
       kIns,
       6},
      {"bell bytes", {"ab\x12\x07\x0c\x1e\x1f", std::string(1, '\0')}, "ab", 2, kIns, 5},
      // Ctrl+T shows the legend and leaves the entry alone.
      {"legend", {"ab\x12\x14"}, "ab", 2, kIns, 0},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    screen_.clear();
    bellsRung();
    const Outcome outcome = run(c.script);
    EXPECT_EQ(outcome.text, c.text);
    EXPECT_EQ(outcome.position, c.position);
    EXPECT_EQ(outcome.mode, c.mode);
    EXPECT_EQ(outcome.bells, c.bells);
    EXPECT_EQ(bellsRung(), c.bells);
    // What the screen shows is the entry.
    EXPECT_EQ(screen_.row(1), padded(c.text));
    EXPECT_EQ(screen_.column(), static_cast<int>(c.position) + 1);
  }
}

TEST_F(LineEditorTest, EnterEndsEntryInOverwriteMode) {
  const Outcome outcome = run({"ab\x12", "c\r", "never"});
  EXPECT_EQ(outcome.last, Step::kEnded);
  EXPECT_EQ(outcome.text, "abc");
  EXPECT_EQ(outcome.mode, kOver);
}

TEST_F(LineEditorTest, BreakPutsPositionAtEnd) {
  for (const Piece& breakKey : {Piece("\x03"), Piece(KeyCode::kBreak)}) {
    screen_.clear();
    const Outcome outcome = run({"abcd\x0b\x1c", breakKey, "never"});
    EXPECT_EQ(outcome.last, Step::kBreak);
    EXPECT_EQ(outcome.text, "abcd");
    EXPECT_EQ(outcome.position, 4u);
    EXPECT_EQ(screen_.column(), 5);
  }
}

TEST_F(LineEditorTest, EveryEntryStartsEmptyInOverwriteMode) {
  run({"abc\x12", "\r"});
  const Outcome outcome = run({});
  EXPECT_EQ(outcome.text, "");
  EXPECT_EQ(outcome.position, 0u);
  EXPECT_EQ(outcome.mode, kOver);
}

TEST_F(LineEditorTest, RefusesCharacterBeyond255) {
  const std::string full(255, 'x');
  const EditCase cases[] = {
      {"256th character", {full, "y"}, full, 255, kOver, 1},
      {"backspace still works", {full, "y\x08z"}, std::string(254, 'x') + "z", 255, kOver, 1},
      {"insert when full", {full, "\x0b\x12y"}, full, 0, kIns, 1},
      {"overwrite when full", {full, "\x0by"}, "y" + std::string(254, 'x'), 1, kOver, 0},
      {"right at end when full", {full, KeyCode::kRight}, full, 255, kOver, 1},
      {"tab beyond 255",
       {std::string(250, 'x'), "\t"},
       std::string(250, 'x') + "     ",
       255,
       kOver,
       1},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    screen_.clear();
    bellsRung();
    const Outcome outcome = run(c.script);
    EXPECT_EQ(outcome.text, c.text);
    EXPECT_EQ(outcome.position, c.position);
    EXPECT_EQ(outcome.mode, c.mode);
    EXPECT_EQ(outcome.bells, c.bells);
    EXPECT_EQ(bellsRung(), c.bells);
  }
}

TEST_F(LineEditorTest, DrawsBehindPromptAndBlanksWhatShorteningLeft) {
  screen_.write("Name? ");
  run({"abcdef\x0b\x1c", KeyCode::kDel, KeyCode::kDel});
  EXPECT_EQ(screen_.row(1), padded("Name? adef"));
  EXPECT_EQ(screen_.column(), 8);
  entry_.feed(Key::of(KeyCode::kEsc));
  EXPECT_EQ(screen_.row(1), padded("Name? "));
  EXPECT_EQ(screen_.column(), 7);
}

TEST_F(LineEditorTest, DrawsControlCharactersAsGlyphs) {
  run({"a\x01\x1a", "b"});
  EXPECT_EQ(screen_.row(1), padded("a\x01\x1a"
                                   "b"));
  EXPECT_EQ(screen_.line(), 1);
}

TEST_F(LineEditorTest, LongEntryContinuesOnNextLine) {
  screen_.setCursor(3, 75);
  run({"0123456789"});
  EXPECT_EQ(screen_.row(3), padded(std::string(74, ' ') + "012345"));
  EXPECT_EQ(screen_.row(4), padded("6789"));
  EXPECT_EQ(screen_.line(), 4);
  EXPECT_EQ(screen_.column(), 5);
  // Deleting at the start pulls the rest back over the line boundary.
  entry_.feed(Key::of(KeyCode::kHome));
  entry_.feed(Key::of(KeyCode::kDel));
  entry_.feed(Key::of(KeyCode::kDel));
  EXPECT_EQ(screen_.row(3), padded(std::string(74, ' ') + "234567"));
  EXPECT_EQ(screen_.row(4), padded("89"));
  EXPECT_EQ(screen_.line(), 3);
  EXPECT_EQ(screen_.column(), 75);
}

TEST_F(LineEditorTest, LongEntryScrollsWindowButNotLastLine) {
  screen_.setLastLine("LAST");
  screen_.setCursor(23, 1);
  screen_.write("above");
  screen_.setCursor(24, 75);
  run({"0123456789"});
  EXPECT_EQ(screen_.scrollCount(), 1);
  EXPECT_EQ(screen_.row(22), padded("above"));
  EXPECT_EQ(screen_.row(23), padded(std::string(74, ' ') + "012345"));
  EXPECT_EQ(screen_.row(24), padded("6789"));
  EXPECT_EQ(screen_.row(25), padded("LAST"));
  // Editing afterwards draws at the entry's new place.
  entry_.feed(Key::of(KeyCode::kHome));
  entry_.feed(keyOfByte('X'));
  EXPECT_EQ(screen_.row(23), padded(std::string(74, ' ') + "X12345"));
  EXPECT_EQ(screen_.scrollCount(), 1);
}

TEST_F(LineEditorTest, EntryFillingBottomLineKeepsCursorInWindow) {
  screen_.setCursor(24, 71);
  run({"0123456789"});
  // The cursor waits in column 1 of a new line below the entry.
  EXPECT_EQ(screen_.scrollCount(), 1);
  EXPECT_EQ(screen_.row(23), padded(std::string(70, ' ') + "0123456789"));
  EXPECT_EQ(screen_.line(), 24);
  EXPECT_EQ(screen_.column(), 1);
  // Behind the entry means pending wrap: the line end that follows makes no empty line.
  entry_.finish();
  EXPECT_TRUE(screen_.pendingWrap());
  EXPECT_EQ(screen_.line(), 23);
  screen_.lineEnd();
  EXPECT_EQ(screen_.line(), 24);
  EXPECT_EQ(screen_.scrollCount(), 1);
}

TEST_F(LineEditorTest, StartsOnNextLineAfterPendingWrap) {
  screen_.write(std::string(80, 'p'));
  ASSERT_TRUE(screen_.pendingWrap());
  run({});
  EXPECT_EQ(screen_.line(), 2);
  EXPECT_EQ(screen_.column(), 1);
  run({"ab"});
  EXPECT_EQ(screen_.row(1), std::string(80, 'p'));
  EXPECT_EQ(screen_.row(2), padded("ab"));
}

TEST_F(LineEditorTest, PendingWrapOnWindowBottomScrollsBeforeEntry) {
  screen_.setCursor(24, 1);
  screen_.write(std::string(80, 'p'));
  run({"ab"});
  EXPECT_EQ(screen_.scrollCount(), 1);
  EXPECT_EQ(screen_.row(23), std::string(80, 'p'));
  EXPECT_EQ(screen_.row(24), padded("ab"));
  EXPECT_EQ(screen_.row(25), padded(""));
}

TEST_F(LineEditorTest, FinishPutsCursorBehindEntry) {
  screen_.write("? ");
  run({"abcdef\x0b"});
  entry_.finish();
  EXPECT_EQ(screen_.line(), 1);
  EXPECT_EQ(screen_.column(), 9);
  EXPECT_FALSE(screen_.pendingWrap());
}

TEST_F(LineEditorTest, CtrlTSwitchesLegendOnLastLine) {
  std::string legend;
  for (int key = 1; key <= 10; ++key) {
    std::string field = std::to_string(key);
    field.resize(8, ' ');
    legend += field;
  }
  run({"a\x14"});
  EXPECT_EQ(screen_.row(25), legend);
  EXPECT_EQ(screen_.line(), 1);
  EXPECT_EQ(screen_.column(), 2);
  entry_.feed(Key::of(KeyCode::kLegend));
  EXPECT_EQ(screen_.row(25), padded(""));
}

TEST(LineEditorLegendTest, ShowsTwelveKeysOnWideScreen) {
  Screen screen(100, 30);
  LineEditor entry(screen);
  entry.start();
  entry.feed(Key::of(KeyCode::kLegend));
  const std::string row = screen.row(30);
  EXPECT_EQ(row.substr(88, 8), "12      ");
  EXPECT_EQ(row.substr(0, 16), "1       2       ");
}

TEST(LineEditorTinyWindowTest, KeepsEntryTailInView) {
  Screen screen(10, 3);  // a text window of two lines
  LineEditor entry(screen);
  entry.start();
  const std::string typed = "abcdefghijklmnopqrstuvwxyz0123";
  for (const char byte : typed) entry.feed(keyOfByte(static_cast<unsigned char>(byte)));
  EXPECT_EQ(entry.text(), typed);
  EXPECT_EQ(screen.row(1), "uvwxyz0123");
  EXPECT_EQ(screen.row(2), "          ");
  EXPECT_EQ(screen.line(), 2);
  EXPECT_EQ(screen.column(), 1);
  entry.feed(Key::of(KeyCode::kHome));
  entry.feed(keyOfByte('Z'));
  EXPECT_EQ(entry.text(), "Z" + typed.substr(1));
}

// A new window width during entry: the prompt and the typed line laid out anew together
// from where the prompt began, whatever the widths on the way.
TEST(LineEditorRelayoutTest, LaysOutPromptAndLineAnewAtEveryWidth) {
  const std::string prompt = " What is the work directory for Larkmoor? (C:\\LM\\WORK)? ";
  struct Case {
    const char* name;
    std::string typedBefore;
    std::vector<std::pair<int, int>> sizes;  // columns and lines, one after the other
    std::string typedAfter;
    int topLine;    // where the layout's first line in view stands
    int linesAway;  // lines of the layout scrolled away above it
  };
  const std::string twoHundred = [] {
    std::string text;
    for (int i = 0; i < 200; ++i) text += static_cast<char>('a' + i % 26);
    return text;
  }();
  const Case cases[] = {
      {"narrower than the prompt", "", {{40, 25}}, "A", 2, 0},
      {"narrower, then as wide as before", "C:\\LM", {{40, 25}, {80, 25}}, "X", 2, 0},
      {"narrower and wider while typing", "C:", {{30, 25}, {100, 30}, {61, 25}}, "\\LM", 2, 0},
      // The window of 4 lines keeps the cursor's line and three above it: the earlier
      // output and the prompt's beginning go above the window and come back.
      {"200 characters, a tiny window, then the old size",
       twoHundred,
       {{20, 5}, {80, 25}},
       "Z",
       2,
       0},
      {"200 characters in a window too small for them", twoHundred, {{20, 5}}, "Z", 1, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen(80, 25);
    screen.write("earlier output");
    screen.lineEnd();
    screen.write(prompt);
    LineEditor entry(screen);
    entry.start(prompt.size());
    const auto type = [&](const std::string& keys) {
      for (const char byte : keys) entry.feed(keyOfByte(static_cast<unsigned char>(byte)));
    };
    type(c.typedBefore);
    for (const auto& [columns, lines] : c.sizes) entry.relayout(screen.resize(columns, lines));
    type(c.typedAfter);

    // Prompt and line from column 1 of the prompt's line, wrapped at the width, the
    // cursor behind the last character.
    const std::string shown = prompt + c.typedBefore + c.typedAfter;
    const auto columns = static_cast<std::size_t>(screen.columns());
    const int layoutLines = static_cast<int>(shown.size() / columns) + 1;
    for (int line = c.topLine; line <= screen.windowLastLine(); ++line) {
      const auto at = static_cast<std::size_t>(line - c.topLine + c.linesAway) * columns;
      std::string expected = at < shown.size() ? shown.substr(at, columns) : "";
      expected.resize(columns, ' ');
      EXPECT_EQ(screen.row(line), expected) << "line " << line;
    }
    if (c.topLine == 2) {
      EXPECT_EQ(screen.row(1).substr(0, 14), "earlier output");
    }
    EXPECT_EQ(screen.line(), c.topLine + layoutLines - 1 - c.linesAway);
    EXPECT_EQ(entry.text(), c.typedBefore + c.typedAfter);
    EXPECT_EQ(screen.column(), static_cast<int>(shown.size() % columns) + 1);
  }
}

}  // namespace
}  // namespace ravlin
