#ifndef RAVLIN_BLOCKLIST_NAME_SET_H_
#define RAVLIN_BLOCKLIST_NAME_SET_H_

// A compact set of short names: every name of 1 to 12 bytes, none of them NUL (what the
// items of an old list that can be looked up are). The names lie in an open-addressed
// table itself, each padded with NULs to 12 bytes, so a question costs one visit to the
// table. Growing the table never reads anything but the table.
//
// The names are also kept in the order they were inserted, and a question looks first at
// the few that follow the name the last question found: questions asked in about that
// order (an update asks about a board's entries in the order a list that ravlin wrote
// holds them) read memory in a row instead of visiting the table at random. Every 32nd
// name's place in that order is kept too, so that the place is found again after a
// question the order did not foresee. Questions in no order look at the table alone: once
// the order has been found and left again many times in a row, the set stops looking for it
// (an old list in another order than the board would pay for every look and gain nothing).

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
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
  /// True while the questions follow the order of insertion: the next one is answered
  /// from memory read in a row.
  bool questionsInStep() const { return inStep_; }
  /// Prefetches the table slot (and sample slot) that a question about `name` visits
  /// first, so that the question, asked a little later, does not wait on main memory.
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

  // The order of insertion, in chunks that never move.
  static constexpr std::size_t kChunkNames = std::size_t{1} << 16;
  // How many names behind the last one found a question looks at.
  static constexpr std::size_t kNamesAhead = 8;
  static constexpr std::size_t kSampleEvery = 32;
  static constexpr std::size_t kMissesBeforeNoOrder = 16;
  struct Sample {
    Slot name;
    std::uint32_t place;  // in the order of insertion, plus one; 0 for an empty sample
  };

  std::size_t findSlot(const Slot& name, std::uint64_t hash) const;
  void placePending();
  void grow();
  const Slot& inOrder(std::size_t place) const {
    return order_[place / kChunkNames][place % kChunkNames];
  }
  void keepInOrder(const Slot& name, std::uint64_t hash);
  void addSample(const Sample& sample, std::uint64_t hash);
  // The place of a sampled name in the order of insertion, plus one; 0 when not sampled.
  std::size_t sampledPlace(const Slot& name, std::uint64_t hash) const;

  std::vector<Slot> table_;
  std::size_t size_ = 0;  // names placed in the table
  std::array<Pending, kBatch> pending_{};
  std::size_t pendingCount_ = 0;
  std::vector<std::unique_ptr<Slot[]>> order_;
  std::size_t inserted_ = 0;     // names in order_
  std::size_t next_ = 0;         // where the next question looks first
  bool inStep_ = true;           // whether the questions have been following the order
  std::size_t missesInStep_ = 0;  // questions in a row that left the order when in step
  std::vector<Sample> samples_;  // open-addressed by the names' hashes
  std::size_t sampleCount_ = 0;
};

}  // namespace ravlin

#endif  // RAVLIN_BLOCKLIST_NAME_SET_H_
