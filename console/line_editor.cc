#include "console/line_editor.h"

#include <algorithm>

#include "console/screen.h"

namespace ravlin {

namespace {

constexpr std::size_t kTabStop = 8;
// The legend gives each function key a field this wide; the keys have no texts.
constexpr int kLegendField = 8;

bool isWordCharacter(char byte) {
  return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
         (byte >= 'a' && byte <= 'z');
}

// The numbers of the function keys, each at the start of its field: ten of them, twelve
// where the screen is wide enough for twelve fields. Cut and padded to the screen's width.
std::string legendText(int columns) {
  const int keys = columns >= 12 * kLegendField ? 12 : 10;
  std::string text;
  for (int key = 1; key <= keys; ++key) {
    std::string field = std::to_string(key);
    field.resize(static_cast<std::size_t>(kLegendField), ' ');
    text += field;
  }
  text.resize(static_cast<std::size_t>(columns), ' ');
  return text;
}

}  // namespace

LineEditor::LineEditor(Screen& screen) : screen_(screen) {}

void LineEditor::start(std::size_t promptCells) {
  if (screen_.pendingWrap()) {
    screen_.write(" ");
    screen_.setCursor(screen_.line(), 1);
  }
  text_.clear();
  position_ = 0;
  mode_ = Mode::kOverwrite;
  layoutColumns_ = screen_.columns();
  // The prompt's cells as far as they are still on the screen.
  const long columns = screen_.columns();
  const long cursor = static_cast<long>(screen_.line() - 1) * columns + screen_.column() - 1;
  const long origin = std::max(cursor - static_cast<long>(promptCells), 0L);
  startLine_ = static_cast<int>(origin / columns) + 1;
  startColumn_ = static_cast<int>(origin % columns) + 1;
  prompt_.clear();
  for (long cell = origin; cell < cursor; ++cell) {
    const std::string row = screen_.row(static_cast<int>(cell / columns) + 1);
    prompt_ += row[static_cast<std::size_t>(cell % columns)];
  }
}

void LineEditor::relayout(int linesUp) {
  // What the old layout covered is blanked first, what its lines kept past the width too.
  const std::size_t oldEnd =
      static_cast<std::size_t>(startColumn_ - 1) + prompt_.size() + text_.size();
  const auto oldWidth = static_cast<std::size_t>(std::max(layoutColumns_, 1));
  const int oldLines = static_cast<int>(oldEnd / oldWidth) + 1;
  startLine_ -= linesUp;
  startColumn_ = std::min(startColumn_, screen_.columns());
  layoutColumns_ = screen_.columns();
  for (int line = std::max(startLine_, 1);
       line < startLine_ + oldLines && line <= screen_.windowLastLine(); ++line) {
    screen_.blankFrom(line, line == startLine_ ? startColumn_ : 1);
  }
  // Every line from the top down is the layout's when its beginning has scrolled away.
  if (startLine_ < 1) startLine_ = 1;
  drawCells(0, prompt_.size() + text_.size());
  showCursor();
}

LineEditor::Step LineEditor::feed(const Key& key) {
  const std::string before = text_;
  const std::size_t oldPosition = position_;
  bool refused = false;

  switch (key.code) {
    case KeyCode::kCharacter:
      refused = !putCharacter(key.byte);
      break;
    case KeyCode::kEnter:
      mode_ = Mode::kOverwrite;
      return Step::kEnded;
    case KeyCode::kBackspace:
      if (position_ > 0) {
        --position_;
        erase(position_, 1);
      } else {
        erase(0, 1);
      }
      break;
    case KeyCode::kDel:
      erase(position_, 1);
      break;
    case KeyCode::kRight:
      mode_ = Mode::kOverwrite;
      if (position_ < text_.size()) {
        ++position_;
      } else {
        refused = !putCharacter(' ');
      }
      break;
    case KeyCode::kLeft:
      mode_ = Mode::kOverwrite;
      if (position_ > 0) --position_;
      break;
    case KeyCode::kCtrlRight:
      mode_ = Mode::kOverwrite;
      position_ = nextWordStart();
      break;
    case KeyCode::kCtrlLeft:
      mode_ = Mode::kOverwrite;
      position_ = previousWordStart();
      break;
    case KeyCode::kHome:
      mode_ = Mode::kOverwrite;
      position_ = 0;
      break;
    case KeyCode::kEnd:
      mode_ = Mode::kOverwrite;
      position_ = text_.size();
      break;
    case KeyCode::kCtrlEnd:
      mode_ = Mode::kOverwrite;
      erase(position_, text_.size() - std::min(position_, text_.size()));
      break;
    case KeyCode::kEsc:
      mode_ = Mode::kOverwrite;
      text_.clear();
      position_ = 0;
      break;
    case KeyCode::kIns:
      mode_ = mode_ == Mode::kOverwrite ? Mode::kInsert : Mode::kOverwrite;
      break;
    case KeyCode::kTab: {
      const std::size_t blanks = kTabStop - position_ % kTabStop;
      for (std::size_t i = 0; i < blanks && !refused; ++i) refused = !putCharacter(' ');
      break;
    }
    case KeyCode::kLineFeed:
      mode_ = Mode::kOverwrite;
      break;
    case KeyCode::kLegend:
      toggleLegend();
      break;
    case KeyCode::kFunction:
    case KeyCode::kEndOfInput:     // the caller ends the line
    case KeyCode::kScreenChanged:  // the caller lays the line out again
      break;
    case KeyCode::kBreak:
      position_ = text_.size();
      finish();
      return Step::kBreak;
    case KeyCode::kUp:
    case KeyCode::kDown:
    case KeyCode::kPgUp:
    case KeyCode::kPgDn:
    case KeyCode::kCtrlHome:
    case KeyCode::kUnknown:
      refused = true;
      break;
  }

  // Redraw from the first character that changed; the position alone moves the cursor.
  const auto mismatch = std::mismatch(before.begin(), before.end(), text_.begin(), text_.end());
  const std::size_t changed = static_cast<std::size_t>(mismatch.first - before.begin());
  if (changed < std::max(before.size(), text_.size())) {
    redrawFrom(changed, before.size());
  } else if (position_ != oldPosition) {
    makeRoomFor(position_);
  }
  showCursor();

  if (refused) {
    screen_.write("\a");
    return Step::kBell;
  }
  return Step::kGoOn;
}

void LineEditor::finish() {
  const std::size_t end = text_.size();
  if (end > 0 && placeOf(end).column == 1) {
    // A typed line that ends in the last column leaves the cursor in pending wrap there, as
    // the same characters written by the character rule would, so that the line end
    // which follows makes no empty line.
    makeRoomFor(end - 1);
    const Place last = placeOf(end - 1);
    screen_.setCursor(last.line, screen_.columns() + 1);
    return;
  }
  makeRoomFor(end);
  const Place place = placeOf(end);
  screen_.setCursor(place.line, place.column);
}

bool LineEditor::putCharacter(unsigned char byte) {
  const char character = static_cast<char>(byte);
  if (mode_ == Mode::kOverwrite && position_ < text_.size()) {
    text_[position_] = character;
  } else if (text_.size() >= kMaxLength) {
    return false;
  } else {
    text_.insert(text_.begin() + static_cast<std::ptrdiff_t>(position_), character);
  }
  ++position_;
  return true;
}

void LineEditor::erase(std::size_t from, std::size_t count) {
  if (from < text_.size()) text_.erase(from, count);
}

std::size_t LineEditor::nextWordStart() const {
  std::size_t index = position_;
  while (index < text_.size() && isWordCharacter(text_[index])) ++index;
  while (index < text_.size() && !isWordCharacter(text_[index])) ++index;
  return index;
}

std::size_t LineEditor::previousWordStart() const {
  std::size_t index = std::min(position_, text_.size());
  while (index > 0 && !isWordCharacter(text_[index - 1])) --index;
  while (index > 0 && isWordCharacter(text_[index - 1])) --index;
  return index;
}

LineEditor::Place LineEditor::placeOf(std::size_t index) const {
  return placeOfCell(prompt_.size() + index);
}

LineEditor::Place LineEditor::placeOfCell(std::size_t cell) const {
  const long columns = screen_.columns();
  const long offset = static_cast<long>(startColumn_ - 1) + static_cast<long>(cell);
  return Place{startLine_ + static_cast<int>(offset / columns),
               static_cast<int>(offset % columns) + 1};
}

void LineEditor::makeRoomFor(std::size_t index) {
  // Scroll the window as output would until the character at `index` has its line.
  while (placeOf(index).line > screen_.windowLastLine()) {
    const long scrolls = screen_.scrollCount();
    screen_.setCursor(screen_.windowLastLine(), 1);
    screen_.lineEnd();
    startLine_ -= static_cast<int>(screen_.scrollCount() - scrolls);
  }
}

void LineEditor::redrawFrom(std::size_t index, std::size_t oldLength) {
  const std::size_t extent = std::max(text_.size(), oldLength);
  drawCells(prompt_.size() + index, prompt_.size() + extent);
}

// Draws the layout's cells `from` to `to` (blanks past the line's end, over what a
// shortening left behind), with room made for them and for the position.
void LineEditor::drawCells(std::size_t from, std::size_t to) {
  if (to == 0) return;
  const std::size_t promptLength = prompt_.size();
  // The prompt's cells lie before the line's first character, which has room with them.
  const std::size_t last = to - 1 >= promptLength ? to - 1 - promptLength : 0;
  makeRoomFor(std::max(last, position_));

  std::string glyphs = prompt_ + text_;
  glyphs.resize(to, ' ');
  glyphs.erase(0, from);

  // On a window too small for the whole line its beginning has scrolled away.
  std::size_t first = from;
  while (first < to && placeOfCell(first).line < 1) ++first;
  if (first == to) return;
  const Place place = placeOfCell(first);
  screen_.setCursor(place.line, place.column);
  // The room is made, so these glyphs scroll nothing but for the window's scroll at the
  // program's first output, which comes before anything is drawn and leaves the cursor
  // on its line.
  screen_.writeGlyphs(std::string_view(glyphs).substr(first - from));
}

void LineEditor::showCursor() {
  const Place place = placeOf(position_);
  screen_.setCursor(place.line, place.column);
}

void LineEditor::toggleLegend() {
  const std::string legend = legendText(screen_.columns());
  screen_.setLastLine(screen_.row(screen_.lines()) == legend ? std::string_view()
                                                             : std::string_view(legend));
}

}  // namespace ravlin
