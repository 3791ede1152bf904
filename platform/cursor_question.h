#ifndef RAVLIN_PLATFORM_CURSOR_QUESTION_H_
#define RAVLIN_PLATFORM_CURSOR_QUESTION_H_

// The question where the output terminal's cursor stands (DSR, ESC [ 6 n) and its answer
// ESC [ row ; column R, read through the input terminal, or through the controlling
// terminal (/dev/tty) when standard input is not one. Keys typed while the answer is
// awaited are kept as typed ahead. An answer that comes too late is taken in later, never
// as keys: behind an Esc that the byte reader reads, or before the terminal is given back.

#include <termios.h>

#include "platform/type_ahead.h"

namespace ravlin {

class CursorQuestion {
 public:
  explicit CursorQuestion(TypeAhead& typedAhead) : typedAhead_(typedAhead) {}
  ~CursorQuestion() = default;
  CursorQuestion(const CursorQuestion&) = delete;
  CursorQuestion& operator=(const CursorQuestion&) = delete;

  /// Asks, the output drained first, and waits up to 0.2 s for the answer. False when it
  /// did not come in time, when the run does not hold the input terminal (in the
  /// background), when the controlling terminal cannot be opened or is not in the
  /// foreground, when keys are waiting on the terminal (they stay unread), and when an
  /// earlier question is still unanswered.
  bool ask(bool inputIsTerminal, bool inputHeld, int& line, int& column);
  /// True while an unanswered question's answer may still come on standard input.
  bool lateAnswerOnInput() const;
  /// Behind an Esc read from standard input: true when what follows is the late answer,
  /// taken in; else the Esc and what followed it are kept as typed ahead.
  bool takeLateAnswerBehindEscape();
  /// Takes in a late answer that has come by now (without waiting for one), so that it
  /// does not reach the shell as keys, the keys read with it kept as typed ahead; the
  /// controlling terminal's modes are given back.
  void swallowLateAnswer();

 private:
  // Reads up to an answer from `fd` for at most `waitMs` (its Esc already read when
  // `escapeTaken`); the other bytes are typed keys when `keepOthers`.
  bool readAnswer(int fd, int waitMs, bool keepOthers, bool escapeTaken, int& line, int& column);

  TypeAhead& typedAhead_;
  int lateAnswerFrom_ = -1;    // where an unanswered question went
  termios lateAnswerModes_{};  // the modes of that terminal, when not standard input
};

}  // namespace ravlin

#endif  // RAVLIN_PLATFORM_CURSOR_QUESTION_H_
