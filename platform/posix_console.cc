#include "platform/posix_console.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstring>

namespace ravlin {
namespace {

// How long output may wait before the timer writes it, and how long the terminal may take
// to answer a question of the cursor's position (and, at the end, a question it left
// unanswered).
constexpr int kOutputDelayMs = 50;
constexpr int kPositionAnswerWaitMs = 200;
constexpr int kLateAnswerWaitMs = 1000;
// How long the rest of a sequence may take behind its Esc.
constexpr int kEscapeSequenceWaitMs = 50;
constexpr std::size_t kOutputBufferSize = 64 * 1024;

// Everything that a signal handler reaches, and so the only state at namespace scope.
//
// The output buffer is shared with the handlers without a lock: the program appends behind
// `length` and then publishes the new length; a handler writes what lies between
// `written` and the published length and moves `written` up. The program empties the
// buffer only with those signals blocked.
struct SignalState {
  volatile std::sig_atomic_t interrupted = 0;
  std::atomic<unsigned> windowChanges{0};
  std::atomic<unsigned> resumptions{0};

  // The input terminal: its modes as found, and those of the run's hold.
  bool haveSavedModes = false;
  termios savedModes{};
  termios heldModes{};           // raw, no echo, signals from keys
  termios heldModesForKeys{};    // the same, with Ctrl-C, Ctrl-Z and Ctrl-\ as keys
  volatile std::sig_atomic_t holdWanted = 0;
  volatile std::sig_atomic_t held = 0;
  volatile std::sig_atomic_t signalKeysAreKeys = 0;

  char output[kOutputBufferSize] = {};
  std::atomic<std::size_t> length{0};
  std::atomic<std::size_t> written{0};
  std::atomic<bool> timerSet{false};
  bool outputIsTerminal = false;

  char restoreBytes[256] = {};
  std::atomic<std::size_t> restoreLength{0};
};

SignalState signalState;

// The signals whose handlers write output or give the terminal back.
sigset_t outputSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int number : {SIGALRM, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT}) sigaddset(&set, number);
  return set;
}

// write(2) until every byte is out; only async-signal-safe calls, so the handlers can use
// it. A failure drops the rest: there is no one to tell.
void writeAll(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t written = ::write(fd, bytes, length);
    if (written > 0) {
      bytes += written;
      length -= static_cast<std::size_t>(written);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready{fd, POLLOUT, 0};
      ::poll(&ready, 1, -1);
    } else {
      return;
    }
  }
}

// Writes what the buffer holds beyond what was written; safe in a handler.
void writePublishedOutput() {
  const std::size_t length = signalState.length.load(std::memory_order_acquire);
  const std::size_t written = signalState.written.load();
  if (length > written) writeAll(STDOUT_FILENO, signalState.output + written, length - written);
  signalState.written.store(length);
}

bool inForeground(int fd) { return ::tcgetpgrp(fd) == ::getpgrp(); }

// Puts the held modes on the input terminal when the program is in the foreground; a
// program in the background leaves them alone (it would be stopped for changing them).
void applyHeldModes() {
  if (!signalState.holdWanted || !signalState.haveSavedModes || !inForeground(STDIN_FILENO)) {
    return;
  }
  const termios& modes =
      signalState.signalKeysAreKeys ? signalState.heldModesForKeys : signalState.heldModes;
  if (::tcsetattr(STDIN_FILENO, TCSANOW, &modes) == 0) signalState.held = 1;
}

// Gives the terminal back as it was found: what output is left, the restore bytes, the
// modes. Safe in a handler.
void giveTerminalBack() {
  writePublishedOutput();
  writeAll(STDOUT_FILENO, signalState.restoreBytes, signalState.restoreLength.load());
  if (signalState.held) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &signalState.savedModes);
    signalState.held = 0;
  }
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

void onInterrupt(int) { signalState.interrupted = 1; }

void onWindowChange(int) { signalState.windowChanges.fetch_add(1); }

void onTimer(int) {
  const int saved = errno;
  signalState.timerSet.store(false);
  writePublishedOutput();
  errno = saved;
}

void onTermination(int number) {
  giveTerminalBack();
  ::_exit(128 + number);
}

void onQuit(int number) {
  giveTerminalBack();
  actAsByDefault(number);
}

void handle(int number, void (*handler)(int), int flags);

void onStop(int number) {
  const int saved = errno;
  giveTerminalBack();
  actAsByDefault(number);
  // Continued: the terminal is the program's again, and the screen is to be drawn anew.
  handle(number, &onStop, 0);
  applyHeldModes();
  signalState.resumptions.fetch_add(1);
  errno = saved;
}

