#ifndef RAVLIN_CONSOLE_TERMINAL_DISPLAY_H_
#define RAVLIN_CONSOLE_TERMINAL_DISPLAY_H_

// The display on a terminal: the program keeps its own screen model (the window's size,
// 80 x 25 when unknown; the text window every line but the last) and draws its changes
// with ECMA-48 / xterm sequences, code page 437 glyphs in the locale's character set
// ('?' for one the set lacks). The screen is not cleared at start: the first drawing asks
// the terminal where its cursor stands, and output begins there. The cursor is hidden
// except while the line editor waits for a key. A window of a new size is measured again,
// and the screen drawn anew at that size; so is it when the program is continued after a
// stop.
//
// A job in the background draws nothing over the shell: no clear, no scroll region, no
// cursor moves; its text goes out as a plain run's lines. Brought to the foreground, it
// asks where the cursor stands and carries on from there.

#include <string>
#include <string_view>

#include "console/code_page_437.h"
#include "console/display.h"
#include "console/screen.h"

namespace ravlin {

class TerminalDisplay final : public Display {
 public:
  explicit TerminalDisplay(Console& console);
  /// Gives the terminal back.
  ~TerminalDisplay() override;
  TerminalDisplay(const TerminalDisplay&) = delete;
  TerminalDisplay& operator=(const TerminalDisplay&) = delete;

  bool catchUpWithTerminal(int& linesUp) override;
  void clearScreen() override;
  bool onTerminal() const override { return true; }
  Screen* screen() override;
  void showCursor(CursorShape shape) override;
  void hideCursor() override;
  void flush() override;
  void restoreTerminal() override;

 private:
  void fitItem(std::size_t length) override;
  void write(std::string_view bytes) override;
  void endLine() override;
  void present() override;

  // Takes the window size and asks the terminal where its cursor stands, once, at the
  // first drawing.
  void start();
  void setUp();
  void moveTo(int line, int column);
  void moveToCursor();
  void draw(const ScreenChange& change);
  void updateRestoreSequence();
  // The job was put in the background, or brought back to the foreground.
  void enterBackground();
  void takeTerminalAgain();
  void drawPlain(const ScreenChange& change);

  Console& console_;
  Screen screen_;
  std::string out_;  // bytes for the console, handed over at the end of each operation

  bool started_ = false;
  unsigned windowChangesSeen_ = 0;
  unsigned resumptionsSeen_ = 0;

  // The bytes that show each glyph in the terminal's character set.
  GlyphTable glyphs_;

  // What the terminal is known to show.
  bool setUp_ = false;
  bool cursorVisible_ = false;
  bool cursorShapeSet_ = false;
  bool cursorKnown_ = false;  // false while the terminal's cursor may be in its own wrap
  int terminalLine_ = 1;
  int terminalColumn_ = 1;

  // In the background: where the plain lines stand, in the screen model's lines.
  bool background_ = false;
  int plainLine_ = 1;
  int plainColumn_ = 1;
};

}  // namespace ravlin

#endif  // RAVLIN_CONSOLE_TERMINAL_DISPLAY_H_
