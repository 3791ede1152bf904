#ifndef RAVLIN_BLOCKLIST_NAME_SET_H_
#define RAVLIN_BLOCKLIST_NAME_SET_H_

// A compact set of byte strings: every name lies once in one arena of bytes (a two-byte
// length, then the bytes), and an open-addressed table holds, for each name, its arena
// offset and 32 bits of its hash. No node per name, so a list of a million names costs
// little more than its bytes and eight bytes of table; a probe looks at the arena only
// when the hash bits agree, and growing the table never reads the arena.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ravlin {

class NameSet {
 public:
  /// Adds `name` (shorter than 65536 bytes) unless the set holds it already. The name's
  /// slot in the table may be taken only some inserts later, when a batch of names is
  /// placed at once; contains() sees it at once all the same.
  void insert(std::string_view name);
  bool contains(std::string_view name) const;

 private:
  // A slot: the hash bits above, the arena offset below; an empty slot is all ones.
  static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};
  // Names inserted but not yet placed. Each one's slot is asked of the memory when it is
  // inserted, so that by the time the batch is placed the slots are at hand: a large set
  // is built at the pace of its reading, not of one memory round trip per name.
  static constexpr std::size_t kBatch = 32;

  std::string_view nameAt(std::uint64_t packed) const;
  std::size_t findSlot(std::string_view name, std::uint32_t hash) const;
  void placePending();
  void grow();

  std::string arena_;
  std::vector<std::uint64_t> table_;
  std::size_t size_ = 0;  // names placed in the table
  std::array<std::uint64_t, kBatch> pending_{};
  std::size_t pendingCount_ = 0;
};

}  // namespace ravlin

#endif  // RAVLIN_BLOCKLIST_NAME_SET_H_
