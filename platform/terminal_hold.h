#ifndef RAVLIN_PLATFORM_TERMINAL_HOLD_H_
#define RAVLIN_PLATFORM_TERMINAL_HOLD_H_

// The run's hold of the input terminal (fd 0): its modes as found, and the raw modes put on
// it while the run holds it (platform/console.h). Only a run in the foreground changes the
// modes; one in the background would be stopped for it. The signal handlers give the modes
// back and take the hold again, so there is one, at namespace scope.

#include <termios.h>

#include <csignal>

namespace ravlin {

class TerminalHold {
 public:
  /// The process's one.
  static TerminalHold& process();

  ~TerminalHold() = default;
  TerminalHold(const TerminalHold&) = delete;
  TerminalHold& operator=(const TerminalHold&) = delete;

  /// Saves the modes of fd 0 as found, once; false when they cannot be read.
  bool saveModes();
  /// The run holds the terminal from here: the raw modes are on while it is in the
  /// foreground. Nothing when the modes were not saved.
  void hold();
  /// The modes as found again (after the output written so far), and no hold.
  void release();
  /// While a line is typed, Ctrl-C, Ctrl-Z and Ctrl-\ are keys (true), not signals; the
  /// modes change at the next reapply().
  void setSignalKeysAreKeys(bool keys) { signalKeysAreKeys_ = keys ? 1 : 0; }
  /// True while the raw modes are on the terminal.
  bool held() const { return held_ != 0; }
  /// True while the run wants the hold, held or not (in the background it is not).
  bool wanted() const { return wanted_ != 0; }

  // Also for the signal handlers; async-signal-safe.
  /// Puts the raw modes on when the hold is wanted and the run is in the foreground.
  void reapply();
  /// The modes as found, the hold still wanted (it is taken again on SIGCONT).
  void giveBack();

 private:
  constexpr TerminalHold() = default;

  bool haveSavedModes_ = false;
  termios savedModes_{};
  termios heldModes_{};         // raw, no echo, signals from keys
  termios heldModesForKeys_{};  // the same, with Ctrl-C, Ctrl-Z and Ctrl-\ as keys
  volatile std::sig_atomic_t wanted_ = 0;
  volatile std::sig_atomic_t held_ = 0;
  volatile std::sig_atomic_t signalKeysAreKeys_ = 0;
};

/// Bytes as typed: no CR to LF, no parity stripping, no break signal; one byte at a time,
/// no echo; the queues kept when a key gives a signal. Ctrl-S and Ctrl-Q act as they did
/// (IXON as found), but are keys while the signal keys are.
termios rawModes(const termios& found, bool signalKeysAreKeys);

/// True when the process is in the foreground process group of the terminal `fd`, or
/// when `fd` is not its controlling terminal.
bool inForeground(int fd);

}  // namespace ravlin

#endif  // RAVLIN_PLATFORM_TERMINAL_HOLD_H_
