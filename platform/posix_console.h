#ifndef RAVLIN_PLATFORM_POSIX_CONSOLE_H_
#define RAVLIN_PLATFORM_POSIX_CONSOLE_H_

// The real console: standard input (fd 0) and output (fd 1) of the process.
//
// Output is gathered in a buffer and written with write(2) when it fills, when flush() is
// called, before every read, and, on a terminal, at most a twentieth of a second after
// it was handed over (a timer signal writes it then, also while the program waits in a
// call of the host).
//
// Signals: SIGINT is held for the next read of a key or of a file, like a typed Ctrl-C.
// SIGTERM and SIGHUP end the program at once with exit status 128 plus the signal's
// number, and SIGQUIT with its default action, after writing what output is left, the
// terminal's restore bytes, and giving back the input terminal's modes. SIGTSTP (Ctrl-Z)
// gives the terminal back the same way before the program stops, and the terminal is held
// again when it continues. SIGWINCH counts a change of the window's size.

#include <termios.h>

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace ravlin {

class PosixConsole final : public Console {
 public:
  /// Looks at fds 0 and 1 (isatty), saves the input terminal's modes, and reads the
  /// locale's character set. There is one console per process.
  PosixConsole();
  /// Flushes and releases the terminal.
  ~PosixConsole() override;
  PosixConsole(const PosixConsole&) = delete;
  PosixConsole& operator=(const PosixConsole&) = delete;

  bool inputIsTerminal() const override { return inputIsTerminal_; }
  bool outputIsTerminal() const override { return outputIsTerminal_; }
  void flush() override;
  bool windowSize(int& columns, int& lines) override;
  unsigned windowChanges() const override;
  unsigned resumptions() const override;
  bool cursorPosition(int& line, int& column) override;
  int readByte(int timeoutMs) override;
  void discardTypeAhead() override;
  void holdTerminal() override;
  void releaseTerminal() override;
  void setSignalKeysAreKeys(bool keys) override;
  bool takeInterrupt() override;
  bool outputIsUtf8() const override { return outputIsUtf8_; }
  bool keysAreUtf8() const override { return keysAreUtf8_; }
  void setRestoreSequence(std::string_view bytes) override;

 private:
  // On a terminal every write comes here (the timer that writes the output is set);
  // otherwise only those that do not fit the buffer.
  void writePastTheBuffer(std::string_view bytes) override;
  // Keeps the input terminal's keys while the program holds it: those waiting in the
  // terminal are read and kept in order, an LF that the terminal made of an Enter typed
  // before the hold read as the CR it was.
  void keepWaitingKeys(bool typedBeforeTheHold);
  // Reads up to an answer `ESC [ row ; column R` from `fd` for at most `waitMs` (its Esc
  // already read when `escapeTaken`); the other bytes are typed keys when `keepOthers`.
  bool readPositionAnswer(int fd, int waitMs, bool keepOthers, bool escapeTaken, int& line,
                          int& column);
  // Behind an Esc read as a key: true when what follows is the late answer, taken in; else
  // the Esc and what followed it are typed keys.
  bool takeLateAnswerBehindEscape();
  // Takes in an answer to a position question that came too late, so that it never
  // reaches the shell as typed keys.
  void swallowLateAnswer();

  bool inputIsTerminal_;
  bool outputIsTerminal_;
  bool outputIsUtf8_;
  bool keysAreUtf8_;
  std::deque<unsigned char> typedAhead_;  // keys read from the terminal, not yet taken
  int lateAnswerFrom_ = -1;               // where an unanswered position question went
  termios lateAnswerModes_{};             // the modes of that terminal, when not stdin
};

/// True while an interrupt (SIGINT) has come that no one has taken yet.
bool interruptIsPending();

/// The process's console, with the signal handling installed.
std::unique_ptr<Console> makePosixConsole();

}  // namespace ravlin

#endif  // RAVLIN_PLATFORM_POSIX_CONSOLE_H_
