/*
 * Checks the screen model without any terminal: steps are replayed on a fresh Screen and its rows,
 * cursor, scroll count or recorded changes are compared with literal expectations. Two tests are
 * tables of Case entries, whose Step lists run() turns into Screen calls in order, while rowsOf()
 * and padded() bring actual and expected rows into one form. The other tests call Screen directly,
 * which lets them look at untrimmed rows, recorded changes and the scroll at the first output.
 * Blanks at row ends are trimmed in the tables, so a written blank there looks the same as an
 * untouched cell.
 */
#include "console/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ravlin {

// Readable changes in failure messages.
void PrintTo(const ScreenChange& c, std::ostream* out) {
  *out << "{kind " << static_cast<int>(c.kind) << " at " << c.line << "," << c.column << " \""
       << c.text << "\" x" << c.count << "}";
}

namespace {

// The first two are compound: both apply the item fit rule before writing, and kPrintLine adds a
// line end. Each of the others stands for one Screen call.
enum class Op {
  kPrintText,
  kPrintLine,
  kWrite,
  kGlyphs,
  kLineEnd,
  kCursor,
  kClear,
  kLegend,
  kResize,
  kBlank
};

// Which fields count depends on `op`; run() ignores the rest.
struct Step {
  Op op;
  std::string text;
  // For kResize these two hold the new number of lines and columns, not a place.
  int line = 0;
  int column = 0;
};

Step printText(std::string text) { return {Op::kPrintText, std::move(text)}; }
Step printLine(std::string text) { return {Op::kPrintLine, std::move(text)}; }
Step write(std::string bytes) { return {Op::kWrite, std::move(bytes)}; }
Step glyphs(std::string bytes) { return {Op::kGlyphs, std::move(bytes)}; }
Step cursor(int line, int column) { return {Op::kCursor, {}, line, column}; }
Step legend(std::string text) { return {Op::kLegend, std::move(text)}; }
Step resize(int columns, int lines) { return {Op::kResize, {}, lines, columns}; }
Step blankFrom(int line, int column) { return {Op::kBlank, {}, line, column}; }
// The two steps without arguments are constants, copied into the tables where they are used.
const Step kClearScreen{Op::kClear, {}};
const Step kLineEndStep{Op::kLineEnd, {}};

// Steps share the caller's screen, so each one starts from the cursor and cells the previous one
// left.
void run(Screen& screen, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    switch (step.op) {
      case Op::kPrintText:
        screen.fitItem(step.text.size());
        screen.write(step.text);
        break;
      case Op::kPrintLine:
        screen.fitItem(step.text.size());
        screen.write(step.text);
        screen.lineEnd();
        break;
      case Op::kWrite:
        screen.write(step.text);
        break;
      case Op::kGlyphs:
        screen.writeGlyphs(step.text);
        break;
      case Op::kLineEnd:
        screen.lineEnd();
        break;
      case Op::kCursor:
        screen.setCursor(step.line, step.column);
        break;
      case Op::kClear:
        screen.clear();
        break;
      case Op::kLegend:
        screen.setLastLine(step.text);
        break;
      case Op::kResize:
        // Columns go first here, unlike setCursor() and blankFrom(), which take the line first.
        screen.resize(step.column, step.line);
        break;
      case Op::kBlank:
        screen.blankFrom(step.line, step.column);
        break;
    }
  }
}

