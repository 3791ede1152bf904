/*
 * Keeps a grid of characters as a terminal screen would hold it: glyphs go in at the cursor, and
 * bytes below 20h act as controls. write() splits its input into controls for applyByte() and runs
 * of glyphs for placeGlyphs(), which wraps through lineEnd() and so may reach scrollWindow(). The
 * window's rows scroll, while the last line stays outside them. Rows that leave at the top wait in
 * above_ until resize() takes them back. While recording is on, changes to the cells are also
 * queued in changes_, in order.
 */
#include "console/screen.h"

#include <algorithm>

namespace ravlin {
namespace {

constexpr unsigned char kBell = 0x07;
constexpr unsigned char kTab = 0x09;
constexpr unsigned char kLineFeed = 0x0A;
constexpr unsigned char kHome = 0x0B;
constexpr unsigned char kClear = 0x0C;
constexpr unsigned char kCarriageReturn = 0x0D;
constexpr unsigned char kCursorRight = 0x1C;
constexpr unsigned char kCursorLeft = 0x1D;
constexpr unsigned char kCursorUp = 0x1E;
constexpr unsigned char kCursorDown = 0x1F;

}  // namespace

Screen::Screen(int columns, int lines)
    : columns_(std::max(columns, 1)),
      lines_(std::max(lines, 2)),
      maxLines_(lines_),
      storedColumns_(columns_),
      cells_(static_cast<std::size_t>(lines_) * static_cast<std::size_t>(columns_), ' ') {}

// The column may be one past the width: that is the place after a full line, from which the next
// glyph wraps first.
void Screen::setCursor(int line, int column) {
  line_ = std::clamp(line, 1, windowLastLine());
  column_ = std::clamp(column, 1, columns_ + 1);
}

void Screen::startAt(int line, int column) {
  // A start on the last line needs a scroll to make room, but it waits for beginOutput(), so a
  // screen that gets no output does not scroll.
  scrollAtFirstOutput_ = line >= lines_;
  setCursor(line, column);
}

void Screen::write(std::string_view bytes) {
  if (bytes.empty()) return;
  beginOutput();
  while (!bytes.empty()) {
    const auto byte = static_cast<unsigned char>(bytes.front());
    if (byte < 0x20) {
      applyByte(byte);
      bytes.remove_prefix(1);
      continue;
    }
    std::size_t run = 1;
    while (run < bytes.size() && static_cast<unsigned char>(bytes[run]) >= 0x20) ++run;
    placeGlyphs(bytes.substr(0, run));
    bytes.remove_prefix(run);
  }
}

// Takes every byte as a glyph: one below 20h lands in a cell here, where write() would act on it.
void Screen::writeGlyphs(std::string_view bytes) {
  if (bytes.empty()) return;
  beginOutput();
  placeGlyphs(bytes);
}

void Screen::lineEnd() {
  beginOutput();
  if (line_ >= windowLastLine()) {
    scrollWindow();
    line_ = windowLastLine();
  } else {
    ++line_;
  }
  column_ = 1;
}

void Screen::fitItem(std::size_t length) {
  if (column_ == 1) return;
  // With 80 columns and the cursor at 71, ten are left: an item of 10 stays, one of 11 begins a
  // new line.
  const int left = pendingWrap() ? 0 : columns_ - column_ + 1;
  if (length > static_cast<std::size_t>(left)) lineEnd();
}

void Screen::clear() {
  scrollAtFirstOutput_ = false;
  // The rows kept above go too, so a later resize() cannot bring back text from before the clear.
  above_.clear();
  cells_.assign(cells_.size(), ' ');
  windowTop_ = 0;
  line_ = 1;
  column_ = 1;
  if (recording_) {
    // Whatever was drawn before is blanked anyway.
    changes_.clear();
    changes_.push_back(ScreenChange{ScreenChange::Kind::kClear, 0, 0, {}, 0});
  }
}

void Screen::setLastLine(std::string_view text) {
  std::string row(static_cast<std::size_t>(columns_), ' ');
  row.replace(0, std::min(text.size(), row.size()), text.substr(0, row.size()));
  row.resize(static_cast<std::size_t>(storedColumns_), ' ');  // nothing kept past the width
  cells_.replace(cellIndex(lines_, 1), row.size(), row);
  row.resize(static_cast<std::size_t>(columns_));
  if (recording_) changes_.push_back(ScreenChange{ScreenChange::Kind::kText, lines_, 1, row, 0});
}

void Screen::blankFrom(int line, int column) {
  line = std::clamp(line, 1, lines_);
  column = std::clamp(column, 1, columns_);
  // Blanks the stored width, not just the visible one: with 80 columns shown, 100 stored and
  // column 71, 30 cells are cleared and 10 recorded. Otherwise old text would reappear when the
  // screen widens.
  std::fill_n(cells_.begin() + static_cast<std::ptrdiff_t>(cellIndex(line, column)),
              storedColumns_ - column + 1, ' ');
  if (recording_) {
    recordText(line, column, std::string(static_cast<std::size_t>(columns_ - column + 1), ' '));
  }
}

int Screen::resize(int columns, int lines) {
  columns = std::max(columns, 1);
  lines = std::max(lines, 2);
  const int window = lines - 1;
  // Every line keeps what lies past a narrower width, to show it again when it grows.
  const int stored = std::max(storedColumns_, columns);
  // The cursor's line stays in the window; what lay above it as far as there is room. The
  // lines that go are kept above the window, with those scrolled away, and come back
  // when the window has room below the last line in use again.
  const int movedUp = std::max(line_ - window, 0);
  int restored = 0;
  if (movedUp == 0) {
    int used = line_;
    // Looks upwards for the lowest row with text below the cursor; only the room under it may be
    // filled by pushing the text down.
    for (int line = std::min(windowLastLine(), window); line > line_; --line) {
      const std::size_t start = cellIndex(line, 1);
      if (cells_.find_first_not_of(' ', start) < start + storedColumns_) {
        used = line;
        break;
      }
    }
    restored = std::clamp(window - used, 0, static_cast<int>(above_.size()));
  }
  // Reads through the old layout, so the size members, windowTop_ and cells_ must keep their old
  // values until the last row is copied.
  const auto storedRow = [this](int line) {
    return std::string_view(cells_).substr(cellIndex(line, 1),
                                           static_cast<std::size_t>(storedColumns_));
  };
  for (int line = 1; line <= movedUp; ++line) keepAbove(storedRow(line));
  std::string cells(static_cast<std::size_t>(lines) * static_cast<std::size_t>(stored), ' ');
  const auto put = [&](int newLine, std::string_view row) {
    cells.replace(static_cast<std::size_t>(newLine - 1) * static_cast<std::size_t>(stored),
                  std::min(row.size(), static_cast<std::size_t>(stored)), row.substr(0, stored));
  };
  // The newest kept row belongs directly above the window's text, so filling runs from the bottom
  // up.
  for (int line = restored; line >= 1; --line) {
    put(line, above_.back());
    above_.pop_back();
  }
  for (int line = movedUp + 1; line <= windowLastLine() && line - movedUp + restored <= window;
       ++line) {
    put(line - movedUp + restored, storedRow(line));
  }
  put(lines, storedRow(lines_));
  // A cursor past a narrower width goes back where it stood when the window grows again,
  // unless it has moved meanwhile.
  if (cutCursorColumn_ == 0 || line_ != cutCursorLine_ || column_ != cutCursorColumn_) {
    // Cursor at column 61, width cut from 80 to 40: it stands at 41, yet 61 is remembered and
    // restored at 80.
    cursorColumnBeforeCut_ = column_;
  }
  const int cursorColumn = std::min(cursorColumnBeforeCut_, columns + 1);
  columns_ = columns;
  storedColumns_ = stored;
  lines_ = lines;
  maxLines_ = std::max(maxLines_, lines);
  cells_ = std::move(cells);
  windowTop_ = 0;
  line_ = std::clamp(line_ - movedUp + restored, 1, window);
  column_ = cursorColumn;
  cutCursorLine_ = line_;
  cutCursorColumn_ = column_;
  scrolls_ += movedUp - restored;
  // Changes still queued name lines and columns of the old layout, so a full redraw replaces them.
  redrawAll();
  return movedUp - restored;
}

void Screen::keepAbove(std::string_view row) {
  // As many as the tallest window can take back; the oldest one's room serves again.
  if (above_.size() >= static_cast<std::size_t>(maxLines_)) {
    std::string reused = std::move(above_.front());
    above_.pop_front();
    reused.assign(row);
    above_.push_back(std::move(reused));
    return;
  }
  above_.emplace_back(row);
}

void Screen::redrawAll() {
  if (!recording_) return;
  changes_.clear();
  changes_.push_back(ScreenChange{ScreenChange::Kind::kClear, 0, 0, {}, 0});
  for (int line = 1; line <= lines_; ++line) {
    changes_.push_back(ScreenChange{ScreenChange::Kind::kText, line, 1, row(line), 0});
  }
}

std::string Screen::row(int line) const {
  return cells_.substr(cellIndex(std::clamp(line, 1, lines_), 1),
                       static_cast<std::size_t>(columns_));
}

// Turning it on queues nothing of what the cells already hold.
void Screen::setRecording(bool on) {
  recording_ = on;
  if (!on) changes_.clear();
}

void Screen::beginOutput() {
  if (!scrollAtFirstOutput_) return;
  scrollAtFirstOutput_ = false;
  scrollWindow();
}

void Screen::applyByte(unsigned char byte) {
  switch (byte) {
    case kBell:
      recordCount(ScreenChange::Kind::kBell);
      return;
    case kTab:
      // At least one blank; the stop after the last column is the line's end.
      do {
        putGlyph(' ');
      } while (!pendingWrap() && (column_ - 1) % kTabWidth != 0);
      return;
    case kLineFeed:
    // CR and LF each end a line, so the pair ends two.
    case kCarriageReturn:
      lineEnd();
      return;
    case kHome:
      line_ = 1;
      column_ = 1;
      return;
    case kClear:
      clear();
      return;
    case kCursorRight:
      if (column_ < columns_) {
        ++column_;
      } else if (line_ < windowLastLine()) {
        ++line_;
        column_ = 1;
      }
      return;
    case kCursorLeft:
      // From the place after a full line, this steps back onto the last column.
      if (column_ > 1) {
        --column_;
      } else if (line_ > 1) {
        --line_;
        column_ = columns_;
      }
      return;
    case kCursorUp:
      if (line_ > 1) --line_;
      return;
    case kCursorDown:
      if (line_ < windowLastLine()) ++line_;
      return;
    default:
      putGlyph(byte);
      return;
  }
}

void Screen::putGlyph(unsigned char byte) {
  const char glyph = static_cast<char>(byte);
  placeGlyphs(std::string_view(&glyph, 1));
}

void Screen::placeGlyphs(std::string_view glyphs) {
  while (!glyphs.empty()) {
    // The wrap waits for a further glyph, so text that just fills a line adds no empty one. At
    // column 79 of 80, five glyphs go in as two, a line end and three, leaving column 4.
    if (pendingWrap()) lineEnd();
    const std::size_t count =
        std::min(glyphs.size(), static_cast<std::size_t>(columns_ - column_ + 1));
    std::copy_n(glyphs.data(), count, cells_.data() + cellIndex(line_, column_));
    if (recording_) recordText(line_, column_, glyphs.substr(0, count));
    column_ += static_cast<int>(count);
    glyphs.remove_prefix(count);
  }
}

void Screen::scrollWindow() {
  // The window's first line becomes its blank last line; no other cell moves.
  const std::size_t firstLine = cellIndex(1, 1);
  // The row has to be kept before its cells are blanked for reuse as the window's bottom row.
  keepAbove(std::string_view(cells_).substr(firstLine, static_cast<std::size_t>(storedColumns_)));
  windowTop_ = (windowTop_ + 1) % windowLastLine();
  std::fill_n(cells_.begin() + static_cast<std::ptrdiff_t>(firstLine), storedColumns_, ' ');
  ++scrolls_;
  recordCount(ScreenChange::Kind::kScroll);
}

// Callers check recording_ first. Text that continues the last change joins it: two glyphs at
// column 5, then one at 7, make one change of three.
void Screen::recordText(int line, int column, std::string_view glyphs) {
  if (!changes_.empty()) {
    ScreenChange& last = changes_.back();
    if (last.kind == ScreenChange::Kind::kText && last.line == line &&
        last.column + static_cast<int>(last.text.size()) == column) {
      last.text.append(glyphs);
      return;
    }
  }
  changes_.push_back(ScreenChange{ScreenChange::Kind::kText, line, column, std::string(glyphs), 0});
}

void Screen::recordCount(ScreenChange::Kind kind) {
  if (!recording_) return;
  // Only the newest change is counted up, so scrolls keep their place among the texts: three in a
  // row are one change with count 3.
  if (!changes_.empty() && changes_.back().kind == kind) {
    ++changes_.back().count;
    return;
  }
  changes_.push_back(ScreenChange{kind, 0, 0, {}, 1});
}

}  // namespace ravlin
