#include "platform/large_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>

namespace ravlin {
namespace {

// Small, just under and from 64 MiB on (where the memory is mapped in huge pages): zeroed
// at every place looked at, writable to its last byte, and held by one owner at a time.
TEST(LargeMemoryTest, IsZeroedWritableAndMovedWhateverItsSize) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  for (const std::size_t bytes :
       {std::size_t{1}, std::size_t{4096}, 64 * kMiB - 1, 64 * kMiB, 64 * kMiB + 12345}) {
    LargeMemory memory(bytes);
    ASSERT_NE(nullptr, memory.data()) << bytes;
    auto* const bytesAt = static_cast<unsigned char*>(memory.data());
    for (const std::size_t at : {std::size_t{0}, bytes / 2, bytes - 1}) {
      EXPECT_EQ(0, bytesAt[at]) << bytes << " at " << at;
    }
    bytesAt[0] = 0xA5;
    bytesAt[bytes - 1] = 0xA5;
    if (bytes >= 64 * kMiB) {
      EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(memory.data()) % (2 * kMiB))
          << "on a huge page's boundary";
    }
    LargeMemory moved(std::move(memory));
    EXPECT_EQ(nullptr, memory.data());  // NOLINT(bugprone-use-after-move): what is tested
    ASSERT_EQ(bytesAt, moved.data());
    EXPECT_EQ(0xA5, bytesAt[bytes - 1]);
    LargeMemory assigned;
    assigned = std::move(moved);
    EXPECT_EQ(nullptr, moved.data());  // NOLINT(bugprone-use-after-move): what is tested
    EXPECT_EQ(0xA5, static_cast<unsigned char*>(assigned.data())[0]);
  }
}

}  // namespace
}  // namespace ravlin
