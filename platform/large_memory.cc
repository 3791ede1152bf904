/*
 * Takes a small block from calloc and a large one from mmap, both zeroed. The size mapped is kept
 * beside the pointer and tells release() which way to give the block back. A move empties its
 * source, so each block is released once.
 */
#include "platform/large_memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <utility>

namespace ravlin {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

LargeMemory::LargeMemory(std::size_t bytes) {
  if (bytes < kHugeFrom) {
    // Zero bytes still ask for one, since a null data() means failure.
    data_ = std::calloc(bytes == 0 ? 1 : bytes, 1);
    return;
  }
  // Whole huge pages on their boundaries: a mapping a huge page longer, cut to them.
  const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* mapped = ::mmap(nullptr, rounded + kHugePage, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return;
  char* const start = static_cast<char*>(mapped);
  const auto address = reinterpret_cast<std::uintptr_t>(start);
  // The outer % keeps a start already on a boundary from moving: 0.5 MiB past one skips 1.5 MiB
  // and leaves 0.5 MiB to cut behind, while 0 past skips nothing and leaves 2 MiB.
  char* const aligned = start + (kHugePage - address % kHugePage) % kHugePage;
  if (aligned > start) ::munmap(start, static_cast<std::size_t>(aligned - start));
  char* const end = aligned + rounded;
  const std::size_t after = static_cast<std::size_t>(start + rounded + kHugePage - end);
  if (after > 0) ::munmap(end, after);
#ifdef MADV_HUGEPAGE
  ::madvise(aligned, rounded, MADV_HUGEPAGE);
#endif
  data_ = aligned;
  mapped_ = rounded;
}

LargeMemory::~LargeMemory() { release(); }

LargeMemory::LargeMemory(LargeMemory&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), mapped_(std::exchange(other.mapped_, 0)) {}

LargeMemory& LargeMemory::operator=(LargeMemory&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    mapped_ = std::exchange(other.mapped_, 0);
  }
  return *this;
}

void LargeMemory::release() {
  if (mapped_ != 0) {
    ::munmap(data_, mapped_);
  } else {
    // Also reached when empty, where free(nullptr) does nothing.
    std::free(data_);
  }
  data_ = nullptr;
  mapped_ = 0;
}

}  // namespace ravlin
