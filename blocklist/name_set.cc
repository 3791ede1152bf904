#include "blocklist/name_set.h"

#include <algorithm>
#include <cstring>

namespace ravlin {
namespace {

constexpr NameSet::Slot kEmptySlot{};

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
// reaches the bits the table index takes.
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

// Where a probe for `hash` begins in a table of `size` slots, a power of two: the hash's low
// bits, which fit a 32-bit size_t too.
std::size_t firstPlace(std::uint64_t hash, std::size_t size) {
  return static_cast<std::size_t>(hash & (size - 1));
}

}  // namespace

std::size_t NameSet::findSlot(const Slot& name, std::uint64_t hash) const {
  const std::size_t mask = table_.size() - 1;
  for (std::size_t slot = firstPlace(hash, table_.size());; slot = (slot + 1) & mask) {
    if (same(table_[slot], name) || isEmpty(table_[slot])) return slot;
  }
}

bool NameSet::contains(std::string_view name) {
  Slot slot;
  if (table_.empty() || name.empty() || !slotOf(name, slot)) return false;
  if (inStep_) {
    const std::size_t end = std::min(inserted_, next_ + kNamesAhead);
    for (std::size_t place = next_; place < end; ++place) {
      if (same(inOrder(place), slot)) {
        next_ = place + 1;
        missesInStep_ = 0;
        return true;
      }
    }
  }
  if (pendingCount_ > 0) placePending();
  const std::uint64_t hash = hashOf(slot);
  if (isEmpty(table_[findSlot(slot, hash)])) return false;
  // A name held but not where the order foresaw: the questions are out of step with it
  // until a sampled name tells its place again, or for good once the order has been
  // found and lost again too often in a row.
  if (inStep_) ++missesInStep_;
  if (missesInStep_ >= kMissesBeforeNoOrder) {
    inStep_ = false;
    return true;
  }
  const std::size_t place = sampledPlace(slot, hash);
  inStep_ = place != 0;
  if (inStep_) next_ = place;
  return true;
}

void NameSet::prefetch(std::string_view name) const {
  Slot slot;
  if (table_.empty() || name.empty() || !slotOf(name, slot)) return;
  const std::uint64_t hash = hashOf(slot);
  __builtin_prefetch(&table_[firstPlace(hash, table_.size())]);
  if (!samples_.empty()) __builtin_prefetch(&samples_[firstPlace(hash, samples_.size())]);
}

void NameSet::keepInOrder(const Slot& name, std::uint64_t hash) {
  if (inserted_ % kChunkNames == 0) order_.push_back(std::make_unique<Slot[]>(kChunkNames));
  order_[inserted_ / kChunkNames][inserted_ % kChunkNames] = name;
  if (inserted_ % kSampleEvery == 0 && inserted_ < 0xFFFFFFFFu) {
    addSample(Sample{name, static_cast<std::uint32_t>(inserted_ + 1)}, hash);
  }
  ++inserted_;
}

void NameSet::addSample(const Sample& sample, std::uint64_t hash) {
  if ((sampleCount_ + 1) * 4 > samples_.size() * 3) {
    std::vector<Sample> old = std::move(samples_);
    samples_.assign(old.empty() ? 1024 : old.size() * 2, Sample{});
    sampleCount_ = 0;
    for (const Sample& kept : old) {
      if (kept.place != 0) addSample(kept, hashOf(kept.name));
    }
  }
  std::size_t at = firstPlace(hash, samples_.size());
  while (samples_[at].place != 0) at = (at + 1) & (samples_.size() - 1);
  samples_[at] = sample;
  ++sampleCount_;
}

std::size_t NameSet::sampledPlace(const Slot& name, std::uint64_t hash) const {
  if (samples_.empty()) return 0;
  for (std::size_t at = firstPlace(hash, samples_.size());; at = (at + 1) & (samples_.size() - 1)) {
    if (samples_[at].place == 0) return 0;
    if (same(samples_[at].name, name)) return samples_[at].place;
  }
}

void NameSet::insert(std::string_view name) {
  Slot slot;
  if (name.empty() || !slotOf(name, slot)) return;
  // At most three quarters full, pending names counted: probes stay short.
  if ((size_ + pendingCount_ + 1) * 4 > table_.size() * 3) grow();
  const std::uint64_t hash = hashOf(slot);
  keepInOrder(slot, hash);
  pending_[pendingCount_++] = Pending{slot, hash};
  __builtin_prefetch(&table_[firstPlace(hash, table_.size())], 1);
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

// Pending names are placed later, in the new table.
void NameSet::grow() {
  const auto old = std::move(table_);
  table_.assign(old.empty() ? 1024 : old.size() * 2, kEmptySlot);
  const std::size_t mask = table_.size() - 1;
  for (const Slot& name : old) {
    if (isEmpty(name)) continue;
    std::size_t slot = firstPlace(hashOf(name), table_.size());
    while (!isEmpty(table_[slot])) slot = (slot + 1) & mask;
    table_[slot] = name;
  }
}

}  // namespace ravlin
