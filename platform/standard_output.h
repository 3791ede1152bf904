#ifndef RAVLIN_PLATFORM_STANDARD_OUTPUT_H_
#define RAVLIN_PLATFORM_STANDARD_OUTPUT_H_

// Standard output (fd 1) of the process through one output buffer, drained with write(2)
// when it fills, on flush(), and, on a terminal, by the output timer: a one-shot SIGALRM
// 50 ms after the first write that found it unarmed, so output waits at most that long
// (also while the program waits in a call of the host). Bytes that do not fit an empty
// buffer are written through. The signal handlers drain it and write the terminal's
// restore bytes, so there is one, at namespace scope. A reader of the output pipe that has
// gone (EPIPE) ends the program as SIGPIPE would.

#include <atomic>
#include <cstddef>
#include <string_view>

#include "platform/output_buffer.h"

namespace ravlin {

class StandardOutput {
 public:
  /// The process's one.
  static StandardOutput& process();

  ~StandardOutput() = default;
  StandardOutput(const StandardOutput&) = delete;
  StandardOutput& operator=(const StandardOutput&) = delete;

  /// The buffer, for a writer that fills it itself (no timer is armed for those bytes).
  OutputBuffer& buffer() { return buffer_; }
  /// Buffers `bytes` (draining first when they do not fit), or writes them through when
  /// they do not fit an empty buffer; `armTimer`: the output timer is armed for them.
  void write(std::string_view bytes, bool armTimer);
  /// Drains the buffer and empties it, the handlers blocked.
  void flush();

  /// The bytes that give the output terminal back (at most 256 are kept).
  void setRestoreBytes(std::string_view bytes);
  /// Whether the terminal's cursor stands past column 1 once the bytes written so far are
  /// shown: an end then writes a line end behind the restore bytes.
  void setCursorPastLineStart(bool past) {
    cursorPastLineStart_.store(past, std::memory_order_relaxed);
  }

  // For the signal handlers; async-signal-safe.
  /// Drains what was committed.
  void drain();
  /// The output timer fired: drains, and the next write arms it again.
  void timerFired();
  /// Drains, then writes the restore bytes; `ending`: then a line end when the cursor
  /// stands past column 1 and there are restore bytes.
  void giveBack(bool ending);

 private:
  static constexpr std::size_t kCapacity = std::size_t{64} * 1024;

  constexpr StandardOutput() = default;
  void armTimer();

  char bytes_[kCapacity] = {};
  OutputBuffer buffer_{bytes_, kCapacity};
  std::atomic<bool> timerArmed_{false};
  char restoreBytes_[256] = {};
  std::atomic<std::size_t> restoreLength_{0};
  std::atomic<bool> cursorPastLineStart_{false};
};

/// write(2) until every byte is out, waiting while the descriptor would block; a failure
/// drops the rest and gives its errno (a handler has no one to tell), else 0. Once a run is
/// ending (a terminating signal, or a write broken off by Ctrl-C), it writes as
/// writeWithin does, a moment at most. Async-signal-safe.
int writeAll(int fd, const char* bytes, std::size_t length);
/// Writes what `fd` takes before the monotonic time `deadlineMs` (milliseconds; the past:
/// what it takes at once), a piece at a time once poll(2) tells of room, so that no call
/// waits past it. Gives the bytes written; `error` is EAGAIN when time ran out with bytes
/// left, the write's errno on a failure, else 0. Async-signal-safe.
std::size_t writeWithin(int fd, const char* bytes, std::size_t length, long deadlineMs, int& error);

}  // namespace ravlin

#endif  // RAVLIN_PLATFORM_STANDARD_OUTPUT_H_
