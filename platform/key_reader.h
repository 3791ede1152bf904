#ifndef RAVLIN_PLATFORM_KEY_READER_H_
#define RAVLIN_PLATFORM_KEY_READER_H_

// The bytes of standard input (fd 0) one at a time: the keys typed ahead first, then what
// the input gives, an interrupt that is held given as the Ctrl-C key, and a late answer to
// the cursor question taken in, never given as keys.

#include "platform/cursor_question.h"
#include "platform/type_ahead.h"

namespace ravlin {

class KeyReader {
 public:
  KeyReader(TypeAhead& typedAhead, CursorQuestion& question)
      : typedAhead_(typedAhead), question_(question) {}
  KeyReader(const KeyReader&) = delete;
  KeyReader& operator=(const KeyReader&) = delete;

  /// Console::readByte, without its flush: the byte, kEndOfInput or kTimedOut.
  int readByte(int timeoutMs);
  /// Reads the keys waiting on the terminal now and keeps them as typed ahead; an LF is
  /// kept as the CR it was when `typedBeforeTheHold` (the terminal made it of an Enter).
  void keepWaitingKeys(bool typedBeforeTheHold);

 private:
  TypeAhead& typedAhead_;
  CursorQuestion& question_;
};

}  // namespace ravlin

#endif  // RAVLIN_PLATFORM_KEY_READER_H_
