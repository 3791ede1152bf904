#ifndef RAVLIN_PLATFORM_CONSOLE_SIGNALS_H_
#define RAVLIN_PLATFORM_CONSOLE_SIGNALS_H_

// The console's signal handlers. SIGINT sets the interrupt flag (platform/interrupt_flag.h).
// SIGTERM, SIGHUP, SIGPIPE (a closed output pipe) and SIGXFSZ (past the file size limit)
// end the program at once with exit status 128 plus the signal's number, and SIGQUIT with
// its default action, after giving the terminal back: the output left in the buffer, the
// terminal's restore bytes, a line end when the cursor stands past column 1, the input
// terminal's modes. SIGTSTP
// (Ctrl-Z) gives the terminal back the same way before the program stops, and the hold is
// taken again when it continues. SIGWINCH counts a change of the window's size, SIGALRM
// drains the output buffer (the output timer). A signal ignored at start stays ignored.

#include <signal.h>

namespace ravlin {

/// Installs the handlers; once per process, after the console is made.
void installConsoleSignalHandlers();

/// Standard output is a pipe whose reader has gone (EPIPE, SIGPIPE ignored at start): the
/// program ends as SIGPIPE would end it. Nothing when it is ending already.
/// Async-signal-safe.
void endOnBrokenPipe();

/// How often the window's size changed (SIGWINCH), and how often the program was
/// continued after a stop, since the start.
unsigned windowChangeCount();
unsigned resumptionCount();

/// While one lives, the handlers that write output or touch the terminal wait: the
/// program may then change what they reach.
class OutputHandlersBlocked {
 public:
  OutputHandlersBlocked();
  ~OutputHandlersBlocked();
  OutputHandlersBlocked(const OutputHandlersBlocked&) = delete;
  OutputHandlersBlocked& operator=(const OutputHandlersBlocked&) = delete;

  /// The signal mask from before: a wait that must let the handlers in waits with it.
  const sigset_t& previous() const { return previous_; }

 private:
  sigset_t previous_;
};

}  // namespace ravlin

#endif  // RAVLIN_PLATFORM_CONSOLE_SIGNALS_H_
