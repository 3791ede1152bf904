#ifndef RAVLIN_PLATFORM_POSIX_CONSOLE_H_
#define RAVLIN_PLATFORM_POSIX_CONSOLE_H_

// The real console: standard input (fd 0) and output (fd 1) of the process, composed of
// standard output's buffer and timer (platform/standard_output.h), the hold of the input
// terminal (platform/terminal_hold.h), the cursor question (platform/cursor_question.h),
// the byte reader (platform/key_reader.h) and the signal handlers
// (platform/console_signals.h).

#include <memory>
#include <string_view>

#include "platform/character_set.h"
#include "platform/console.h"
#include "platform/cursor_question.h"
#include "platform/key_reader.h"
#include "platform/type_ahead.h"

namespace ravlin {

class PosixConsole final : public Console {
 public:
  /// Looks at fds 0 and 1 (isatty, the same terminal) and TERM, saves the input
  /// terminal's modes, and reads the locale's character set. There is one console per
  /// process.
  PosixConsole();
  /// Flushes and releases the terminal.
  ~PosixConsole() override;
  PosixConsole(const PosixConsole&) = delete;
  PosixConsole& operator=(const PosixConsole&) = delete;

  bool inputIsTerminal() const override { return inputIsTerminal_; }
  bool outputIsTerminal() const override { return outputIsTerminal_; }
  bool echoesTypedLines() const override { return echoesTypedLines_; }
  /// On a terminal the output timer is armed.
  void write(std::string_view bytes) override;
  void flush() override;
  OutputBuffer* outputBuffer() override;
  bool windowSize(int& columns, int& lines) override;
  unsigned windowChanges() const override;
  unsigned resumptions() const override;
  bool inForeground() override;
  bool cursorPosition(int& line, int& column) override;
  int readByte(int timeoutMs) override;
  void discardTypeAhead() override;
  void holdTerminal() override;
  void releaseTerminal() override;
  void setSignalKeysAreKeys(bool keys) override;
  bool takeInterrupt() override;
  const CharacterSet& characterSet() const override { return *characterSet_; }
  void setRestoreSequence(std::string_view bytes) override;
  void setCursorPastLineStart(bool past) override;

 private:
  bool outputToTerminal_;  // fd 1 is a terminal, of any kind
  bool outputIsTerminal_;
  bool inputIsTerminal_;
  bool echoesTypedLines_;
  bool foreground_ = true;
  unsigned foregroundSeenAt_ = ~0u;  // the resumptions() when foreground_ was looked at
  std::unique_ptr<CharacterSet> characterSet_;
  TypeAhead typedAhead_;
  CursorQuestion question_{typedAhead_};
  KeyReader keys_{typedAhead_, question_};
};

/// The process's console, with the signal handlers installed.
std::unique_ptr<Console> makePosixConsole();

}  // namespace ravlin

#endif  // RAVLIN_PLATFORM_POSIX_CONSOLE_H_