void onContinue(int) {
  const int saved = errno;
  applyHeldModes();
  signalState.resumptions.fetch_add(1);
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

void installSignalHandling() {
  // No SA_RESTART for SIGINT: a call that waits (an open of a FIFO, a read, the wait for a
  // key) is broken off, so that the interrupt is seen at once.
  handle(SIGINT, &onInterrupt, 0);
  handle(SIGTERM, &onTermination, 0);
  handle(SIGHUP, &onTermination, 0);
  handle(SIGQUIT, &onQuit, 0);
  handle(SIGTSTP, &onStop, 0);
  handle(SIGCONT, &onContinue, SA_RESTART);
  handle(SIGWINCH, &onWindowChange, SA_RESTART);
  handle(SIGALRM, &onTimer, SA_RESTART);
}

// The locale's character set, looked at without leaving the locale changed: the program's
// text rules are byte rules and must not depend on it.
bool localeIsUtf8() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string saved = current != nullptr ? current : "C";
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    const char* codeset = ::nl_langinfo(CODESET);
    utf8 = codeset != nullptr &&
           (::strcasecmp(codeset, "UTF-8") == 0 || ::strcasecmp(codeset, "UTF8") == 0);
  }
  std::setlocale(LC_CTYPE, saved.c_str());
  return utf8;
}

// Bytes as typed: no CR to LF, no flow control keys, no parity stripping, no break
// signal; one byte at a time, no echo; the queues kept when a key gives a signal.
termios rawModes(const termios& found, bool signalKeysAreKeys) {
  termios raw = found;
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON);
  raw.c_cflag |= CS8;
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN);
  raw.c_lflag |= NOFLSH;
  if (signalKeysAreKeys) {
    raw.c_lflag &= ~static_cast<tcflag_t>(ISIG);
  } else {
    raw.c_lflag |= ISIG;
  }
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

int msLeft(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<long long>(left.count(), 0));
}

// Empties the buffer into standard output, with the writing handlers held off.
void flushOutput() {
  const sigset_t hold = outputSignals();
  sigset_t previous;
  ::sigprocmask(SIG_BLOCK, &hold, &previous);
  writePublishedOutput();
  signalState.length.store(0);
  signalState.written.store(0);
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
}

// One timer at a time writes output that waited long enough.
void setOutputTimer() {
  if (signalState.timerSet.exchange(true)) return;
  itimerval timer{};
  timer.it_value.tv_usec = kOutputDelayMs * 1000;
  ::setitimer(ITIMER_REAL, &timer, nullptr);
}

}  // namespace

bool interruptIsPending() { return signalState.interrupted != 0; }

PosixConsole::PosixConsole()
    : inputIsTerminal_(::isatty(STDIN_FILENO) == 1),
      outputIsTerminal_(::isatty(STDOUT_FILENO) == 1),
      outputIsUtf8_(outputIsTerminal_ && localeIsUtf8()),
      keysAreUtf8_(inputIsTerminal_ && localeIsUtf8()) {
  signalState.outputIsTerminal = outputIsTerminal_;
  // Output to a terminal needs the timer that writes it within the bound, which
  // writePastTheBuffer sets; any other fills the buffer directly.
  if (!outputIsTerminal_) {
    setOutputBuffer(signalState.output, kOutputBufferSize, &signalState.length);
  }
  if (inputIsTerminal_ && !signalState.haveSavedModes &&
      ::tcgetattr(STDIN_FILENO, &signalState.savedModes) == 0) {
    signalState.heldModes = rawModes(signalState.savedModes, false);
    signalState.heldModesForKeys = rawModes(signalState.savedModes, true);
    signalState.haveSavedModes = true;
  }
}

PosixConsole::~PosixConsole() { releaseTerminal(); }

void PosixConsole::writePastTheBuffer(std::string_view bytes) {
  if (bytes.empty()) return;
  // Only the program moves `length`; the release store publishes the bytes to a handler.
  const std::size_t at = signalState.length.load(std::memory_order_relaxed);
  if (bytes.size() <= kOutputBufferSize - at) {
    std::memcpy(signalState.output + at, bytes.data(), bytes.size());
    signalState.length.store(at + bytes.size(), std::memory_order_release);
    if (outputIsTerminal_ && !signalState.timerSet.load(std::memory_order_relaxed)) {
      setOutputTimer();
    }
    return;
  }
  // The buffer is written out first; bytes that do not fit an empty buffer go straight on.
  flushOutput();
  if (bytes.size() < kOutputBufferSize) {
    writePastTheBuffer(bytes);
    return;
  }
  const sigset_t hold = outputSignals();
  sigset_t previous;
  ::sigprocmask(SIG_BLOCK, &hold, &previous);
  writeAll(STDOUT_FILENO, bytes.data(), bytes.size());
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
}

