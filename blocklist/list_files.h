#ifndef RAVLIN_BLOCKLIST_LIST_FILES_H_
#define RAVLIN_BLOCKLIST_LIST_FILES_H_

// The list modes' steps on the list files: the work directory held open and locked from
// before the first list file is touched to the end of the run, where the list really is
// and where its new list is made, and putting the new list in the old one's place, every
// step taken by a name inside a directory held open. Names take the DOS forms of
// textio/dos_names.h. A failure raises its run-time error with the place of the call; what
// was done before it stays done.

#include <string>
#include <string_view>

#include "runtime/run_time_error.h"
#include "textio/dos_names.h"
#include "textio/text_file.h"

namespace ravlin {

class Host;

/// The list file that a list mode replaces, and the new list that takes its place, both
/// inside one directory held open and locked.
struct ListFiles {
  /// The directory handle of the list's directory: the work directory, or the directory
  /// of the file that a linked list names. -1 when the work directory does not exist.
  int directory = -1;
  /// The list's name in that directory, and its DOS name.
  std::string listName;
  DosName list;
  /// The new list's name in that directory (TEMP.BBS), and its DOS name.
  std::string tempName;
  DosName temp;
};

/// Opens the directory that holds `listName` and locks it for the rest of the run, so that
/// list modes on one work directory exclude each other: the handle, or -1 when the name
/// is refused or the directory does not exist (the run meets that fault later, as it
/// always did). Raises kPermissionDenied when another run holds the lock or the directory
/// cannot be read; a file system without locks is no reason. A run started by root
/// refuses with kPermissionDenied, and says why to the operator, where a user other than
/// root and the run's own may write the work directory or the directory of
/// `allfilesName`.
int lockWorkDirectory(Host& host, std::string_view listName, std::string_view allfilesName,
                      const CallSite& site = CallSite::current());

/// Where the list `listName` in the work directory `workDirectory` really is, and its new
/// list `tempName` beside it. A list that is a symbolic link is the one link followed: the
/// file it names (never a link, a device or a directory: kPathFileAccessError) is replaced
/// and the link stays; its directory is held open and locked as the work directory is,
/// and refused to a run started by root as the work directory is. Raises the refusals of
/// the names.
ListFiles listFilesOf(Host& host, int workDirectory, std::string_view listName,
                      std::string_view tempName, const CallSite& site = CallSite::current());

/// Whether the replacement needs an old list: the update's does.
enum class OldList { kMustExist, kMayBeMissing };

/// Puts the new list in the place of the list in one atomic step, so that the list is whole
/// at every moment, and puts the change of names on the disk. Checks first that the step
/// may go ahead: kFileNotFound (no old list, when one must exist), kFileAlreadyOpen (either
/// is an open text file), kPathFileAccessError (a read-only list); a refused rename raises
/// kFileNotFound, kPathNotFound, kFileAlreadyExists, kRenameAcrossDisks or kIllegalFunctionCall by
/// its reason. A failed sync of the directory after the rename raises its error with the new list
/// in place.
void replaceList(Host& host, TextFiles& files, const ListFiles& lists, OldList oldList,
                 const CallSite& site = CallSite::current());

/// Makes the directory `path` names the process's current directory. An empty path, or a
/// drive alone ("C:"), changes nothing. Raises kPathNotFound, and kDeviceUnavailable for a
/// drive other than C:.
void changeDirectory(Host& host, std::string_view path, const CallSite& site = CallSite::current());

}  // namespace ravlin

#endif  // RAVLIN_BLOCKLIST_LIST_FILES_H_
