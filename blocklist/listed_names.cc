#include "blocklist/listed_names.h"

#include "blocklist/entry_lines.h"
#include "textio/text_file.h"

namespace ravlin {
namespace {

// What an entry name written as a line of the list reads back as, item by item: the item
// ends at a comma, NUL and LF bytes (and a CR behind an LF) are dropped, and trailing
// blanks removed. For an ordinary name that is the name itself without its trailing
// blanks; a name holding one of those bytes is spelled out anew in `spelled`.
std::string_view readBackKey(std::string_view name, std::string& spelled) {
  if (name.find_first_of(std::string_view(",\0\n\r", 4)) != std::string_view::npos) {
    spelled.clear();
    for (char c : name) {
      if (c == ',') break;
      if (c == '\0' || c == '\n' || c == '\r') continue;
      spelled.push_back(c);
    }
    name = spelled;
  }
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return name;
}

}  // namespace

ListedNames::ListedNames(TextFiles& files, std::string listPath, int number)
    : files_(files), listPath_(std::move(listPath)), number_(number) {}

// The one place outside the entry that holds a run-time error: a scan of the old list
// would have met the failure only for a name not found before it, so it is kept and
// raised when such a name is asked for.
void ListedNames::readOldList() {
  read_ = true;
  try {
    files_.openTextFile(listPath_, number_, FileMode::kReading);
    while (!files_.atEnd(number_)) names_.insert(files_.readField(number_));
  } catch (const RunTimeError& failure) {
    failure_ = failure;
  }
  files_.closeTextFile(number_);
}

bool ListedNames::isListed(std::string_view entryLine) {
  if (!read_) readOldList();
  std::string spelled;
  if (names_.contains(readBackKey(entryName(entryLine), spelled))) return true;
  if (failure_) throw *failure_;
  return false;
}

}  // namespace ravlin