void PosixConsole::flush() { flushOutput(); }

bool PosixConsole::windowSize(int& columns, int& lines) {
  for (int fd : {STDOUT_FILENO, STDIN_FILENO}) {
    winsize size{};
    if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
      columns = size.ws_col;
      lines = size.ws_row;
      return true;
    }
  }
  return false;
}

unsigned PosixConsole::windowChanges() const { return signalState.windowChanges.load(); }

unsigned PosixConsole::resumptions() const { return signalState.resumptions.load(); }

bool PosixConsole::readPositionAnswer(int fd, int waitMs, bool keepOthers, bool escapeTaken,
                                      int& line, int& column) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  enum class State { kGround, kEscape, kRow, kColumn };
  State state = escapeTaken ? State::kEscape : State::kGround;
  std::string sequence = escapeTaken ? "\x1b" : "";  // the bytes of what may be the answer
  int row = 0;
  int col = 0;
  auto keep = [&](std::string_view bytes) {
    if (keepOthers) typedAhead_.insert(typedAhead_.end(), bytes.begin(), bytes.end());
  };
  for (;;) {
    pollfd ready{fd, POLLIN, 0};
    const int count = ::poll(&ready, 1, msLeft(deadline));
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    unsigned char byte = 0;
    const ssize_t got = ::read(fd, &byte, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got != 1) break;
    if (byte == 0x1B) {
      keep(sequence);
      sequence.assign(1, static_cast<char>(byte));
      state = State::kEscape;
      row = col = 0;
      continue;
    }
    if (state == State::kGround) {
      keep(std::string_view(reinterpret_cast<const char*>(&byte), 1));
      continue;
    }
    sequence.push_back(static_cast<char>(byte));
    if (state == State::kEscape && byte == '[') {
      state = State::kRow;
    } else if ((state == State::kRow || state == State::kColumn) && byte >= '0' &&
               byte <= '9') {
      int& value = state == State::kRow ? row : col;
      value = std::min(value * 10 + (byte - '0'), 9999);
    } else if (state == State::kRow && byte == ';') {
      state = State::kColumn;
    } else if (state == State::kColumn && byte == 'R' && row > 0 && col > 0) {
      line = row;
      column = col;
      return true;
    } else {
      // Not the answer: a key that sends a sequence, typed meanwhile.
      keep(sequence);
      sequence.clear();
      state = State::kGround;
      if (escapeTaken) return false;
    }
  }
  keep(sequence);
  return false;
}

bool PosixConsole::cursorPosition(int& line, int& column) {
  if (!outputIsTerminal_ || lateAnswerFrom_ >= 0) return false;
  int fd = STDIN_FILENO;
  termios ttyModes{};
  if (inputIsTerminal_) {
    if (!signalState.held) return false;  // in the background, or not held
  } else {
    // Standard input is a file: the answer comes on the controlling terminal, held for
    // the moment of the question.
    fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    if (!inForeground(fd) || ::tcgetattr(fd, &ttyModes) != 0) {
      ::close(fd);
      return false;
    }
    const termios raw = rawModes(ttyModes, false);
    ::tcsetattr(fd, TCSANOW, &raw);
  }
  flushOutput();
  writeAll(STDOUT_FILENO, "\x1b[6n", 4);
  const bool answered =
      readPositionAnswer(fd, kPositionAnswerWaitMs, fd == STDIN_FILENO, false, line, column);
  if (answered && fd != STDIN_FILENO) {
    ::tcsetattr(fd, TCSANOW, &ttyModes);
    ::close(fd);
  } else if (!answered) {
    // The answer may still come; it is taken in before the terminal is given back, and
    // never as keys.
    lateAnswerFrom_ = fd;
    lateAnswerModes_ = ttyModes;
  }
  return answered;
}

bool PosixConsole::takeLateAnswerBehindEscape() {
  int line = 0;
  int column = 0;
  if (!readPositionAnswer(STDIN_FILENO, kEscapeSequenceWaitMs, true, true, line, column)) {
    return false;
  }
  lateAnswerFrom_ = -1;
  return true;
}

