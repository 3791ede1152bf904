#ifndef RAVLIN_CONSOLE_DISPLAY_H_
#define RAVLIN_CONSOLE_DISPLAY_H_

// The screen side of the console dialogue: printText, printLine, printNumberLine and
// clearScreen over the screen model (textio/screen.h), drawn on a terminal with ECMA-48 /
// xterm sequences, or written as plain bytes (line ends CR LF) when standard output is
// not a terminal. The error report and the key prompt use writeDirect, which bypasses
// the item fit rule.
//
// Line entry draws on screen() directly; those changes reach the terminal at the next call
// of showCursor, flush or any print operation.

#include <cstdint>
#include <memory>
#include <string_view>

namespace ravlin {

class Console;
class Screen;

class Display {
 public:
  enum class CursorShape : std::uint8_t { kUnderline, kBlock };

  /// On a terminal: takes the window size (80 x 25 when unknown) and asks the terminal
  /// where its cursor stands; the screen is not cleared.
  explicit Display(Console& console);
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  /// The item fit rule, then the text; the line is not ended.
  void printText(std::string_view text);
  /// The item fit rule, then the text, then a line end.
  void printLine(std::string_view text);
  /// The item fit rule for the printed form (formatNumber's text and a blank), then the
  /// printed form, then a line end.
  void printNumberLine(float value);
  /// Blanks the whole screen, the last line included; cursor to line 1, column 1.
  void clearScreen();

  /// Writes the bytes at the cursor by the character rule, with no item fit rule (the
  /// error report, the key prompt, "*Break*").
  void writeDirect(std::string_view bytes);
  /// A line end.
  void lineEnd();

  /// Shows the cursor where the screen's cursor stands, in the shape of line entry's mode
  /// (an underline in overwrite mode, a block in insert mode), while a key is awaited.
  /// Draws every change made through screen() first. Nothing on redirected output.
  void showCursor(CursorShape shape);
  /// Hides the cursor again (it is hidden at all other times).
  void hideCursor();

  /// Draws every change made through screen() and hands all output to the console.
  void flush();
  /// Gives the terminal back as it was found: modes, cursor visibility, scroll region.
  /// Safe to call more than once.
  void restoreTerminal();

  Screen& screen();
  Console& console();

  /// Kept by the keyboard dialogue from one line entry to the next: the last byte that
  /// redirected standard input gave was a CR, so an LF that comes first belongs to it.
  bool& inputAfterCarriageReturn() { return inputAfterCarriageReturn_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool inputAfterCarriageReturn_ = false;
};

}  // namespace ravlin

#endif  // RAVLIN_CONSOLE_DISPLAY_H_
