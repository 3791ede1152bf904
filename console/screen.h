#ifndef RAVLIN_CONSOLE_SCREEN_H_
#define RAVLIN_CONSOLE_SCREEN_H_

// The screen model: the PC text screen as the program sees it, apart from any terminal.
// Columns and lines are counted from 1. The text window is every line but the last; output
// and its scrolling stay inside it, and the last line only changes when the whole screen
// is cleared or when the function-key legend is put there. Every cell holds one byte, shown
// as that byte's glyph; the attribute is always 07h.
//
// The cursor stands one column past the last after a character went into the last column
// (pending wrap) until the next character or line end. write() applies the character rule
// to every byte (bell, TAB, line ends, cursor keys 0Bh and 1Ch to 1Fh, 0Ch clear);
// writeGlyphs() shows every byte as its glyph, as the line editor draws a typed line.
//
// With recording on, the screen keeps an ordered list of its changes (texts, window
// scrolls, clears, bells), merged where they follow each other, so that a renderer can
// draw them on a terminal without comparing screens.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace ravlin {

struct ScreenChange {
  enum class Kind : std::uint8_t {
    kText,    // `text` shown from (`line`, `column`) on, all on that line
    kScroll,  // the text window scrolled up by `count` lines
    kClear,   // the whole screen blanked, the last line included
    kBell,    // the bell sounded `count` times
  };
  Kind kind = Kind::kText;
  int line = 0;
  int column = 0;
  std::string text;
  int count = 0;

  friend bool operator==(const ScreenChange&, const ScreenChange&) = default;
};

class Screen {
 public:
  static constexpr int kTabWidth = 8;

  /// A blank screen with the cursor at line 1, column 1. At least 1 column and 2 lines.
  Screen(int columns, int lines);

  int columns() const { return columns_; }
  int lines() const { return lines_; }
  /// The text window's last line: lines() - 1.
  int windowLastLine() const { return lines_ - 1; }

  /// The cursor. In pending wrap the column is columns() + 1.
  int line() const { return line_; }
  int column() const { return column_; }
  bool pendingWrap() const { return column_ > columns_; }
  /// Puts the cursor in the text window (line 1 to windowLastLine(), column 1 to
  /// columns() + 1); values outside are taken to the nearest edge.
  void setCursor(int line, int column);
  /// Where the terminal's cursor stood when the program started. A cursor on the last
  /// line (outside the window) starts on the line above, and the window scrolls up by one
  /// line at the first output, so the text above it stays in view.
  void startAt(int line, int column);

  /// Each byte by the character rule.
  void write(std::string_view bytes);
  /// Each byte shown as its glyph, control bytes included (the line editor's drawing).
  void writeGlyphs(std::string_view bytes);
  /// Column 1 of the next line; on the window's last line the window scrolls up instead.
  void lineEnd();
  /// The item fit rule: when the cursor is not in column 1 and an item of `length`
  /// characters is longer than the columns left (none in pending wrap), a line end.
  void fitItem(std::size_t length);
  /// Blanks the whole screen, the last line included; cursor to line 1, column 1.
  void clear();
  /// Shows `text` as glyphs on the last line, blanks after it, cut at the last column
  /// (the function-key legend; an empty text takes it away). The cursor does not move.
  void setLastLine(std::string_view text);
  /// Blanks a line from `column` to its end, the cells kept past a narrower width included.
  /// The cursor does not move.
  void blankFrom(int line, int column);
  /// The screen of a window of a new size: each line shown up to the new width, what lies
  /// past it kept and shown again when the window grows (a line blanked or scrolled in
  /// loses it), the lines up to the cursor's kept from the bottom up when the window has
  /// fewer lines, the last line kept last. Lines that went above the window (by this or
  /// by scrolling, since the last clear) come back at the top, the rest moving down, as
  /// far as the window has room below its last line in use. The cursor keeps its line's
  /// content; a column past the last stands in pending wrap. Gives how many lines the
  /// content moved up (negative: down). Recorded as a clear, then every line as text.
  int resize(int columns, int lines);
  /// Records every line as text, behind a clear: what draws the whole screen anew.
  void redrawAll();

  /// The bytes of a line, columns() of them.
  std::string row(int line) const;
  /// How many lines the window scrolled since the start.
  long scrollCount() const { return scrolls_; }
  /// True while the scroll of the first output (see startAt) is still to come.
  bool scrollPending() const { return scrollAtFirstOutput_; }

  /// Turns the list of changes on or off (off at first; turning it off empties it).
  void setRecording(bool on);
  /// The changes since the list was last emptied, in order.
  const std::vector<ScreenChange>& changes() const { return changes_; }
  /// Empties the list, keeping its room.
  void clearChanges() { changes_.clear(); }

 private:
  void beginOutput();
  void applyByte(unsigned char byte);
  void putGlyph(unsigned char byte);
  /// Puts every byte of `glyphs` as a glyph, a line at a time.
  void placeGlyphs(std::string_view glyphs);
  void scrollWindow();
  void keepAbove(std::string_view row);
  void recordText(int line, int column, std::string_view glyphs);
  /// Where a cell lies in cells_: the window's lines are a ring that begins at
  /// windowTop_, so scrolling moves no cell; the last line lies behind them.
  std::size_t cellIndex(int line, int column) const {
    const int window = lines_ - 1;
    const int row = line > window ? window : (line - 1 + windowTop_) % window;
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(storedColumns_) +
           static_cast<std::size_t>(column - 1);
  }
  void recordCount(ScreenChange::Kind kind);

  int columns_;
  int lines_;
  int maxLines_;  // the tallest the window has been
  // The widest the window has been: every line keeps that many cells, the columns past
  // columns() hidden until the window grows again.
  int storedColumns_;
  std::string cells_;  // each line `storedColumns_` bytes: the window's ring, then the last line
  int windowTop_ = 0;  // the row of cells_ that holds line 1
  int line_ = 1;
  int column_ = 1;
  // The cursor's column before resizes cut it, and where they left the cursor.
  int cursorColumnBeforeCut_ = 1;
  int cutCursorLine_ = 0;
  int cutCursorColumn_ = 0;
  bool scrollAtFirstOutput_ = false;
  long scrolls_ = 0;
  // The lines above the window, scrolled away or taken away by a resize, the nearest last;
  // no more than the tallest window holds.
  std::deque<std::string> above_;
  bool recording_ = false;
  std::vector<ScreenChange> changes_;
};

}  // namespace ravlin

#endif  // RAVLIN_CONSOLE_SCREEN_H_
