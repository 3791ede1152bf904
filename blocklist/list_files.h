#ifndef RAVLIN_BLOCKLIST_LIST_FILES_H_
#define RAVLIN_BLOCKLIST_LIST_FILES_H_

// Whole-file operations that work on names, not on open files: deleting the files a name
// or pattern matches, giving a file a new name, changing the current directory, and the
// update's safe replacement of the list by the new one. Names take the DOS forms of
// platform/host_names.h. A failure raises its run-time error with the place of the call;
// what was done before it stays done.

#include <string_view>

#include "runtime/run_time_error.h"

namespace ravlin {

class Host;
class TextFiles;

/// Deletes every ordinary file that `name` matches; "*" and "?" in its last component
/// match as DOS matches them (name part and extension split at the last dot, "?" one
/// character, "*" the rest of the part, without regard to case). Names beginning with a
/// dot (hidden) and directories are never matched. Raises 53 "File not found" (no match,
/// also for a missing directory or an empty name, or a deletion failing otherwise),
/// 55 "File already open" (a match is an open TextFile), 75 "Path/File access error" (a
/// match is read-only), and the errors of forming the name (64, 68).
void deleteFiles(Host& host, const TextFiles& files, std::string_view name,
                 const CallSite& site = CallSite::current());

/// Gives the file `oldName` the name `newName`, which may lie in another directory; never
/// replaces an existing file. The new name is examined before the old one. Raises
/// 64 "Bad file name" (a wildcard in the last component), 55 "File already open",
/// 53 "File not found" (no file oldName), 76 "Path not found" (a directory of either
/// path missing), 58 "File already exists", 74 "Rename across disks", 5 "Illegal function
/// call" (any other refusal), and the errors of forming the names.
void renameFile(Host& host, const TextFiles& files, std::string_view oldName,
                std::string_view newName, const CallSite& site = CallSite::current());

/// Makes the directory `path` names the process's current directory. An empty path, or a
/// drive alone ("C:"), changes nothing. Raises 76 "Path not found" and 68 "Device
/// unavailable" (a drive other than C:).
void changeDirectory(Host& host, std::string_view path,
                     const CallSite& site = CallSite::current());

/// Puts the file `tempName` in the place of `listName` in one atomic step, so that the list
/// is whole at every moment, and puts the change of names on the disk. Makes deleteFiles'
/// checks of `listName` first (53 missing, 55 open, 75 read-only) and renameFile's checks of
/// `tempName` as an old name (64, 55), and raises renameFile's errors for a refused rename.
void replaceFile(Host& host, const TextFiles& files, std::string_view tempName,
                 std::string_view listName, const CallSite& site = CallSite::current());

}  // namespace ravlin

#endif  // RAVLIN_BLOCKLIST_LIST_FILES_H_
