#include "textio/text_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace ravlin {
namespace {

// Every way of locating a block's CRs marks exactly the bytes that are CRs: words of none,
// of all, and of CRs scattered among the bytes that lie next to CR in value.
TEST(LocateCrsTest, EveryWayMarksExactlyTheCrs) {
  using Locate = void (*)(const char*, std::size_t, std::uint64_t*);
  std::vector<std::pair<const char*, Locate>> ways = {
      {"chosen", locateCrs}, {"bytewise", locateCrsBytewise}, {"wordwise", locateCrsWordwise}};
#if defined(__x86_64__) || defined(__i386__)
  if (__builtin_cpu_supports("sse2")) ways.emplace_back("SSE2", locateCrsSse2);
  if (__builtin_cpu_supports("avx2")) ways.emplace_back("AVX2", locateCrsAvx2);
#endif
  std::mt19937 random(7);
  std::string bytes(std::size_t{64} * 64, '\r');  // word 0: every byte a CR
  std::fill_n(bytes.begin() + 64, 64, 'x');       // word 1: none
  for (std::size_t i = 128; i < bytes.size(); ++i) {
    static constexpr char kNear[] = {'\r', '\x0C', '\x0E', '\x8D', '\n', 'a'};
    bytes[i] = kNear[std::uniform_int_distribution<int>(0, 5)(random)];
  }
  std::vector<std::uint64_t> expected(64);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r') expected[i / 64] |= std::uint64_t{1} << (i % 64);
  }
  for (const auto& [name, locate] : ways) {
    SCOPED_TRACE(name);
    std::vector<std::uint64_t> bits(65, 0x5A5A);
    locate(bytes.data() + 64, 63, bits.data());  // from a place that is no multiple of 64
    EXPECT_TRUE(std::equal(bits.begin(), bits.begin() + 63, expected.begin() + 1));
    EXPECT_EQ(0x5A5Au, bits[63]) << "only the words asked for";
    locate(bytes.data(), 64, bits.data());
    EXPECT_TRUE(std::equal(bits.begin(), bits.begin() + 64, expected.begin()));
  }
}

}  // namespace
}  // namespace ravlin
