#ifndef RAVLIN_PLATFORM_OUTPUT_BUFFER_H_
#define RAVLIN_PLATFORM_OUTPUT_BUFFER_H_

// A fixed output buffer with one writer and one drain, shared without a lock; the drain may
// run in a signal handler. The writer reserves room, puts its bytes there and commits them:
// the commit publishes them with a release store, so a drain that sees the new end (an
// acquire load) sees the bytes. Only the writer commits, only the drain marks bytes as
// drained, and clear() runs only while no drain can (the handlers blocked).

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <string_view>

#include "platform/short_copy.h"

namespace ravlin {

class OutputBuffer {
 public:
  /// A buffer over `capacity` bytes at `bytes`, which outlive it.
  constexpr OutputBuffer(char* bytes, std::size_t capacity) : bytes_(bytes), capacity_(capacity) {}
  ~OutputBuffer() = default;
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

  std::size_t capacity() const { return capacity_; }

  /// Room for `size` more bytes, or nullptr when they do not fit. The caller fills it and
  /// commits what it keeps before it reserves again; what it does not commit is no output.
  char* reserve(std::size_t size) {
    const std::size_t end = committed_.load(std::memory_order_relaxed);
    return size <= capacity_ - end ? bytes_ + end : nullptr;
  }
  /// Publishes the first `size` bytes of the room that reserve() gave.
  void commit(std::size_t size) {
    const std::size_t end = committed_.load(std::memory_order_relaxed);
    committed_.store(end + size, std::memory_order_release);
  }
  /// Reserves, copies and commits `bytes`; false, with nothing written, when they do not fit.
  bool append(std::string_view bytes) {
    char* to = reserve(bytes.size());
    if (to == nullptr) return false;
    copyShort(to, bytes.data(), bytes.size());
    commit(bytes.size());
    return true;
  }

  /// The drain side: hands the committed bytes that no drain took yet to `sink` (one call,
  /// none when there are none), which gives how many of them it took, and marks those
  /// drained: the rest waits for the next drain. Async-signal-safe when `sink` is.
  template <typename Sink>
  void drain(Sink&& sink) {
    const std::size_t end = committed_.load(std::memory_order_acquire);
    const std::size_t from = drained_.load(std::memory_order_relaxed);
    if (end <= from) return;
    const std::size_t taken = sink(std::string_view(bytes_ + from, end - from));
    drained_.store(from + std::min(taken, end - from), std::memory_order_relaxed);
  }
  /// The committed bytes that no drain took yet, left where they are.
  std::string_view undrained() const {
    const std::size_t end = committed_.load(std::memory_order_acquire);
    const std::size_t from = drained_.load(std::memory_order_relaxed);
    return {bytes_ + from, end - from};
  }
  /// Empties the buffer, drained or not. Only while no drain can run.
  void clear() {
    committed_.store(0, std::memory_order_relaxed);
    drained_.store(0, std::memory_order_relaxed);
  }

 private:
  char* const bytes_;
  const std::size_t capacity_;
  std::atomic<std::size_t> committed_{0};  // moved by the writer only
  std::atomic<std::size_t> drained_{0};    // moved by the drain only
};

}  // namespace ravlin

#endif  // RAVLIN_PLATFORM_OUTPUT_BUFFER_H_
