#ifndef RAVLIN_BLOCKLIST_NAME_SET_H_
#define RAVLIN_BLOCKLIST_NAME_SET_H_

// A compact set of short names: every name of 1 to 12 bytes, none of them NUL (what the
// items of an old list that can be looked up are). The names lie in an open-addressed
// table itself, each padded with NULs to 12 bytes, so a question costs one visit to the
// table, and the set holds nothing else: a table sized once for the names it will get
// (reserve) is all its memory. The table is filled to at most nine tenths, any size, the
// slot a name goes to first taken from its hash by a multiply.

#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string_view>

#include "platform/large_memory.h"

namespace ravlin {

class NameSet {
 public:
  static constexpr std::size_t kLongestName = 12;
  /// A name padded with NULs, as the table holds it; all NULs is an empty slot.
  using Slot = std::array<char, kLongestName>;

  /// Sizes the table for `names` names at about 0.85 of its slots, so that inserting
  /// that many never grows it (a grown table and its successor are both alive while the
  /// names move). A set that gets more names grows as it needs.
  void reserve(std::size_t names);
  /// Adds `name` (1 to kLongestName bytes, none NUL) unless the set holds it already. The
  /// name's place in the table may be taken only some inserts later, when a batch of
  /// names is placed at once, or at the next question.
  void insert(std::string_view name);
  /// Places the names inserted since the last batch first, so that a run of questions
  /// looks at the table alone.
  bool contains(std::string_view name);
  /// Prefetches the table slot that a question about `name` visits first, so that the
  /// question, asked a little later, does not wait on main memory.
  void prefetch(std::string_view name) const;

 private:
  // Names inserted but not yet placed. Each one's slot is asked of the memory when it is
  // inserted, so that by the time the batch is placed the slots are at hand: a large set
  // is built at the pace of its reading, not of one memory round trip per name.
  static constexpr std::size_t kBatch = 32;
  struct Pending {
    Slot name;
    std::uint64_t hash;
  };

  // The high word of hash x slots: the hash's place in [0, slots_).
  std::size_t home(std::uint64_t hash) const {
#ifdef __SIZEOF_INT128__
    __extension__ using Wide = unsigned __int128;
    return static_cast<std::size_t>((static_cast<Wide>(hash) * slots_) >> 64);
#else
    // Without 128-bit products (a 32-bit size_t): the hash's high half times the slots.
    return static_cast<std::size_t>(((hash >> 32) * std::uint64_t{slots_}) >> 32);
#endif
  }
  std::size_t findSlot(const Slot& name, std::uint64_t hash) const;
  void placePending();
  void resize(std::size_t slots);
  bool resize(std::size_t slots, const std::nothrow_t&);

  // The host's fresh pages are the empty slots, cleared when first touched, and given back
  // to the host when the set goes.
  LargeMemory memory_;
  Slot* table_ = nullptr;
  std::size_t slots_ = 0;
  std::size_t size_ = 0;  // names placed in the table
  std::array<Pending, kBatch> pending_{};
  std::size_t pendingCount_ = 0;
};

}  // namespace ravlin

#endif  // RAVLIN_BLOCKLIST_NAME_SET_H_
