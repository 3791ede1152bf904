#ifndef RAVLIN_PLATFORM_POSIX_CONSOLE_H_
#define RAVLIN_PLATFORM_POSIX_CONSOLE_H_

// The real console: standard input (fd 0) and output (fd 1) of the process.
//
// Output is gathered in one large buffer and written with write(2) when it fills, when
// flush() is called and before every read. Raw mode sets the input terminal's modes
// (saved once, at construction) and gives them back on leaving, at destruction, and when
// a signal ends the program.
//
// Signals (installSignalHandling): SIGINT is held for the next typed line, like a typed
// Ctrl-C; SIGTERM and SIGHUP end the program at once with exit status 128 plus the
// signal's number, after writing the terminal's restore bytes and giving back the input
// terminal's modes.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace ravlin {

class PosixConsole final : public Console {
 public:
  static constexpr std::size_t kBufferSize = 64 * 1024;

  /// Looks at fds 0 and 1 (isatty), saves the input terminal's modes, and reads the
  /// locale's character set. There is one console per process.
  PosixConsole();
  /// Flushes and leaves raw mode.
  ~PosixConsole() override;
  PosixConsole(const PosixConsole&) = delete;
  PosixConsole& operator=(const PosixConsole&) = delete;

  bool inputIsTerminal() const override { return inputIsTerminal_; }
  bool outputIsTerminal() const override { return outputIsTerminal_; }
  void write(std::string_view bytes) override;
  void flush() override;
  bool windowSize(int& columns, int& lines) override;
  int readByte(int timeoutMs) override;
  void discardTypeAhead() override;
  void enterRawMode() override;
  void leaveRawMode() override;
  bool takeInterrupt() override;
  bool outputIsUtf8() const override { return outputIsUtf8_; }
  void setRestoreSequence(std::string_view bytes) override;

 private:
  bool inputIsTerminal_;
  bool outputIsTerminal_;
  bool outputIsUtf8_;
  bool rawMode_ = false;
  std::string buffer_;
};

/// Puts the signal handlers in place (see above). Call once, after the console is made.
void installSignalHandling();

/// True while an interrupt (SIGINT) has come that no one has taken yet.
bool interruptIsPending();

/// The process's console, with the signal handling installed.
std::unique_ptr<Console> makePosixConsole();

}  // namespace ravlin

#endif  // RAVLIN_PLATFORM_POSIX_CONSOLE_H_
