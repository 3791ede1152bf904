#ifndef RAVLIN_PLATFORM_CONSOLE_H_
#define RAVLIN_PLATFORM_CONSOLE_H_

// The console: standard input and output, which may each be a terminal or redirected.
// The display and the keyboard (console/) reach the terminal only through this seam.
//
// On a terminal in the foreground, a run holds the input terminal from the start of its
// mode to its end: keys come one at a time, are not echoed, and Enter is CR, so that keys
// typed at any moment (before the start too) are kept for the next typed line. Ctrl-C,
// Ctrl-Z and Ctrl-\ give their signals, but while a line is typed, when they are keys.
// A run in the background touches no mode of the terminal and asks it nothing. Keys are
// read only when the program needs one, so those it does not use stay for the shell.
//
// PosixConsole is the real one; FakeConsole (testing/fake_console.h) takes scripted input
// bytes and captures the output.

#include <string_view>

namespace ravlin {

class CharacterSet;
class OutputBuffer;

class Console {
 public:
  /// What readByte gives when no byte is there.
  static constexpr int kEndOfInput = -1;
  static constexpr int kTimedOut = -2;

  virtual ~Console() = default;

  /// The console flags, fixed at start. Standard output is a terminal that takes control
  /// sequences (TERM set and not dumb); standard input is that same terminal, whose keys
  /// the run takes as typed. A terminal that is standard input while standard output is
  /// elsewhere counts as redirected: its modes are left alone and its lines read as an
  /// answer file's are. A dumb terminal as standard output is written as a file is.
  virtual bool inputIsTerminal() const = 0;
  virtual bool outputIsTerminal() const = 0;
  /// True when standard input is a terminal that echoes what is typed (its own echo, the
  /// run not holding it) on the terminal that is standard output, a dumb one: a typed line
  /// and its line end are on the screen already, and are not written again.
  virtual bool echoesTypedLines() const = 0;

  /// Hands bytes to standard output as they are. On a terminal they reach the screen
  /// within about a twentieth of a second, and all of them before any wait for a key and
  /// before any end; flush() writes them at once.
  virtual void write(std::string_view bytes) = 0;
  virtual void flush() = 0;
  /// The output buffer that a display may fill itself (reserve, commit) when standard
  /// output is not a terminal: bytes committed there count as written, in order with
  /// write(). Null on a terminal, where every byte goes through write().
  virtual OutputBuffer* outputBuffer() = 0;

  /// The terminal window's size; false when it is not known.
  virtual bool windowSize(int& columns, int& lines) = 0;
  /// How often the window's size has changed since the start: a display that saw another
  /// count measures it again.
  virtual unsigned windowChanges() const = 0;
  /// How often the program was stopped (Ctrl-Z) and continued since the start: the screen
  /// may show anything then, so a display that saw another count draws itself anew.
  virtual unsigned resumptions() const = 0;

  /// True while the run is in the foreground of the output terminal (or that terminal is
  /// not its controlling one). It changes only when the program is continued
  /// (resumptions()): a job put in the background, or brought to the foreground.
  virtual bool inForeground() = 0;

  /// Asks the output terminal where its cursor stands (through the input terminal, or the
  /// controlling terminal when standard input is not one) and waits a moment for the
  /// answer. Keys that come meanwhile are kept as typed. False when the terminal did not
  /// answer in time, or runs in the background and is not asked; an answer that comes
  /// later is never taken as keys.
  virtual bool cursorPosition(int& line, int& column) = 0;

  /// Reads one byte of standard input, waiting at most `timeoutMs` milliseconds (a
  /// negative value waits for ever). Flushes output first. Gives the byte (0-255),
  /// kEndOfInput or kTimedOut. An interrupt that is held (one that came before or during
  /// the wait) is taken and given as the byte 03h, the Ctrl-C key.
  virtual int readByte(int timeoutMs) = 0;
  /// Throws away every byte typed ahead on a terminal, and an interrupt that is held.
  virtual void discardTypeAhead() = 0;

  /// The run's hold of the input terminal (see above), from the start of a mode to its
  /// end; nothing when standard input is not a terminal.
  virtual void holdTerminal() = 0;
  virtual void releaseTerminal() = 0;
  /// While a line is typed, Ctrl-C, Ctrl-Z and Ctrl-\ are keys (true) and not signals.
  virtual void setSignalKeysAreKeys(bool keys) = 0;

  /// True once when an interrupt (SIGINT) came since the last call.
  virtual bool takeInterrupt() = 0;

  /// The locale's character set, in which the terminal shows text and sends typed
  /// characters; read once at start.
  virtual const CharacterSet& characterSet() const = 0;
  /// The bytes that give the output terminal back (scroll region, cursor); they are
  /// written when a signal ends or stops the program. Empty when nothing needs giving back.
  virtual void setRestoreSequence(std::string_view bytes) = 0;
  /// Whether the output terminal's cursor stands past column 1 once the bytes written so
  /// far are shown: a signal that ends the program then ends the line behind the restore
  /// bytes, so that the shell goes on on a fresh line.
  virtual void setCursorPastLineStart(bool past) = 0;
};

}  // namespace ravlin

#endif  // RAVLIN_PLATFORM_CONSOLE_H_
