#ifndef RAVLIN_CONSOLE_DISPLAY_H_
#define RAVLIN_CONSOLE_DISPLAY_H_

// The screen side of the console dialogue: printText, printLine, printNumberLine and
// clearScreen, by the character rule, the line end and the item fit rule of the screen
// model (console/screen.h). On a terminal the model is drawn with ECMA-48 / xterm
// sequences (TerminalDisplay); when standard output is not a terminal the dialogue's
// characters go out as plain bytes, every line end CR LF (RedirectedDisplay). The error
// report and the key prompt use writeDirect, which has no item fit rule.
//
// The first drawing readies the output (on a terminal, asks where the cursor stands). The
// line editor draws on screen() directly; its changes reach the terminal at the next
// showCursor, flush or print.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace ravlin {

class Console;
class Screen;

class Display {
 public:
  enum class CursorShape : std::uint8_t { kUnderline, kBlock };

  virtual ~Display() = default;

  /// When the window's size changed, or the program was continued after a stop, since
  /// the last look: measures the window again and draws the whole screen anew, and gives
  /// true, with the lines the screen's content moved up to keep the cursor in the window
  /// (negative: down, as lines above the window came back).
  /// Every print does it first; line editing asks when the keyboard tells of a change.
  virtual bool catchUpWithTerminal(int& linesUp) = 0;

  /// The item fit rule, then the text; the line is not ended.
  virtual void printText(std::string_view text);
  /// The item fit rule, then the text, then a line end.
  virtual void printLine(std::string_view text);
  /// printText(text), then printLine(line): a full build shows each of its entries so.
  virtual void printTextAndLine(std::string_view text, std::string_view line);
  /// printLine of the number's printed form (formatNumber's text and a blank).
  void printNumberLine(float value);
  /// Blanks the whole screen, the last line included; cursor to line 1, column 1.
  virtual void clearScreen() = 0;
  /// The bytes at the cursor by the character rule, with no item fit rule.
  void writeDirect(std::string_view bytes);
  /// A line end.
  void lineEnd();
  /// The terminal's own echo ended a typed line: what follows begins at column 1 of the
  /// next line, and nothing is written for it. Only output that is not drawn keeps a
  /// column to set.
  virtual void lineEndedByTheTerminal() {}

  /// True when the output is a terminal that shows the screen model.
  virtual bool onTerminal() const = 0;
  /// The screen model that the terminal shows and the line editor draws on; none when
  /// standard output is not a terminal, which shows a typed line once it is finished.
  virtual Screen* screen() = 0;
  /// Shows the cursor where the screen's cursor stands, in the shape of the line editor's
  /// mode, while a key is awaited; draws every change made through screen() first.
  virtual void showCursor(CursorShape shape) = 0;
  /// Hides the cursor again (it is hidden at all other times).
  virtual void hideCursor() = 0;
  /// Draws every change and hands all output to the console.
  virtual void flush() = 0;
  /// Gives the terminal back as it was found: cursor visibility, its shape, the scroll
  /// region. Safe to call more than once.
  virtual void restoreTerminal() = 0;

 protected:
  /// The item fit rule for an item of `length` characters.
  virtual void fitItem(std::size_t length) = 0;
  /// Each byte by the character rule.
  virtual void write(std::string_view bytes) = 0;
  virtual void endLine() = 0;
  /// Hands what the last operation drew to the console.
  virtual void present() = 0;
};

/// The display for the console's standard output: a TerminalDisplay when it is a
/// terminal, else a RedirectedDisplay.
std::unique_ptr<Display> makeDisplay(Console& console);

}  // namespace ravlin

#endif  // RAVLIN_CONSOLE_DISPLAY_H_
