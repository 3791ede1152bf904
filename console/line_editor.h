#ifndef RAVLIN_CONSOLE_LINE_EDITOR_H_
#define RAVLIN_CONSOLE_LINE_EDITOR_H_

// The line editor: the editor of one typed line, working on the screen line where the
// cursor stands (not the system's buffered input). It is fed one key at a time: start()
// begins an empty line in overwrite mode, feed() acts on a key and redraws the line on the
// screen model from the changed place on, and finish() leaves the cursor behind the line.
//
// The line holds up to 255 characters; a character that would make it longer is refused
// with the bell. The editing keys are those of the DOS line editor (Home, End, Ctrl+End,
// Esc, Ins, Tab, the arrows and Ctrl+arrows by words of 0-9 A-Z a-z, ...). Ctrl+T puts the
// function-key legend on the screen's last line or takes it off again. Every character is
// drawn as its glyph, control bytes included; a typed line longer than the rest of the
// screen line goes on over the next lines, scrolling the text window as output does.

#include <cstddef>
#include <cstdint>
#include <string>

#include "console/key_decoder.h"

namespace ravlin {

class Screen;

class LineEditor {
 public:
  static constexpr std::size_t kMaxLength = 255;

  enum class Mode : std::uint8_t { kOverwrite, kInsert };
  /// What a key led to: the line goes on (the bell sounded with it, or not), Enter ended
  /// it, or the break key was read (the position is then at the end of the line).
  enum class Step : std::uint8_t { kGoOn, kBell, kEnded, kBreak };

  explicit LineEditor(Screen& screen);

  /// A new, empty line in overwrite mode at the cursor, behind a prompt that fills the
  /// `promptCells` cells before it. A cursor in pending wrap is first taken to column 1
  /// of the next line by a blank written there.
  void start(std::size_t promptCells = 0);
  /// Acts on one key and draws the change.
  Step feed(const Key& key);
  /// Puts the cursor behind the line's last character (where the line end that follows
  /// it starts from, and where "*Break*" goes).
  void finish();
  /// The screen took a new size, its content moved up `linesUp` lines (down when
  /// negative): the prompt and the typed line are laid out again at the new width, from
  /// where the prompt began (line 1 when that has scrolled away), and drawn whole.
  void relayout(int linesUp);

  const std::string& text() const { return text_; }
  std::size_t position() const { return position_; }
  Mode mode() const { return mode_; }

 private:
  // Editing: each gives false when a character was refused (the bell).
  bool putCharacter(unsigned char byte);
  void erase(std::size_t from, std::size_t count);
  void moveTo(std::size_t position);
  std::size_t nextWordStart() const;
  std::size_t previousWordStart() const;

  // Drawing on the screen model.
  struct Place {
    int line;
    int column;
  };
  Place placeOf(std::size_t index) const;
  // The place of a cell of the layout: the prompt's cells, then the line's characters.
  Place placeOfCell(std::size_t cell) const;
  void redrawFrom(std::size_t index, std::size_t oldLength);
  void drawCells(std::size_t from, std::size_t to);
  void showCursor();
  void makeRoomFor(std::size_t index);
  void toggleLegend();

  Screen& screen_;
  std::string text_;
  std::size_t position_ = 0;
  Mode mode_ = Mode::kOverwrite;
  // The prompt's glyphs as the screen showed them.
  std::string prompt_;
  // The screen place of the prompt's first cell (of the typed line's first character when
  // there is no prompt); it goes up when the window scrolls under the line, and may then
  // lie above line 1.
  int startLine_ = 1;
  int startColumn_ = 1;
  // The width the line was laid out at.
  int layoutColumns_ = 1;
};

}  // namespace ravlin

#endif  // RAVLIN_CONSOLE_LINE_EDITOR_H_
