#ifndef RAVLIN_BLOCKLIST_LIST_FILES_H_
#define RAVLIN_BLOCKLIST_LIST_FILES_H_

// The update's steps on the list files by name: putting the new list in the old one's
// place, and making the work directory current. Names take the DOS forms of
// textio/dos_names.h. A failure raises its run-time error with the place of the call;
// what was done before it stays done.

#include <string_view>

#include "runtime/run_time_error.h"

namespace ravlin {

class Host;
class TextFiles;

/// Puts the file `tempName` in the place of `listName` in one atomic step, so that the list
/// is whole at every moment, and puts the change of names on the disk. Checks first what
/// deleting the old list and renaming the new one checked on DOS: kFileNotFound (no list),
/// kFileAlreadyOpen (either is an open text file), kPathFileAccessError (a read-only
/// list); a refused rename raises kFileNotFound, kPathNotFound, kFileAlreadyExists,
/// kRenameAcrossDisks or kIllegalFunctionCall by its reason.
void replaceList(Host& host, const TextFiles& files, std::string_view tempName,
                 std::string_view listName, const CallSite& site = CallSite::current());

/// Makes the directory `path` names the process's current directory. An empty path, or a
/// drive alone ("C:"), changes nothing. Raises kPathNotFound, and kDeviceUnavailable for a
/// drive other than C:.
void changeDirectory(Host& host, std::string_view path,
                     const CallSite& site = CallSite::current());

}  // namespace ravlin

#endif  // RAVLIN_BLOCKLIST_LIST_FILES_H_
