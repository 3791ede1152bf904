#ifndef RAVLIN_PLATFORM_LARGE_MEMORY_H_
#define RAVLIN_PLATFORM_LARGE_MEMORY_H_

// Memory for a large table that is visited at random. From 2 MiB on it is asked for in
// the system's huge pages where there are any, so that a visit does not also miss the
// processor's cache of page addresses: an update's name table of a million names is
// 24 MiB. The advice may go unheeded; the memory is the same either way.

#include <cstddef>

namespace ravlin {

/// `bytes` of memory, or std::bad_alloc.
void* allocateLarge(std::size_t bytes);
void freeLarge(void* memory);

/// The allocator of a container that holds such a table.
template <typename T>
struct LargeAllocator {
  using value_type = T;
  LargeAllocator() = default;
  template <typename U>
  LargeAllocator(const LargeAllocator<U>&) {}
  T* allocate(std::size_t n) { return static_cast<T*>(allocateLarge(n * sizeof(T))); }
  void deallocate(T* memory, std::size_t) { freeLarge(memory); }
  template <typename U>
  bool operator==(const LargeAllocator<U>&) const {
    return true;
  }
};

}  // namespace ravlin

#endif  // RAVLIN_PLATFORM_LARGE_MEMORY_H_