std::string trimmed(std::string row) {
  // For a row of blanks only, find_last_not_of() gives npos, and npos + 1 wraps to 0, so the whole
  // row is erased. For "ab  " it gives 1, and erasing starts at 2.
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

std::vector<std::string> rowsOf(const Screen& screen) {
  std::vector<std::string> rows;
  // Runs to lines(), not windowLastLine(), so the legend's line is compared as well.
  for (int line = 1; line <= screen.lines(); ++line) rows.push_back(trimmed(screen.row(line)));
  return rows;
}

// Expected rows: those given, then empty lines to the screen's last line.
std::vector<std::string> padded(std::vector<std::string> rows, int lines) {
  // Would also cut rows beyond `lines`, so a case must not list more rows than its screen has, or
  // the extra ones go unchecked.
  rows.resize(static_cast<std::size_t>(lines));
  return rows;
}

// `columns` and `lines` are the size the screen starts with; a resize step may change it. Rows are
// written without blanks at their end, and empty rows at the bottom may be left out. A
// cursorColumn one past the width means pending wrap.
struct Case {
  const char* name;
  int columns;
  int lines;
  std::vector<Step> steps;
  std::vector<std::string> rows;
  int cursorLine;
  int cursorColumn;
};

TEST(ScreenTest, PrintSequencesGiveRowsAndCursor) {
  const std::string eighty(80, 'x');
  // Some byte strings are split, as in "\x1c" "b", because a hex escape takes in every hex digit
  // after it and would swallow the b. "\x1dX" needs no split, since X is not a hex digit.
  const std::vector<Case> cases = {
      {"line that fills the width occupies one line", 80, 25, {printLine(eighty)}, {eighty}, 2, 1},
      {"filled line then a line end gives no empty line",
       80,
       25,
       {printText(eighty), kLineEndStep, printLine("next")},
       {eighty, "next"},
       3,
       1},
      {"filled line leaves the cursor in pending wrap",
       80,
       25,
       {printText(eighty)},
       {eighty},
       1,
       81},
      {"ten characters at column 75 start a new line",
       80,
       25,
       {printText(std::string(74, 'a')), printText("0123456789")},
       {std::string(74, 'a'), "0123456789"},
       2,
       11},
      {"an item that just fits stays on the line",
       80,
       25,
       {printText(std::string(70, 'a')), printText("0123456789")},
       {std::string(70, 'a') + "0123456789"},
       1,
       81},
      {"item fit in pending wrap takes a line end even for one character",
       10,
       4,
       {printText("0123456789"), printText("x")},
       {"0123456789", "x"},
       2,
       2},
      {"an empty item in pending wrap makes no line end",
       10,
       4,
       {printText("0123456789"), printText("")},
       {"0123456789"},
       1,
       11},
      {"item fit is not applied in column 1",
       10,
       4,
       {printText("0123456789abc")},
       {"0123456789", "abc"},
       2,
       4},
      {"an item longer than a line starts in column 1 and runs on",
       10,
       4,
       {printText("ab"), printText("0123456789abcde")},
       {"ab", "0123456789", "abcde"},
       3,
       6},
      {"a character after pending wrap goes to the next line",
       10,
       4,
       {write("0123456789x")},
       {"0123456789", "x"},
       2,
       2},
      {"printLine on the window's last line scrolls, the last line stays",
       10,
       4,
       {legend("LEGEND"), printLine("A"), printLine("B"), printLine("C"), printLine("D")},
       {"C", "D", "", "LEGEND"},
       3,
       1},
      {"text filling the window's last line scrolls only at the next character",
       10,
       3,
       {printLine("A"), write("0123456789")},
       {"A", "0123456789"},
       2,
       11},
      {"clearScreen then two empty printLine",
       80,
       25,
       {printLine("old"), kClearScreen, printLine(""), printLine("")},
       {},
       3,
       1},
      {"clearScreen blanks the last line too",
       10,
       4,
       {legend("LEGEND"), write("ab"), kClearScreen},
       {},
       1,
       1},
      {"TAB blanks to column 9", 80, 25, {write("a\tb")}, {"a       b"}, 1, 10},
      {"TAB in a tab column gives eight blanks",
       80,
       25,
       {write("12345678\tX")},
       {"12345678        X"},
       1,
       18},
      {"TAB at column 80 gives one blank",
       80,
       25,
       {write(std::string(79, 'a') + "\tX")},
       {std::string(79, 'a'), "X"},
       2,
       2},
      {"CR and LF each end a line", 10, 6, {write("a\rb\nc\r\nd")}, {"a", "b", "c", "", "d"}, 5, 2},
      {"0Bh homes the cursor", 10, 4, {write("ab\rcd\x0bX")}, {"Xb", "cd"}, 1, 2},
      {"0Ch clears the screen", 10, 4, {legend("LEGEND"), write("ab\x0cX")}, {"X"}, 1, 2},
      {"1Ch moves right",
       10,
       4,
       {write("a\x1c"
              "b")},
       {"a b"},
       1,
       4},
      {"1Ch from the last column to the next line",
       10,
       4,
       {cursor(1, 10), write("\x1c"
                             "b")},
       {"", "b"},
       2,
       2},
      {"1Ch not below the window's last line", 10, 4, {cursor(3, 10), write("\x1c")}, {}, 3, 10},
      {"1Ch in pending wrap goes to the next line",
       10,
       4,
       {write("0123456789\x1c"
              "b")},
       {"0123456789", "b"},
       2,
       2},
      {"1Dh moves left", 10, 4, {write("ab\x1dX")}, {"aX"}, 1, 3},
      {"1Dh from column 1 to the last column above",
       10,
       4,
       {cursor(2, 1), write("\x1dX")},
       {"         X"},
       1,
       11},
      {"1Dh not above line 1", 10, 4, {write("\x1dX")}, {"X"}, 1, 2},
      {"1Eh moves up, not above line 1", 10, 4, {cursor(2, 3), write("\x1e\x1eX")}, {"  X"}, 1, 4},
      {"1Fh moves down, not below the window's last line",
       10,
       4,
       {cursor(2, 3), write("\x1f\x1f\x1fX")},
       {"", "", "  X"},
       3,
       4},
      {"other control bytes are glyphs", 10, 4, {write("\x08\x1b\x01")}, {"\x08\x1b\x01"}, 1, 4},
      {"glyph writing shows control bytes too",
       10,
       4,
       {glyphs("\x07\x09\x0d\x0c")},
       {"\x07\x09\x0d\x0c"},
       1,
       5},
      {"glyph writing wraps and scrolls",
       5,
       3,
       {printLine("A"), glyphs("0123456")},
       {"01234", "56"},
       2,
       3},
      {"cursor setting stays in the window", 10, 4, {cursor(9, 20)}, {}, 3, 11},
  };
  for (const Case& c : cases) {
    // Names the case in a failure; the EXPECT checks let the remaining cases run on.
    SCOPED_TRACE(c.name);
    Screen screen(c.columns, c.lines);
    run(screen, c.steps);
    // The starting height will do here, as no case in this table resizes.
    EXPECT_EQ(rowsOf(screen), padded(c.rows, c.lines));
    EXPECT_EQ(screen.line(), c.cursorLine);
    EXPECT_EQ(screen.column(), c.cursorColumn);
  }
}

// A window made narrower and wide again loses nothing: every line keeps what lay past the
// narrower width and shows it again; what was blanked or scrolled in meanwhile has nothing
// there. Fewer lines keep the cursor's line and those above it, from the bottom up.
TEST(ScreenTest, ResizesLoseNothing) {
  // Both strings fill the ten columns exactly and repeat no character, so a wrong cut or a shifted
  // cell shows in the result.
  const std::string digits = "0123456789";
  const std::string letters = "abcdefghij";
  const std::vector<Case> cases = {
      {"narrower cuts the lines at the new width",
       10,
       4,
       {printLine(digits), printText(letters), resize(4, 4)},
       {"0123", "abcd"},
       2,
       5},
      {"wide again shows all of them",
       10,
       4,
       {printLine(digits), printText(letters), resize(4, 4), resize(10, 4)},
       {digits, letters},
       2,
       11},
      {"wider than ever shows them with blanks after",
       10,
       4,
       {printLine(digits), printText(letters), resize(4, 4), resize(6, 4), resize(12, 4)},
       {digits, letters},
       2,
       11},
      {"written while narrow, the rest shows behind it",
       10,
       4,
       {printLine(digits), resize(4, 4), cursor(1, 1), write("AB"), resize(10, 4)},
       {"AB23456789"},
       1,
       3},
      {"a line blanked while narrow keeps nothing",
       10,
       4,
       {printLine(digits), printLine(letters), resize(4, 4), blankFrom(1, 2), resize(10, 4)},
       {"0", letters},
       3,
       1},
      {"a cleared screen keeps nothing",
       10,
       4,
       {printLine(digits), resize(4, 4), kClearScreen, resize(10, 4)},
       {},
       1,
       1},
      {"a line scrolled in while narrow holds nothing past it",
       10,
       4,
       {printLine(digits), printLine(letters), resize(4, 4), printLine("xy"), printText("z"),
        resize(10, 4)},
       {letters, "xy", "z"},
       3,
       2},
      {"fewer lines keep the cursor's line and those above",
       10,
       5,
       {printLine("one"), printLine("two"), printLine("three"), printText("four"), resize(10, 3)},
       {"three", "four"},
       2,
       5},
      {"fewer lines, then as many again: the lines above come back",
       10,
       5,
       {printLine("one"), printLine("two"), printLine("three"), printText("four"), resize(10, 3),
        resize(10, 5)},
       {"one", "two", "three", "four"},
       4,
       5},
      {"lines scrolled away come back when the window grows",
       10,
       3,
       {printLine("a"), printLine("b"), printText("c"), resize(10, 5)},
       {"a", "b", "c"},
       3,
       2},
      {"as many as there is room for below the last line in use",
       10,
       4,
       {printLine("a"), printLine("b"), printLine("c"), printLine("d"), printText("e"),
        cursor(1, 1), resize(10, 5)},
       {"b", "c", "d", "e"},
       2,
       1},
      {"nothing comes back onto a cleared screen",
       10,
       3,
       {printLine("a"), printLine("b"), printLine("c"), kClearScreen, printText("d"),
        resize(10, 5)},
       {"d"},
       1,
       2},
      {"the last line stays last, kept past the width",
       10,
       4,
       {legend(digits), printText("a"), resize(3, 6), resize(10, 4)},
       {"a", "", "", digits},
       1,
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen(c.columns, c.lines);
    run(screen, c.steps);
    // Padded to the height after the steps, since a resize may have changed it.
    EXPECT_EQ(rowsOf(screen), padded(c.rows, screen.lines()));
    EXPECT_EQ(screen.line(), c.cursorLine);
    // The column is expected to come back with the width: 11 on ten columns becomes 5 on four, and
    // 11 again on ten.
    EXPECT_EQ(screen.column(), c.cursorColumn);
  }
}

TEST(ScreenTest, BellSoundsWithoutMovingOrChanging) {
  Screen screen(10, 4);
  screen.setRecording(true);
  screen.write("a\a\ab");
  // The two bells merge into one change with count 2, but they keep a and b apart, because the
  // list preserves the order of text and sound.
  const std::vector<ScreenChange> expected = {{ScreenChange::Kind::kText, 1, 1, "a", 0},
                                              {ScreenChange::Kind::kBell, 0, 0, "", 2},
                                              {ScreenChange::Kind::kText, 1, 2, "b", 0}};
  EXPECT_EQ(screen.changes(), expected);
  EXPECT_EQ(trimmed(screen.row(1)), "ab");
  // The bells took no cell, so b follows a directly.
  EXPECT_EQ(screen.column(), 3);
}

TEST(ScreenTest, StartOnLastLineScrollsAtFirstOutput) {
  Screen screen(10, 4);
  screen.setCursor(3, 1);
  screen.write("OLD");
  // Only the difference from this count matters below.
  const long scrollsBefore = screen.scrollCount();
  screen.startAt(4, 1);
  EXPECT_EQ(screen.line(), 3);
  EXPECT_EQ(screen.scrollCount(), scrollsBefore) << "nothing moves before the first output";
  screen.write("X");
  EXPECT_EQ(rowsOf(screen), padded({"", "OLD", "X"}, 4));
  // Y is further output on the same line and must not bring a second scroll.
  screen.write("Y");
  EXPECT_EQ(screen.scrollCount(), scrollsBefore + 1) << "the start scrolls only once";
}

TEST(ScreenTest, StartInTheWindowKeepsThePlace) {
  Screen screen(10, 4);
  screen.startAt(2, 5);
  screen.write("X");
  // The four blanks before X prove column 5 was kept; trimming only touches the row's end.
  EXPECT_EQ(rowsOf(screen), padded({"", "    X"}, 4));
  EXPECT_EQ(screen.scrollCount(), 0);
}

TEST(ScreenTest, ClearAfterStartOnLastLineDoesNotScroll) {
  Screen screen(10, 4);
  screen.startAt(4, 1);
  screen.clear();
  screen.write("X");
  EXPECT_EQ(rowsOf(screen), padded({"X"}, 4));
  EXPECT_EQ(screen.scrollCount(), 0);
}

TEST(ScreenTest, LegendIsCutAtTheLastColumn) {
  Screen screen(5, 3);
  screen.setLastLine("1 2 3 4");
  // Compared through row() untrimmed, so that the full width counts, as in the five blanks
  // expected below.
  EXPECT_EQ(screen.row(3), "1 2 3");
  screen.setLastLine("");
  EXPECT_EQ(screen.row(3), "     ");
}

using Kind = ScreenChange::Kind;

TEST(ScreenTest, RecordsChangesInOrderMerged) {
  Screen screen(10, 3);
  screen.setRecording(true);
  // The window has two lines, so the first CR only moves down and records nothing, while the
  // second scrolls.
  screen.write("AB\rCD\rEF\a\a");
  screen.lineEnd();
  screen.lineEnd();
  // The first scroll stays apart from the last two because text and bells lie between them; the
  // two line ends follow each other directly and merge into count 2.
  const std::vector<ScreenChange> expected = {
      {Kind::kText, 1, 1, "AB", 0}, {Kind::kText, 2, 1, "CD", 0}, {Kind::kScroll, 0, 0, "", 1},
      {Kind::kText, 2, 1, "EF", 0}, {Kind::kBell, 0, 0, "", 2},   {Kind::kScroll, 0, 0, "", 2},
  };
  EXPECT_EQ(screen.changes(), expected);
  screen.clearChanges();
  EXPECT_TRUE(screen.changes().empty());
}

TEST(ScreenTest, RecordedTextBreaksAtTheWrap) {
  Screen screen(4, 4);
  screen.setRecording(true);
  screen.write("abcdef");
  const std::vector<ScreenChange> expected = {{Kind::kText, 1, 1, "abcd", 0},
                                              {Kind::kText, 2, 1, "ef", 0}};
  EXPECT_EQ(screen.changes(), expected);
}

TEST(ScreenTest, ClearDropsEarlierChanges) {
  Screen screen(10, 3);
  screen.setRecording(true);
  screen.write("AB\a");
  screen.clear();
  screen.write("C");
  screen.setLastLine("F1");
  // The text and bell from before the clear are gone from the list, as the clear makes them
  // pointless to draw. The legend is recorded at full width, F1 and eight blanks, so that it
  // covers whatever stood on the last line.
  const std::vector<ScreenChange> expected = {{Kind::kClear, 0, 0, "", 0},
                                              {Kind::kText, 1, 1, "C", 0},
                                              {Kind::kText, 3, 1, "F1        ", 0}};
  EXPECT_EQ(screen.changes(), expected);
}

TEST(ScreenTest, NothingIsRecordedWithRecordingOff) {
  Screen screen(10, 3);
  // Text, two scrolls and a bell, all of which would be listed with recording on.
  screen.write("AB\r\r\r\a");
  EXPECT_TRUE(screen.changes().empty());
}

}  // namespace
}  // namespace ravlin
