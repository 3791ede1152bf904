#include "platform/standard_output.h"

#include <poll.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/console_signals.h"

namespace ravlin {
namespace {

constexpr int kOutputDelayMs = 50;

}  // namespace

StandardOutput& StandardOutput::process() {
  static constinit StandardOutput output;
  return output;
}

int writeAll(int fd, const char* bytes, std::size_t length) {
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

void StandardOutput::write(std::string_view bytes, bool armTimer) {
  if (bytes.empty()) return;
  if (!buffer_.append(bytes)) {
    flush();
    if (bytes.size() >= kCapacity) {
      // Write-through: the handlers wait, so that no drain comes between.
      const OutputHandlersBlocked blocked;
      if (writeAll(STDOUT_FILENO, bytes.data(), bytes.size()) == EPIPE) endOnBrokenPipe();
      return;
    }
    buffer_.append(bytes);
  }
  if (armTimer && !timerArmed_.load(std::memory_order_relaxed)) this->armTimer();
}

void StandardOutput::flush() {
  const OutputHandlersBlocked blocked;
  drain();
  buffer_.clear();
}

void StandardOutput::armTimer() {
  if (timerArmed_.exchange(true)) return;
  itimerval timer{};
  timer.it_value.tv_usec = kOutputDelayMs * 1000;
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
  });
}

void StandardOutput::timerFired() {
  timerArmed_.store(false);
  drain();
}

void StandardOutput::giveBack(bool ending) {
  drain();
  const std::size_t length = restoreLength_.load();
  writeAll(STDOUT_FILENO, restoreBytes_, length);
  if (ending && length > 0 && cursorPastLineStart_.load(std::memory_order_relaxed)) {
    writeAll(STDOUT_FILENO, "\r\n", 2);
  }
}

}  // namespace ravlin
