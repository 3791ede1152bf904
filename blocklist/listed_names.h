#ifndef RAVLIN_BLOCKLIST_LISTED_NAMES_H_
#define RAVLIN_BLOCKLIST_LISTED_NAMES_H_

// The update's already-listed test. The old list is read once, at the first question, item
// by item from its start, and its items kept in a NameSet. An allfiles entry is listed
// when its entry name without trailing blanks (what the entry's own line in the list reads
// back as) is among the items read before the first failure. When it is not and the read
// ended in a failure, that failure is raised at this question: the answers and errors are
// those of a fresh scan of the old list for every entry, in time linear in both lists.

#include <optional>
#include <string>
#include <string_view>

#include "blocklist/name_set.h"
#include "runtime/run_time_error.h"

namespace ravlin {

class TextFiles;

class ListedNames {
 public:
  /// The old list at `listPath`, read under file `number`.
  ListedNames(TextFiles& files, std::string listPath, int number);

  /// isListed for an allfiles entry line.
  bool isListed(std::string_view entryLine);

 private:
  void readOldList();

  TextFiles& files_;
  std::string listPath_;
  int number_;
  bool read_ = false;
  NameSet names_;
  std::optional<RunTimeError> failure_;
};

}  // namespace ravlin

#endif  // RAVLIN_BLOCKLIST_LISTED_NAMES_H_
