#include "blocklist/name_set.h"

#include <cstring>
#include <new>

namespace ravlin {
namespace {

std::uint64_t hashOf(std::string_view name) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : name) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash ^ (hash >> 29);
}

}  // namespace

std::string_view NameSet::nameAt(std::uint32_t offset) const {
  const auto* bytes = reinterpret_cast<const unsigned char*>(arena_.data() + offset);
  const std::size_t length = bytes[0] | (static_cast<std::size_t>(bytes[1]) << 8);
  return std::string_view(arena_.data() + offset + 2, length);
}

std::size_t NameSet::findSlot(std::string_view name, std::uint64_t hash) const {
  const std::size_t mask = table_.size() - 1;
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    if (table_[slot] == kEmpty || nameAt(table_[slot]) == name) return slot;
  }
}

bool NameSet::contains(std::string_view name) const {
  if (table_.empty()) return false;
  return table_[findSlot(name, hashOf(name))] != kEmpty;
}

void NameSet::insert(std::string_view name) {
  if ((size_ + 1) * 2 > table_.size()) grow();
  const std::size_t slot = findSlot(name, hashOf(name));
  if (table_[slot] != kEmpty) return;
  if (arena_.size() + name.size() + 2 >= kEmpty) throw std::bad_alloc();
  table_[slot] = static_cast<std::uint32_t>(arena_.size());
  arena_.push_back(static_cast<char>(name.size() & 0xFF));
  arena_.push_back(static_cast<char>((name.size() >> 8) & 0xFF));
  arena_.append(name);
  ++size_;
}

void NameSet::grow() {
  std::vector<std::uint32_t> old = std::move(table_);
  table_.assign(old.empty() ? 1024 : old.size() * 2, kEmpty);
  for (std::uint32_t offset : old) {
    if (offset != kEmpty) table_[findSlot(nameAt(offset), hashOf(nameAt(offset)))] = offset;
  }
}

}  // namespace ravlin
