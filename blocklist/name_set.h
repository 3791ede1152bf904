#ifndef RAVLIN_BLOCKLIST_NAME_SET_H_
#define RAVLIN_BLOCKLIST_NAME_SET_H_

// A compact set of byte strings: every name lies once in one arena of bytes (a two-byte
// length, then the bytes), and an open-addressed table holds the names' arena offsets.
// No node per name, so a list of a million names costs little more than its bytes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ravlin {

class NameSet {
 public:
  /// Adds `name` (shorter than 65536 bytes) unless the set holds it already.
  void insert(std::string_view name);
  bool contains(std::string_view name) const;
  std::size_t size() const { return size_; }

 private:
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;

  std::string_view nameAt(std::uint32_t offset) const;
  std::size_t findSlot(std::string_view name, std::uint64_t hash) const;
  void grow();

  std::string arena_;
  std::vector<std::uint32_t> table_;
  std::size_t size_ = 0;
};

}  // namespace ravlin

#endif  // RAVLIN_BLOCKLIST_NAME_SET_H_
