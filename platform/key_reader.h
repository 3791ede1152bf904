#ifndef RAVLIN_PLATFORM_KEY_READER_H_
#define RAVLIN_PLATFORM_KEY_READER_H_

// The bytes of standard input (fd 0) one at a time: the keys typed ahead first, then what
// the input gives, an interrupt that is held given as the Ctrl-C key, and a late answer to
// the cursor question taken in, never given as keys. A byte is read from the terminal only
// when it is asked for, so that keys the run does not use stay for the shell.

#include "platform/cursor_question.h"
#include "platform/type_ahead.h"

namespace ravlin {

class KeyReader {
 public:
  KeyReader(TypeAhead& typedAhead, CursorQuestion& question)
      : typedAhead_(typedAhead), question_(question) {}
  ~KeyReader() = default;
  KeyReader(const KeyReader&) = delete;
  KeyReader& operator=(const KeyReader&) = delete;

  /// Console::readByte, without its flush: the byte, kEndOfInput or kTimedOut.
  int readByte(int timeoutMs);
  /// The terminal is held from now: the bytes waiting on it were typed before, when the
  /// terminal made an Enter into LF. They are left where they are, for the shell when the
  /// run needs no key, and each LF among them is read as the CR it was.
  void holdBegins();
  /// The terminal is given back: the keys read and not used, then those still waiting, go
  /// back on its input as typed for the shell (TIOCSTI, where the system allows it).
  void giveBackUnusedKeys();
  /// The keys waiting on the terminal were thrown away.
  void waitingKeysDiscarded() { typedBeforeTheHold_ = 0; }

 private:
  TypeAhead& typedAhead_;
  CursorQuestion& question_;
  int typedBeforeTheHold_ = 0;  // how many of the waiting bytes came before the hold
};

}  // namespace ravlin

#endif  // RAVLIN_PLATFORM_KEY_READER_H_
