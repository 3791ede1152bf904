#include "platform/standard_output.h"

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/console_signals.h"
#include "platform/interrupt_flag.h"

namespace ravlin {
namespace {

constexpr int kOutputDelayMs = 50;
// How long an end may wait for a reader of the output that does not read: a pipe to a
// process that is busy, or a terminal stopped by Ctrl-S.
constexpr long kEndingWriteMs = 200;
// What a pipe or a terminal takes without waiting once poll(2) tells that it has room: a
// pipe then has a free page.
constexpr std::size_t kPiece = 4096;

long nowMs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Set once a write was given up for an interrupt: every later write of the run is bounded
// in time too, so that the break's end is not held by the same reader.
std::atomic<bool> writesBounded{false};

}  // namespace

StandardOutput& StandardOutput::process() {
  static constinit StandardOutput output;
  return output;
}

int writeAll(int fd, const char* bytes, std::size_t length) {
  int error = 0;
  if (writesBounded.load(std::memory_order_relaxed)) {
    writeWithin(fd, bytes, length, nowMs() + kEndingWriteMs, error);
    return error;
  }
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
      return written < 0 ? errno : EIO;
    }
  }
  return 0;
}

std::size_t writeWithin(int fd, const char* bytes, std::size_t length, long deadlineMs,
                        int& error) {
  error = 0;
  std::size_t done = 0;
  while (done < length) {
    pollfd ready{fd, POLLOUT, 0};
    const long left = std::max(deadlineMs - nowMs(), 0L);
    const int count = ::poll(&ready, 1, static_cast<int>(left));
    if (count < 0 && errno == EINTR) continue;
    if (count == 0) {
      error = EAGAIN;
      return done;
    }
    if (count < 0) {
      error = errno;
      return done;
    }
    // POLLERR or POLLHUP: the write tells why.
    const ssize_t written = ::write(fd, bytes + done, std::min(length - done, kPiece));
    if (written > 0) {
      done += static_cast<std::size_t>(written);
    } else if (written < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
      error = errno;
      return done;
    }
  }
  return done;
}

namespace {

// The program's own write of output, made with the output handlers blocked so that none
// of them finds a write half done. A descriptor that may stall (a pipe, a terminal: not a
// file) is written a piece at a time, each once ppoll(2) tells of room, and ppoll waits
// with the signal mask of before: a signal that ends the run (SIGTERM, SIGHUP) comes in
// while the reader does not read, and Ctrl-C ends the wait, after which every write of the
// run waits a moment at most.
int writeAsTheProgram(const char* bytes, std::size_t length, const sigset_t& waitMask) {
  static std::atomic<int> mayStall{-1};
  if (mayStall.load(std::memory_order_relaxed) < 0) {
    struct stat info {};
    mayStall.store(::fstat(STDOUT_FILENO, &info) == 0 && S_ISREG(info.st_mode) ? 0 : 1,
                   std::memory_order_relaxed);
  }
  if (mayStall.load(std::memory_order_relaxed) == 0) {
    return writeAll(STDOUT_FILENO, bytes, length);
  }
  std::size_t done = 0;
  while (done < length) {
    if (interruptIsPending()) writesBounded.store(true, std::memory_order_relaxed);
    if (writesBounded.load(std::memory_order_relaxed)) {
      int error = 0;
      writeWithin(STDOUT_FILENO, bytes + done, length - done, nowMs() + kEndingWriteMs, error);
      return error;
    }
    pollfd ready{STDOUT_FILENO, POLLOUT, 0};
    const int count = ::ppoll(&ready, 1, nullptr, &waitMask);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return errno;
    const ssize_t written = ::write(STDOUT_FILENO, bytes + done, std::min(length - done, kPiece));
    if (written > 0) {
      done += static_cast<std::size_t>(written);
    } else if (written < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
      return errno;
    }
  }
  return 0;
}

}  // namespace

void StandardOutput::write(std::string_view bytes, bool armTimer) {
  if (bytes.empty()) return;
  if (!buffer_.append(bytes)) {
    flush();
    if (bytes.size() >= kCapacity) {
      // Write-through: the handlers wait, so that no drain comes between.
      const OutputHandlersBlocked blocked;
      if (writeAsTheProgram(bytes.data(), bytes.size(), blocked.previous()) == EPIPE) {
        endOnBrokenPipe();
      }
      return;
    }
    buffer_.append(bytes);
  }
  if (armTimer && !timerArmed_.load(std::memory_order_relaxed)) this->armTimer();
}

void StandardOutput::flush() {
  const OutputHandlersBlocked blocked;
  buffer_.drain([&blocked](std::string_view bytes) {
    if (writeAsTheProgram(bytes.data(), bytes.size(), blocked.previous()) == EPIPE) {
      endOnBrokenPipe();
    }
    return bytes.size();
  });
  buffer_.clear();
}

void StandardOutput::armTimer() {
  if (timerArmed_.exchange(true)) return;
  itimerval timer{};
  timer.it_value.tv_usec = static_cast<suseconds_t>(kOutputDelayMs) * 1000;
  ::setitimer(ITIMER_REAL, &timer, nullptr);
}

void StandardOutput::setRestoreBytes(std::string_view bytes) {
  const OutputHandlersBlocked blocked;
  const std::size_t length = std::min(bytes.size(), sizeof restoreBytes_);
  if (length > 0) std::memcpy(restoreBytes_, bytes.data(), length);
  restoreLength_.store(length);
}

void StandardOutput::drain() {
  buffer_.drain([](std::string_view bytes) {
    if (writeAll(STDOUT_FILENO, bytes.data(), bytes.size()) == EPIPE) endOnBrokenPipe();
    return bytes.size();
  });
}

void StandardOutput::timerFired() {
  timerArmed_.store(false);
  // What the terminal takes now; the rest waits for the next write or flush, so that a
  // terminal stopped by Ctrl-S never holds the handler (and the signals it holds off).
  buffer_.drain([](std::string_view bytes) {
    int error = 0;
    const std::size_t taken =
        writeWithin(STDOUT_FILENO, bytes.data(), bytes.size(), nowMs(), error);
    if (error == EPIPE) endOnBrokenPipe();
    return taken;
  });
  if (!buffer_.undrained().empty()) armTimer();
}

void StandardOutput::giveBack(bool ending) {
  // An end waits a moment at most for a reader that does not read.
  if (ending) writesBounded.store(true, std::memory_order_relaxed);
  drain();
  const std::size_t length = restoreLength_.load();
  writeAll(STDOUT_FILENO, restoreBytes_, length);
  if (ending && length > 0 && cursorPastLineStart_.load(std::memory_order_relaxed)) {
    writeAll(STDOUT_FILENO, "\r\n", 2);
  }
}

}  // namespace ravlin
