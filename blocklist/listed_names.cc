#include "blocklist/listed_names.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "blocklist/entry_lines.h"
#include "textio/item_text.h"
#include "textio/text_file.h"

namespace ravlin {
namespace {

// What an entry name written as a line of the list reads back as: the item scan drops its
// NUL and LF bytes (and a CR, which in a line stands behind an LF), and the item text rule
// makes the value of what is left. An ordinary name is read back without a copy; a name
// holding one of the dropped bytes is spelled out anew in `spelled`.
bool changesWhenReadBack(std::string_view name) {
  for (const char c : name) {
    if (c == '\0' || c == '\n' || c == '\r') return true;
  }
  return false;
}

std::string_view nameAsReadBack(std::string_view name, std::string& spelled) {
  if (changesWhenReadBack(name)) {
    spelled.clear();
    for (const char c : name) {
      if (c != '\0' && c != '\n' && c != '\r') spelled.push_back(c);
    }
    name = spelled;
  }
  return viewItemText(name).value;
}

// The bytes of a line of a list that ravlin wrote: an entry name, padded to its full
// length, and CR LF. The old list's length over this is about the number of its names.
constexpr std::size_t kLineOfAName = kEntryNameLength + 2;

}  // namespace

ListedNames::ListedNames(TextFiles& files, std::function<void()> openList, int number,
                         int entriesNumber)
    : files_(files),
      openList_(std::move(openList)),
      number_(number),
      entriesNumber_(entriesNumber) {}

// The first entry line among the bytes that follow the question's line (lines that are no
// entry are passed over), as far as they are at hand; a line that is cut off, or bytes that
// the line rules read otherwise, only make the memory asked for the wrong one.
void ListedNames::expectNextEntry() {
  std::string_view following = files_.unreadBytes(entriesNumber_);
  while (!following.empty() && !isEntryLine(following)) {
    const std::size_t cr = following.find('\r');
    if (cr == std::string_view::npos) return;
    following.remove_prefix(cr + 1);
    if (!following.empty() && following.front() == '\n') following.remove_prefix(1);
  }
  std::string spelled;
  names_.prefetch(nameAsReadBack(entryName(following.substr(0, following.find('\r'))), spelled));
}

bool ListedNames::isListed(std::string_view entryLine) {
  if (entriesNumber_ != 0) expectNextEntry();
  std::string spelled;
  const std::string_view key = nameAsReadBack(entryName(entryLine), spelled);
  if (names_.contains(key)) return true;
  if (readToEnd_) return false;
  if (!opened_) {
    openList_();
    opened_ = true;
    // A list larger than the memory can address is not reserved for; the set grows.
    const std::uint64_t names = files_.sizeWhenOpened(number_) / kLineOfAName;
    names_.reserve(static_cast<std::size_t>(
        std::min<std::uint64_t>(names, std::numeric_limits<std::size_t>::max() / 64)));
  }
  while (!files_.atEnd(number_)) {
    const std::string item = files_.readField(number_);
    if (item.size() <= kEntryNameLength) names_.insert(item);
    if (item == key) return true;
  }
  readToEnd_ = true;
  return false;
}

}  // namespace ravlin
