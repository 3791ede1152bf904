#include "blocklist/name_set.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace ravlin {
namespace {

constexpr NameSet::Slot kEmptySlot{};
constexpr std::size_t kFewestSlots = 1024;

// The name as a slot: its bytes, then NULs. A name longer than a slot is in no slot.
bool slotOf(std::string_view name, NameSet::Slot& slot) {
  if (name.size() > slot.size()) return false;
  slot = kEmptySlot;
  std::memcpy(slot.data(), name.data(), name.size());
  return true;
}

// A slot's twelve bytes as two words.
struct Words {
  std::uint64_t low;
  std::uint32_t high;
};

Words wordsOf(const NameSet::Slot& slot) {
  Words words;
  std::memcpy(&words.low, slot.data(), sizeof words.low);
  std::memcpy(&words.high, slot.data() + sizeof words.low, sizeof words.high);
  return words;
}

// Two loads a side, not a call of memcmp: the table's side is the one visit of memory.
bool same(const NameSet::Slot& a, const NameSet::Slot& b) {
  const Words x = wordsOf(a);
  const Words y = wordsOf(b);
  return ((x.low ^ y.low) | (x.high ^ y.high)) == 0;
}

bool isEmpty(const NameSet::Slot& slot) {
  const Words words = wordsOf(slot);
  return (words.low | words.high) == 0;
}

// The two words, each folded in with a multiply, then a final mix so that every byte
// reaches the high bits the table's multiply takes.
std::uint64_t hashOf(const NameSet::Slot& slot) {
  const auto [low, high] = wordsOf(slot);
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  std::uint64_t hash = (low ^ kMultiplier) * kMultiplier;
  hash = (hash ^ (hash >> 29) ^ high) * kMultiplier;
  hash ^= hash >> 33;
  hash *= 0xff51afd7ed558ccdull;
  hash ^= hash >> 33;
  return hash;
}

// Slots for `names` names at about 0.85 of the table.
std::size_t slotsFor(std::size_t names) { return std::max(kFewestSlots, names + names / 6 + 64); }

}  // namespace

std::size_t NameSet::findSlot(const Slot& name, std::uint64_t hash) const {
  for (std::size_t slot = home(hash);; slot = slot + 1 == slots_ ? 0 : slot + 1) {
    if (same(table_[slot], name) || isEmpty(table_[slot])) return slot;
  }
}

// A size the host cannot give at once (a list of long lines whose length promises more
// names than it holds) is not taken: the table then grows as the names come.
void NameSet::reserve(std::size_t names) {
  const std::size_t slots = slotsFor(names);
  if (slots > slots_) resize(slots, std::nothrow);
}

bool NameSet::contains(std::string_view name) {
  Slot slot;
  if (slots_ == 0 || name.empty() || !slotOf(name, slot)) return false;
  if (pendingCount_ > 0) placePending();
  return !isEmpty(table_[findSlot(slot, hashOf(slot))]);
}

void NameSet::prefetch(std::string_view name) const {
  Slot slot;
  if (slots_ == 0 || name.empty() || !slotOf(name, slot)) return;
  __builtin_prefetch(&table_[home(hashOf(slot))]);
}

void NameSet::insert(std::string_view name) {
  Slot slot;
  if (name.empty() || !slotOf(name, slot)) return;
  // At most nine tenths full, pending names counted: an empty slot always ends a probe,
  // and probes stay short.
  if ((size_ + pendingCount_ + 1) * 10 > slots_ * 9) resize(slotsFor(slots_ + slots_ / 2));
  const std::uint64_t hash = hashOf(slot);
  pending_[pendingCount_++] = Pending{slot, hash};
  __builtin_prefetch(&table_[home(hash)], 1);
  if (pendingCount_ == kBatch) placePending();
}

void NameSet::placePending() {
  for (std::size_t i = 0; i < pendingCount_; ++i) {
    const std::size_t slot = findSlot(pending_[i].name, pending_[i].hash);
    if (!isEmpty(table_[slot])) continue;  // in the set already
    table_[slot] = pending_[i].name;
    ++size_;
  }
  pendingCount_ = 0;
}

void NameSet::resize(std::size_t slots) {
  if (!resize(slots, std::nothrow)) throw std::bad_alloc();
}

// Pending names are placed later, in the new table.
bool NameSet::resize(std::size_t slots, const std::nothrow_t&) {
  LargeMemory memory(slots * sizeof(Slot));
  if (memory.data() == nullptr) return false;
  std::swap(memory, memory_);
  const Slot* const old = table_;
  table_ = static_cast<Slot*>(memory_.data());
  const std::size_t oldSlots = slots_;
  slots_ = slots;
  for (std::size_t i = 0; i < oldSlots; ++i) {
    if (isEmpty(old[i])) continue;
    std::size_t slot = home(hashOf(old[i]));
    while (!isEmpty(table_[slot])) slot = slot + 1 == slots_ ? 0 : slot + 1;
    table_[slot] = old[i];
  }
  return true;
}

}  // namespace ravlin
