#ifndef RAVLIN_BLOCKLIST_LIST_FILES_H_
#define RAVLIN_BLOCKLIST_LIST_FILES_H_

// The list modes' steps on the list files by name: the lock that keeps two runs from one
// work directory, where the list really is and where its new list is made, putting the new
// list in the old one's place, and making the work directory current. Names take the DOS
// forms of textio/dos_names.h. A failure raises its run-time error with the place of the
// call; what was done before it stays done.

#include <string_view>

#include "runtime/run_time_error.h"
#include "textio/dos_names.h"

namespace ravlin {

class Host;
class TextFiles;

/// The list file that a list mode replaces, and the new list that takes its place.
struct ListFiles {
  /// The file that the list's name names; when the name is a link, the file it names, so
  /// that the link stays.
  DosName list;
  /// The new list: the temporary list's name beside that file.
  DosName temp;
};

/// Locks the directory that holds `listName` for the rest of the run, so that list modes
/// on one work directory exclude each other. Raises kPermissionDenied when another run
/// holds the lock. A directory that cannot be locked (a missing one, one on a file system
/// without locks) is left unlocked: the run meets any fault of it later, as it always did.
void lockWorkDirectory(Host& host, std::string_view listName,
                       const CallSite& site = CallSite::current());

/// Where the list `listName` really is, and its new list: `tempName` (TEMP.BBS in the same
/// directory), or TEMP.BBS beside the file that a linked list names. Raises the refusals
/// of the names.
ListFiles listFilesOf(Host& host, std::string_view listName, std::string_view tempName,
                      const CallSite& site = CallSite::current());

/// Whether the replacement needs an old list: the update's does.
enum class OldList { kMustExist, kMayBeMissing };

/// Puts the new list in the place of the list in one atomic step, so that the list is whole
/// at every moment, and puts the change of names on the disk. Checks first that the step
/// may go ahead: kFileNotFound (no old list, when one must exist), kFileAlreadyOpen (either
/// is an open text file), kPathFileAccessError (a read-only list); a refused rename raises
/// kFileNotFound, kPathNotFound, kFileAlreadyExists, kRenameAcrossDisks or
/// kIllegalFunctionCall by its reason.
void replaceList(Host& host, TextFiles& files, const ListFiles& lists, OldList oldList,
                 const CallSite& site = CallSite::current());

/// Makes the directory `path` names the process's current directory. An empty path, or a
/// drive alone ("C:"), changes nothing. Raises kPathNotFound, and kDeviceUnavailable for a
/// drive other than C:.
void changeDirectory(Host& host, std::string_view path,
                     const CallSite& site = CallSite::current());

}  // namespace ravlin

#endif  // RAVLIN_BLOCKLIST_LIST_FILES_H_
