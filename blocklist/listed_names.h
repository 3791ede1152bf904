#ifndef RAVLIN_BLOCKLIST_LISTED_NAMES_H_
#define RAVLIN_BLOCKLIST_LISTED_NAMES_H_

// The update's already-listed test. An allfiles entry is listed when its entry name
// without trailing blanks (what the entry's own line in a list with DOS line ends reads back
// as) is an item
// of the old list. The old list is read once, item by item from its start, only as far as
// the questions need: a question whose name was met already is answered at once, any other
// reads on from where the last one stopped. So every answer, and every error of reading,
// is that of a fresh scan of the old list for the entry, in time linear in both lists.

#include <functional>
#include <string>
#include <string_view>

#include "blocklist/name_set.h"

namespace ravlin {

class TextFiles;

class ListedNames {
 public:
  /// The old list, read under file `number`, which `openList` opens at the first question
  /// that needs to read; it stays open, read to its end or not, for the caller. The
  /// questions' entry lines are read from file `entriesNumber` when it is not 0: each question then
  /// looks at the bytes that follow its line there and readies the memory for the next
  /// entry's question, which a table far larger than the caches otherwise waits for.
  ListedNames(TextFiles& files, std::function<void()> openList, int number, int entriesNumber = 0);
  ~ListedNames() = default;
  ListedNames(const ListedNames&) = delete;
  ListedNames& operator=(const ListedNames&) = delete;

  /// isListed for an allfiles entry line. Raises the errors of opening and reading the
  /// old list (kFileNotFound when there is none) as a fresh scan would meet them.
  bool isListed(std::string_view entryLine);

 private:
  void expectNextEntry();

  TextFiles& files_;
  std::function<void()> openList_;
  int number_;
  int entriesNumber_;
  bool opened_ = false;
  bool readToEnd_ = false;
  // The items read so far that can be a key: no key is longer than an entry name. Its
  // table is sized once, when the old list is opened, for as many names as lines of
  // entry names the list's length holds.
  NameSet names_;
};

}  // namespace ravlin

#endif  // RAVLIN_BLOCKLIST_LISTED_NAMES_H_
