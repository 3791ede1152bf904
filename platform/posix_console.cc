#include "platform/posix_console.h"

#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstring>

namespace ravlin {
namespace {

// Everything that a signal handler reaches, and so the only state at namespace scope. The
// saved modes are written before the handlers are installed; the restore bytes are
// changed with the terminating signals blocked.
struct SignalState {
  volatile std::sig_atomic_t interrupted = 0;
  volatile std::sig_atomic_t rawModeOn = 0;
  bool haveSavedModes = false;
  termios savedModes{};
  char restoreBytes[256] = {};
  volatile std::sig_atomic_t restoreLength = 0;
};

SignalState signalState;

// write(2) until every byte is out; only async-signal-safe calls, so the terminating
// handler can use it. A failure drops the rest: there is no one to tell.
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

void onInterrupt(int) { signalState.interrupted = 1; }

void onTermination(int number) {
  writeAll(STDOUT_FILENO, signalState.restoreBytes,
           static_cast<std::size_t>(signalState.restoreLength));
  if (signalState.rawModeOn && signalState.haveSavedModes) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &signalState.savedModes);
  }
  ::_exit(128 + number);
}

// A signal that was ignored when the program started (nohup, a background job) stays
// ignored.
void handle(int number, void (*handler)(int), int flags) {
  struct sigaction previous {};
  if (::sigaction(number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGTERM);
  sigaddset(&action.sa_mask, SIGHUP);
  ::sigaction(number, &action, nullptr);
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

}  // namespace

PosixConsole::PosixConsole()
    : inputIsTerminal_(::isatty(STDIN_FILENO) == 1),
      outputIsTerminal_(::isatty(STDOUT_FILENO) == 1),
      outputIsUtf8_(outputIsTerminal_ && localeIsUtf8()) {
  buffer_.reserve(kBufferSize);
  if (inputIsTerminal_ && !signalState.haveSavedModes &&
      ::tcgetattr(STDIN_FILENO, &signalState.savedModes) == 0) {
    signalState.haveSavedModes = true;
  }
}

PosixConsole::~PosixConsole() {
  flush();
  leaveRawMode();
}

void PosixConsole::write(std::string_view bytes) {
  if (buffer_.size() + bytes.size() > kBufferSize) {
    flush();
    if (bytes.size() >= kBufferSize) {
      writeAll(STDOUT_FILENO, bytes.data(), bytes.size());
      return;
    }
  }
  buffer_ += bytes;
}

void PosixConsole::flush() {
  if (buffer_.empty()) return;
  writeAll(STDOUT_FILENO, buffer_.data(), buffer_.size());
  buffer_.clear();
}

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

int PosixConsole::readByte(int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  flush();
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // An interrupt is held like a typed Ctrl-C, also when it ends a wait.
    if (takeInterrupt()) return 0x03;
    int wait = -1;
    if (timeoutMs >= 0) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      wait = static_cast<int>(std::max<long long>(left.count(), 0));
    }
    pollfd ready{STDIN_FILENO, POLLIN, 0};
    const int count = ::poll(&ready, 1, wait);
    if (count < 0) {
      if (errno == EINTR) continue;
      return kEndOfInput;
    }
    if (count == 0) return kTimedOut;
    unsigned char byte = 0;
    const ssize_t got = ::read(STDIN_FILENO, &byte, 1);
    if (got == 1) return byte;
    if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    return kEndOfInput;  // end of file, or a terminal that hung up (EIO)
  }
}

void PosixConsole::discardTypeAhead() {
  signalState.interrupted = 0;
  if (inputIsTerminal_) ::tcflush(STDIN_FILENO, TCIFLUSH);
}

void PosixConsole::enterRawMode() {
  if (!inputIsTerminal_ || rawMode_ || !signalState.haveSavedModes) return;
  termios raw = signalState.savedModes;
  // Bytes as typed: no CR to LF, no flow control keys, no parity stripping, no break
  // signal.
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
  raw.c_cflag |= CS8;
  // One byte at a time, no echo, and Ctrl-C, Ctrl-Z, Ctrl-\ as keys, not signals.
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // Output processing stays: the display writes its own CR LF either way. TCSADRAIN, not
  // TCSAFLUSH: keys typed ahead are kept.
  signalState.rawModeOn = 1;
  if (::tcsetattr(STDIN_FILENO, TCSADRAIN, &raw) == 0) {
    rawMode_ = true;
  } else {
    signalState.rawModeOn = 0;
  }
}

void PosixConsole::leaveRawMode() {
  if (!rawMode_) return;
  flush();
  ::tcsetattr(STDIN_FILENO, TCSADRAIN, &signalState.savedModes);
  signalState.rawModeOn = 0;
  rawMode_ = false;
}

bool PosixConsole::takeInterrupt() {
  if (!signalState.interrupted) return false;
  signalState.interrupted = 0;
  return true;
}

void PosixConsole::setRestoreSequence(std::string_view bytes) {
  sigset_t terminating;
  sigset_t previous;
  sigemptyset(&terminating);
  sigaddset(&terminating, SIGTERM);
  sigaddset(&terminating, SIGHUP);
  ::sigprocmask(SIG_BLOCK, &terminating, &previous);
  const std::size_t length = std::min(bytes.size(), sizeof signalState.restoreBytes);
  if (length > 0) std::memcpy(signalState.restoreBytes, bytes.data(), length);
  signalState.restoreLength = static_cast<std::sig_atomic_t>(length);
  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
}

bool interruptIsPending() { return signalState.interrupted != 0; }

void installSignalHandling() {
  // No SA_RESTART: a call that waits (an open of a FIFO, a read, the wait for a key) is
  // broken off, so that the interrupt is seen at once.
  handle(SIGINT, &onInterrupt, 0);
  handle(SIGTERM, &onTermination, 0);
  handle(SIGHUP, &onTermination, 0);
}

std::unique_ptr<Console> makePosixConsole() {
  auto console = std::make_unique<PosixConsole>();
  installSignalHandling();
  return console;
}

}  // namespace ravlin
