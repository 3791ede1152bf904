#ifndef RAVLIN_PLATFORM_CONSOLE_H_
#define RAVLIN_PLATFORM_CONSOLE_H_

// The console: standard input and output, which may each be a terminal or redirected.
// The display and the keyboard (console/) reach the terminal only through this seam.
//
// PosixConsole is the real one; FakeConsole (testing/fake_console.h) takes scripted input
// bytes and captures the output.

#include <memory>
#include <string>
#include <string_view>

namespace ravlin {

class Console {
 public:
  /// What readByte gives when no byte is there.
  static constexpr int kEndOfInput = -1;
  static constexpr int kTimedOut = -2;

  virtual ~Console() = default;

  /// The console flags, fixed at start: is standard input / output a terminal.
  virtual bool inputIsTerminal() const = 0;
  virtual bool outputIsTerminal() const = 0;

  /// Hands bytes to standard output as they are. Output is buffered; flush() writes it.
  virtual void write(std::string_view bytes) = 0;
  virtual void flush() = 0;

  /// The terminal window's size; false when it is not known.
  virtual bool windowSize(int& columns, int& lines) = 0;

  /// Reads one byte of standard input, waiting at most `timeoutMs` milliseconds (a
  /// negative value waits for ever). Flushes output first. Gives the byte (0-255),
  /// kEndOfInput or kTimedOut. An interrupt that is held (one that came before or during
  /// the wait) is taken and given as the byte 03h, the Ctrl-C key of raw mode.
  virtual int readByte(int timeoutMs) = 0;
  /// Throws away every byte typed ahead on a terminal, and an interrupt that is held.
  virtual void discardTypeAhead() = 0;

  /// Raw mode on the input terminal: bytes one at a time, no echo, no signals from keys.
  /// Does nothing when standard input is not a terminal.
  virtual void enterRawMode() = 0;
  virtual void leaveRawMode() = 0;

  /// True once when an interrupt (SIGINT) came since the last call.
  virtual bool takeInterrupt() = 0;

  /// True when the output terminal shows UTF-8 (the locale's character set).
  virtual bool outputIsUtf8() const { return false; }
  /// The bytes that give the output terminal back (scroll region, cursor); they are
  /// written when a signal ends the program. Empty when nothing needs giving back.
  virtual void setRestoreSequence(std::string_view bytes) { static_cast<void>(bytes); }
};

}  // namespace ravlin

#endif  // RAVLIN_PLATFORM_CONSOLE_H_
