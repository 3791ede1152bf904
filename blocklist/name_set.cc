#include "blocklist/name_set.h"

#include <cstring>
#include <new>

namespace ravlin {
namespace {

// Eight bytes at a time, each word folded in with a multiply, then a final mix so that
// every byte reaches the bits the table index takes.
std::uint32_t hashOf(std::string_view name) {
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  std::uint64_t hash = name.size() * kMultiplier;
  const auto* bytes = reinterpret_cast<const unsigned char*>(name.data());
  std::size_t left = name.size();
  for (; left >= 8; left -= 8, bytes += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes, 8);
    hash = (hash ^ word) * kMultiplier;
    hash ^= hash >> 29;
  }
  if (left > 0) {
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < left; ++i) word |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
    hash = (hash ^ word) * kMultiplier;
    hash ^= hash >> 29;
  }
  hash ^= hash >> 33;
  hash *= 0xff51afd7ed558ccdull;
  hash ^= hash >> 33;
  return static_cast<std::uint32_t>(hash);
}

std::uint32_t hashBits(std::uint64_t slot) { return static_cast<std::uint32_t>(slot >> 32); }

// The arena holds fewer than 2^32 bytes, so an offset never reaches the empty slot's.
constexpr std::size_t kArenaLimit = 0xFFFFFFFFu;

}  // namespace

std::string_view NameSet::nameAt(std::uint64_t packed) const {
  const std::size_t offset = static_cast<std::uint32_t>(packed);
  const auto* bytes = reinterpret_cast<const unsigned char*>(arena_.data() + offset);
  const std::size_t length = bytes[0] | (static_cast<std::size_t>(bytes[1]) << 8);
  return std::string_view(arena_.data() + offset + 2, length);
}

std::size_t NameSet::findSlot(std::string_view name, std::uint32_t hash) const {
  const std::size_t mask = table_.size() - 1;
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const std::uint64_t packed = table_[slot];
    if (packed == kEmpty || (hashBits(packed) == hash && nameAt(packed) == name)) return slot;
  }
}

bool NameSet::contains(std::string_view name) const {
  if (table_.empty()) return false;
  const std::uint32_t hash = hashOf(name);
  if (table_[findSlot(name, hash)] != kEmpty) return true;
  for (std::size_t i = 0; i < pendingCount_; ++i) {
    if (hashBits(pending_[i]) == hash && nameAt(pending_[i]) == name) return true;
  }
  return false;
}

void NameSet::insert(std::string_view name) {
  // At most three quarters full, pending names counted: probes stay short, and the
  // table stays near eight bytes a name.
  if ((size_ + pendingCount_ + 1) * 4 > table_.size() * 3) grow();
  if (arena_.size() + name.size() + 2 >= kArenaLimit) throw std::bad_alloc();
  const std::uint32_t hash = hashOf(name);
  const std::size_t offset = arena_.size();
  pending_[pendingCount_++] = (static_cast<std::uint64_t>(hash) << 32) | offset;
  arena_.resize(offset + 2 + name.size());
  arena_[offset] = static_cast<char>(name.size() & 0xFF);
  arena_[offset + 1] = static_cast<char>((name.size() >> 8) & 0xFF);
  if (!name.empty()) std::memcpy(arena_.data() + offset + 2, name.data(), name.size());
  __builtin_prefetch(&table_[hash & (table_.size() - 1)], 1);
  if (pendingCount_ == kBatch) placePending();
}

// A pending name that is already in the set keeps its bytes in the arena, unreferenced.
void NameSet::placePending() {
  for (std::size_t i = 0; i < pendingCount_; ++i) {
    const std::uint64_t packed = pending_[i];
    const std::size_t slot = findSlot(nameAt(packed), hashBits(packed));
    if (table_[slot] != kEmpty) continue;
    table_[slot] = packed;
    ++size_;
  }
  pendingCount_ = 0;
}

// Each slot keeps its hash bits, so the names are placed anew without reading them.
// Pending names are placed later, in the new table.
void NameSet::grow() {
  std::vector<std::uint64_t> old = std::move(table_);
  table_.assign(old.empty() ? 1024 : old.size() * 2, kEmpty);
  const std::size_t mask = table_.size() - 1;
  for (std::uint64_t packed : old) {
    if (packed == kEmpty) continue;
    std::size_t slot = hashBits(packed) & mask;
    while (table_[slot] != kEmpty) slot = (slot + 1) & mask;
    table_[slot] = packed;
  }
}

}  // namespace ravlin
