#ifndef RAVLIN_PLATFORM_LARGE_MEMORY_H_
#define RAVLIN_PLATFORM_LARGE_MEMORY_H_

// Zeroed memory for a large table that is visited at random. From kHugeFrom bytes on it is
// mapped afresh, on huge-page boundaries, and the system is asked to back it with huge
// pages, so that a visit does not also miss the processor's cache of page addresses: an
// update's name table for ten million entries is 170 MiB. The advice may go unheeded; the
// memory is the same either way. Fresh pages are cleared by the system when first touched.

#include <cstddef>

namespace ravlin {

class LargeMemory {
 public:
  /// From here on the memory is asked for in huge pages.
  static constexpr std::size_t kHugeFrom = std::size_t{64} << 20;

  LargeMemory() = default;
  /// `bytes` zeroed bytes; empty (data() null) when the system cannot give them.
  explicit LargeMemory(std::size_t bytes);
  ~LargeMemory();
  LargeMemory(LargeMemory&& other) noexcept;
  LargeMemory& operator=(LargeMemory&& other) noexcept;
  LargeMemory(const LargeMemory&) = delete;
  LargeMemory& operator=(const LargeMemory&) = delete;

  void* data() const { return data_; }

 private:
  void release();

  void* data_ = nullptr;
  std::size_t mapped_ = 0;  // the bytes mapped, 0 for memory from calloc
};

}  // namespace ravlin

#endif  // RAVLIN_PLATFORM_LARGE_MEMORY_H_
