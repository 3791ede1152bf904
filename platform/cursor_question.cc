#include "platform/cursor_question.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>

#include "platform/position_answer.h"
#include "platform/standard_output.h"
#include "platform/terminal_hold.h"

namespace ravlin {
namespace {

// How long the terminal may take to answer: a terminal that never answers costs that, once;
// how long the rest of a sequence may take behind its Esc.
constexpr int kAnswerWaitMs = 200;
constexpr int kEscapeSequenceWaitMs = 50;

int msLeft(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<long long>(left.count(), 0));
}

}  // namespace

bool CursorQuestion::readAnswer(int fd, int waitMs, bool keepOthers, bool escapeTaken, int& line,
                                int& column) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  PositionAnswerScanner scanner(escapeTaken);
  std::string keys;
  PositionAnswerScanner::Step step = PositionAnswerScanner::Step::kMore;
  while (step == PositionAnswerScanner::Step::kMore) {
    pollfd ready{fd, POLLIN, 0};
    const int count = ::poll(&ready, 1, msLeft(deadline));
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    unsigned char byte = 0;
    const ssize_t got = ::read(fd, &byte, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got != 1) break;
    step = scanner.feed(byte, keys);
  }
  if (step == PositionAnswerScanner::Step::kMore) scanner.end(keys);
  if (keepOthers) typedAhead_.keep(keys);
  if (step != PositionAnswerScanner::Step::kAnswer) return false;
  line = scanner.line();
  column = scanner.column();
  return true;
}

bool CursorQuestion::ask(bool inputIsTerminal, bool inputHeld, int& line, int& column) {
  if (lateAnswerFrom_ >= 0) return false;
  int fd = STDIN_FILENO;
  termios ttyModes{};
  if (inputIsTerminal) {
    if (!inputHeld) return false;  // in the background, or not held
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
  // Keys are waiting: reading up to the answer would take them, so nothing is asked.
  int waiting = 0;
  if (::ioctl(fd, FIONREAD, &waiting) == 0 && waiting > 0) {
    if (fd != STDIN_FILENO) {
      ::tcsetattr(fd, TCSANOW, &ttyModes);
      ::close(fd);
    }
    return false;
  }
  StandardOutput::process().flush();
  writeAll(STDOUT_FILENO, "\x1b[6n", 4);
  const bool answered = readAnswer(fd, kAnswerWaitMs, fd == STDIN_FILENO, false, line, column);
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

bool CursorQuestion::lateAnswerOnInput() const { return lateAnswerFrom_ == STDIN_FILENO; }

bool CursorQuestion::takeLateAnswerBehindEscape() {
  int line = 0;
  int column = 0;
  if (!readAnswer(STDIN_FILENO, kEscapeSequenceWaitMs, true, true, line, column)) {
    return false;
  }
  lateAnswerFrom_ = -1;
  return true;
}

void CursorQuestion::swallowLateAnswer() {
  if (lateAnswerFrom_ < 0) return;
  int line = 0;
  int column = 0;
  // Only what came already: no wait, so a terminal that never answers costs nothing here.
  // The keys among it are kept as typed ahead, on standard input.
  int waiting = 0;
  if (::ioctl(lateAnswerFrom_, FIONREAD, &waiting) == 0 && waiting > 0) {
    readAnswer(lateAnswerFrom_, 0, lateAnswerFrom_ == STDIN_FILENO, false, line, column);
  }
  if (lateAnswerFrom_ != STDIN_FILENO) {
    ::tcsetattr(lateAnswerFrom_, TCSANOW, &lateAnswerModes_);
    ::close(lateAnswerFrom_);
  }
  lateAnswerFrom_ = -1;
}

}  // namespace ravlin