void PosixConsole::swallowLateAnswer() {
  if (lateAnswerFrom_ < 0) return;
  int line = 0;
  int column = 0;
  readPositionAnswer(lateAnswerFrom_, kLateAnswerWaitMs, false, false, line, column);
  if (lateAnswerFrom_ != STDIN_FILENO) {
    ::tcsetattr(lateAnswerFrom_, TCSANOW, &lateAnswerModes_);
    ::close(lateAnswerFrom_);
  }
  lateAnswerFrom_ = -1;
}

int PosixConsole::readByte(int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  flushOutput();
  // Brought to the foreground without a stop: the terminal is the program's now.
  if (signalState.holdWanted && !signalState.held) applyHeldModes();
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // An interrupt is held like a typed Ctrl-C, also when it ends a wait.
    if (takeInterrupt()) return 0x03;
    if (!typedAhead_.empty()) {
      const unsigned char byte = typedAhead_.front();
      typedAhead_.pop_front();
      return byte;
    }
    const int wait = timeoutMs < 0 ? -1 : msLeft(deadline);
    pollfd ready{STDIN_FILENO, POLLIN, 0};
    const int count = ::poll(&ready, 1, wait);
    if (count < 0) {
      if (errno == EINTR) continue;
      return kEndOfInput;
    }
    if (count == 0) return kTimedOut;
    unsigned char byte = 0;
    const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
    if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    if (got != 1) return kEndOfInput;  // end of file, or a terminal that hung up (EIO)
    // The answer to a question asked long ago is no key; anything else behind an Esc is.
    if (byte == 0x1B && lateAnswerFrom_ == STDIN_FILENO) {
      if (takeLateAnswerBehindEscape()) continue;
      byte = typedAhead_.front();
      typedAhead_.pop_front();
    }
    return byte;
  }
}

void PosixConsole::discardTypeAhead() {
  signalState.interrupted = 0;
  typedAhead_.clear();
  if (inputIsTerminal_ && signalState.held) ::tcflush(STDIN_FILENO, TCIFLUSH);
}

void PosixConsole::keepWaitingKeys(bool typedBeforeTheHold) {
  for (;;) {
    pollfd ready{STDIN_FILENO, POLLIN, 0};
    if (::poll(&ready, 1, 0) <= 0) return;
    char bytes[256];
    const ssize_t got = ::read(STDIN_FILENO, bytes, sizeof bytes);
    if (got <= 0) return;
    for (ssize_t i = 0; i < got; ++i) {
      const auto byte = static_cast<unsigned char>(bytes[i]);
      typedAhead_.push_back(typedBeforeTheHold && byte == '\n' ? '\r' : byte);
    }
  }
}

void PosixConsole::holdTerminal() {
  if (!inputIsTerminal_ || !signalState.haveSavedModes) return;
  signalState.holdWanted = 1;
  applyHeldModes();
  // Keys typed before the run began were made into lines by the terminal, an Enter into
  // LF; now that they can be read, they are kept as the keys they were.
  if (signalState.held) keepWaitingKeys(true);
}

void PosixConsole::releaseTerminal() {
  flushOutput();
  swallowLateAnswer();
  signalState.holdWanted = 0;
  if (signalState.held) {
    ::tcsetattr(STDIN_FILENO, TCSADRAIN, &signalState.savedModes);
    signalState.held = 0;
  }
}

void PosixConsole::setSignalKeysAreKeys(bool keys) {
  signalState.signalKeysAreKeys = keys ? 1 : 0;
  if (signalState.held) {
    // The keys typed under the modes of before are read under them.
    keepWaitingKeys(false);
    applyHeldModes();
  }
}

bool PosixConsole::takeInterrupt() {
  if (!signalState.interrupted) return false;
  signalState.interrupted = 0;
  return true;
}

void PosixConsole::setRestoreSequence(std::string_view bytes) {
  const sigset_t hold = outputSignals();
  sigset_t previous;
  ::sigprocmask(SIG_BLOCK, &hold, &previous);
  const std::size_t length = std::min(bytes.size(), sizeof signalState.restoreBytes);
  if (length > 0) std::memcpy(signalState.restoreBytes, bytes.data(), length);
  signalState.restoreLength.store(length);
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
}

std::unique_ptr<Console> makePosixConsole() {
  auto console = std::make_unique<PosixConsole>();
  installSignalHandling();
  return console;
}

}  // namespace ravlin
