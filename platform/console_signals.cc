#include "platform/console_signals.h"

#include <signal.h>

#include <atomic>
#include <cerrno>

#include "platform/interrupt_flag.h"
#include "platform/standard_output.h"
#include "platform/terminal_hold.h"

namespace ravlin {
namespace {

std::atomic<unsigned> windowChanges{0};
std::atomic<unsigned> resumptions{0};
// Set once the program has begun to end by a signal: what it writes then may fail.
volatile std::sig_atomic_t programEnding = 0;

// The signals whose handlers write output or give the terminal back.
sigset_t outputSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int number : {SIGALRM, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ, SIGQUIT, SIGTSTP, SIGCONT}) {
    sigaddset(&set, number);
  }
  return set;
}

// Gives the terminal back as it was found: what output is left, the restore bytes, the
// modes; `ending`: the shell follows, on a fresh line.
void giveTerminalBack(bool ending) {
  StandardOutput::process().giveBack(ending);
  TerminalHold::process().giveBack();
}

// Takes the default action of `number` now, the terminal given back first.
void actAsByDefault(int number) {
  ::signal(number, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, number);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(number);
}

void onInterrupt(int) { setInterruptPending(); }

void onWindowChange(int) { windowChanges.fetch_add(1); }

void onTimer(int) {
  const int saved = errno;
  StandardOutput::process().timerFired();
  errno = saved;
}

void onTermination(int number) {
  programEnding = 1;
  giveTerminalBack(true);
  ::_exit(128 + number);
}

void onQuit(int number) {
  programEnding = 1;
  giveTerminalBack(true);
  actAsByDefault(number);
}

void handle(int number, void (*handler)(int), int flags);

void onStop(int number) {
  const int saved = errno;
  giveTerminalBack(false);
  actAsByDefault(number);
  // Continued: the terminal is the program's again, and the screen is to be drawn anew.
  handle(number, &onStop, 0);
  TerminalHold::process().reapply();
  resumptions.fetch_add(1);
  errno = saved;
}

void onContinue(int) {
  const int saved = errno;
  TerminalHold::process().reapply();
  resumptions.fetch_add(1);
  errno = saved;
}

// A signal that was ignored when the program started (nohup, a background job) stays
// ignored. While a handler that writes output or gives the terminal back runs, the others
// wait.
void handle(int number, void (*handler)(int), int flags) {
  struct sigaction previous {};
  if (::sigaction(number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  action.sa_mask = outputSignals();
  ::sigaction(number, &action, nullptr);
}

}  // namespace

void installConsoleSignalHandlers() {
  // No SA_RESTART for SIGINT: a call that waits (an open of a FIFO, a read, the wait for a
  // key) is broken off, so that the interrupt is seen at once.
  handle(SIGINT, &onInterrupt, 0);
  handle(SIGTERM, &onTermination, 0);
  handle(SIGHUP, &onTermination, 0);
  handle(SIGPIPE, &onTermination, 0);
  handle(SIGXFSZ, &onTermination, 0);
  handle(SIGQUIT, &onQuit, 0);
  handle(SIGTSTP, &onStop, 0);
  handle(SIGCONT, &onContinue, SA_RESTART);
  handle(SIGWINCH, &onWindowChange, SA_RESTART);
  handle(SIGALRM, &onTimer, SA_RESTART);
}

void endOnBrokenPipe() {
  if (programEnding) return;
  onTermination(SIGPIPE);
}

unsigned windowChangeCount() { return windowChanges.load(); }

unsigned resumptionCount() { return resumptions.load(); }

OutputHandlersBlocked::OutputHandlersBlocked() {
  const sigset_t hold = outputSignals();
  ::sigprocmask(SIG_BLOCK, &hold, &previous_);
}

OutputHandlersBlocked::~OutputHandlersBlocked() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace ravlin
