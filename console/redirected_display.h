#ifndef RAVLIN_CONSOLE_REDIRECTED_DISPLAY_H_
#define RAVLIN_CONSOLE_REDIRECTED_DISPLAY_H_

// The display when standard output is not a terminal: the dialogue's characters go out as
// the bytes they are, every line end as CR LF, and only the output column is kept, for the
// item fit rule over 80 columns and for the line end that a character past the last
// column makes first, as it does on the screen. There is no screen to clear, no cursor
// and no bell: a full build's million lines cost no screen cells and no scrolling.

#include <string_view>

#include "console/display.h"

namespace ravlin {

class OutputBuffer;

class RedirectedDisplay final : public Display {
 public:
  static constexpr int kColumns = 80;

  explicit RedirectedDisplay(Console& console);

  // The base's operations with this class's own steps, called directly: a full build
  // prints two items for each of a million entries.
  void printText(std::string_view text) override;
  void printLine(std::string_view text) override;
  void printTextAndLine(std::string_view text, std::string_view line) override;

  bool catchUpWithTerminal(int& linesUp) override {
    linesUp = 0;
    return false;
  }
  void clearScreen() override {}
  void lineEndedByTheTerminal() override { column_ = 1; }
  bool onTerminal() const override { return false; }
  Screen* screen() override { return nullptr; }
  void showCursor(CursorShape) override {}
  void hideCursor() override {}
  void flush() override;
  void restoreTerminal() override { flush(); }

 private:
  void fitItem(std::size_t length) override;
  void write(std::string_view bytes) override;
  void endLine() override;
  // The console keeps its own buffer: every byte is handed to it at once.
  void present() override {}

  // write() itself, in line in the print operations.
  [[gnu::always_inline]] void writeText(std::string_view bytes);
  // Text without a control byte, with a line end behind it or not: committed straight to
  // the console's output buffer when it has room, else handed to the console. Text that
  // does not fit the line goes through putWrapped.
  [[gnu::always_inline]] void put(std::string_view text, bool lineEnd);
  void putWrapped(std::string_view text);
  // Text that holds control bytes; out of line, so that write() stays small.
  [[gnu::noinline]] void writeWithControls(std::string_view bytes);
  void putControl(unsigned char byte);

  Console& console_;
  OutputBuffer* const buffer_;  // the console's, or null
  // The column of the output; past the last column after a full line.
  int column_ = 1;
};

}  // namespace ravlin

#endif  // RAVLIN_CONSOLE_REDIRECTED_DISPLAY_H_
