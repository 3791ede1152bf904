#ifndef RAVLIN_CONSOLE_KEYBOARD_H_
#define RAVLIN_CONSOLE_KEYBOARD_H_

// The keyboard: the keys of line editing and of the key prompt, from standard input.
//
// On a terminal the run holds the terminal (see platform/console.h): keys are kept in
// order from the start of the mode, typed before it included, and decoded from their
// xterm / VT220 sequences (console/key_decoder.h), a lone Esc told from a sequence by a
// short wait, a character of the locale's character set as its code page 437 byte.
// Standard input that is not a terminal gives its bytes as keys, a line end being CR, LF
// or CR LF (counted once, also when the CR ended the line typed before).
//
// An interrupt (SIGINT) that is held is the break key, as Ctrl-C typed in a line is.

#include "console/key_decoder.h"

namespace ravlin {

class Console;

class Keyboard {
 public:
  explicit Keyboard(Console& console);
  /// Gives the terminal back if the run still holds it.
  ~Keyboard();
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;

  /// The run holds the input terminal from here to releaseTerminal().
  void holdTerminal();
  void releaseTerminal();

  /// While a line is typed, Ctrl-C, Ctrl-Z and Ctrl-\ are keys of the line, not signals.
  class TypedLine {
   public:
    explicit TypedLine(Keyboard& keyboard);
    ~TypedLine();
    TypedLine(const TypedLine&) = delete;
    TypedLine& operator=(const TypedLine&) = delete;

   private:
    Keyboard& keyboard_;
  };

  /// True when the keys come from a terminal.
  bool fromTerminal() const;
  /// True when the terminal that gives the keys has shown the typed line and its line end
  /// itself (its own echo, on a dumb terminal).
  bool linesEchoed() const;

  /// The next key; kEndOfInput when standard input has ended (or the terminal hung up),
  /// kScreenChanged when the window's size changed or the program was continued after a
  /// stop since the last key.
  Key nextKey();
  /// Throws away every key typed so far, and an interrupt that is held.
  void discardTypeAhead();

 private:
  Key nextTerminalKey();
  Key nextRedirectedKey();
  bool screenChanged();

  Console& console_;
  KeyDecoder decoder_;
  RedirectedKeys redirected_;
  unsigned windowChangesSeen_;
  unsigned resumptionsSeen_;
};

}  // namespace ravlin

#endif  // RAVLIN_CONSOLE_KEYBOARD_H_
