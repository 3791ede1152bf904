#ifndef RAVLIN_CONSOLE_KEYBOARD_H_
#define RAVLIN_CONSOLE_KEYBOARD_H_

// The keyboard: the keys of line editing and of the key prompt, from standard input.
//
// On a terminal the keys come in raw mode and are decoded from their xterm / VT220
// sequences (console/key_decoder.h), a lone Esc told from a sequence by a short wait.
// Standard input that is not a terminal gives its bytes as keys, a line end being CR, LF
// or CR LF (counted once, also when the CR ended the line typed before).
//
// An interrupt (SIGINT) that is held is the break key, as Ctrl-C typed in raw mode is.

#include "console/key_decoder.h"

namespace ravlin {

class Console;

class Keyboard {
 public:
  explicit Keyboard(Console& console);
  /// Leaves raw mode if a caller left it on.
  ~Keyboard();
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;

  /// Raw mode for the keys of one typed line, or of the key prompt: bytes one at a time, no
  /// echo, Ctrl-C a key. Nothing happens when standard input is not a terminal.
  class RawMode {
   public:
    explicit RawMode(Keyboard& keyboard);
    ~RawMode();
    RawMode(const RawMode&) = delete;
    RawMode& operator=(const RawMode&) = delete;

   private:
    Keyboard& keyboard_;
  };

  /// True when the keys come from a terminal.
  bool fromTerminal() const;

  /// The next key; kEndOfInput when standard input has ended (or the terminal hung up).
  Key nextKey();
  /// Waits for one key, of any kind; its value is not used. Nothing when standard input
  /// has ended.
  void waitForKey();
  /// Throws away every key typed so far, and an interrupt that is held.
  void discardTypeAhead();

 private:
  Key nextTerminalKey();
  Key nextRedirectedKey();

  Console& console_;
  KeyDecoder decoder_;
  RedirectedKeys redirected_;
};

}  // namespace ravlin

#endif  // RAVLIN_CONSOLE_KEYBOARD_H_
