#ifndef RAVLIN_BLOCKLIST_NAME_SET_H_
#define RAVLIN_BLOCKLIST_NAME_SET_H_

// A compact set of short names: every name of 1 to 12 bytes, none of them NUL (what the
// items of an old list that can be looked up are). The names lie in an open-addressed
// table itself, each padded with NULs to 12 bytes, so a question costs one visit to the
// table and a list of a million names little more than twelve bytes a name. Growing the
// table never reads anything but the table.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace ravlin {

class NameSet {
 public:
  static constexpr std::size_t kLongestName = 12;
  /// A name padded with NULs, as the table holds it; all NULs is an empty slot.
  using Slot = std::array<char, kLongestName>;

  /// Adds `name` (1 to kLongestName bytes, none NUL) unless the set holds it already. The
  /// name's place in the table may be taken only some inserts later, when a batch of
  /// names is placed at once, or at the next question.
  void insert(std::string_view name);
  /// Places the names inserted since the last batch first, so that a run of questions
  /// looks at the table alone.
  bool contains(std::string_view name);

 private:
  // Names inserted but not yet placed. Each one's slot is asked of the memory when it is
  // inserted, so that by the time the batch is placed the slots are at hand: a large set
  // is built at the pace of its reading, not of one memory round trip per name.
  static constexpr std::size_t kBatch = 32;
  struct Pending {
    Slot name;
    std::uint64_t hash;
  };

  std::size_t findSlot(const Slot& name, std::uint64_t hash) const;
  void placePending();
  void grow();

  std::vector<Slot> table_;
  std::size_t size_ = 0;  // names placed in the table
  std::array<Pending, kBatch> pending_{};
  std::size_t pendingCount_ = 0;
};

}  // namespace ravlin

#endif  // RAVLIN_BLOCKLIST_NAME_SET_H_
