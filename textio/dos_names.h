#ifndef RAVLIN_TEXTIO_DOS_NAMES_H_
#define RAVLIN_TEXTIO_DOS_NAMES_H_

// DOS names on the host. Drive C: is the root of the host's file system and the only
// drive; '\' and '/' both separate components; a relative name is taken against the
// process's current directory. The canonical name (drive, full path, upper case, with
// "." and ".." worked out) tells whether two names are the same open file; the host path
// is what the host is asked for: each component as written when it exists, else the
// first entry (in byte order) that matches it without regard to case.

#include <string>
#include <string_view>

#include "runtime/run_time_error.h"

namespace ravlin {

class Host;

/// What a name is formed for: opening refuses an empty name (52) and wildcards (64);
/// deleting takes an empty name and wildcards; renaming takes wildcards here (renameFile
/// refuses them itself).
enum class NameUse { kOpen, kDelete, kRename };

struct ResolvedName {
  /// "C:\LM\WORK\GAVO.DAT": the canonical DOS form.
  std::string canonical;
  /// The host path of the whole name ("/lm/work/gavo.dat").
  std::string hostPath;
  /// The host path of the directory that holds the last component ("/lm/work").
  std::string hostDirectory;
  /// The last component as written (a file name or a pattern); empty for a name that ends
  /// in a separator, or an empty name.
  std::string lastComponent;
  /// False when a directory on the way to the last component does not exist.
  bool directoryExists = true;
};

/// Forms the canonical name and the host path of `name` against the host's current
/// directory. Raises 52 "Bad file name or number" (empty name, when opening),
/// 64 "Bad file name" (refused bytes, ".." above the root, too long), 68 "Device
/// unavailable" (a drive other than C:).
ResolvedName resolveName(Host& host, std::string_view name, NameUse use,
                         const CallSite& site = CallSite::current());

}  // namespace ravlin

#endif  // RAVLIN_TEXTIO_DOS_NAMES_H_
