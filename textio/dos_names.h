#ifndef RAVLIN_TEXTIO_DOS_NAMES_H_
#define RAVLIN_TEXTIO_DOS_NAMES_H_

// DOS names on the host. Drive C: is the root of the host's file system and the only
// drive; '\' and '/' both separate components; a relative name is taken against the
// process's current directory. The canonical name (drive, full path, upper case, with
// "." and ".." worked out) tells whether two names are the same open file; the host path
// is what the host is asked for: each component as written when it exists, else the
// first name in the directory (in byte order) that matches it without regard to case.

#include <string>
#include <string_view>

#include "runtime/run_time_error.h"

namespace ravlin {

class Host;

struct DosName {
  /// The error the name is refused with, or 0: kBadFileNameOrNumber (empty),
  /// kBadFileName (a refused byte, ".." above the root, longer than the host takes),
  /// kDeviceUnavailable (a drive other than C:), the host's failure to tell the current
  /// directory, or to list a directory where a component is looked for without regard to
  /// case (kTooManyFiles, kOutOfMemory, kPathFileAccessError). Nothing below is filled in
  /// for a refused name.
  int refusal = 0;
  /// "C:\LM\WORK\GAVO.DAT": the canonical DOS form.
  std::string canonical;
  /// The host path of the whole name ("/lm/work/gavo.dat").
  std::string hostPath;
  /// The host path of the directory that holds the last component ("/lm/work").
  std::string hostDirectory;
  /// False when a directory on the way to the last component does not exist.
  bool directoryExists = true;
};

/// Forms the canonical name and the host path of `name` against the host's current
/// directory, by the rules of opening a file (no wildcards).
DosName formDosName(Host& host, std::string_view name);

/// formDosName, raising the refusal with the place of `site`.
DosName resolveName(Host& host, std::string_view name, const CallSite& site = CallSite::current());

/// The DOS name of a path that comes from the host (an absolute host path, the target of a
/// link): the name rules apply only to what the program is given, so nothing is refused.
DosName dosNameOfHostPath(Host& host, const std::string& hostPath);

}  // namespace ravlin

#endif  // RAVLIN_TEXTIO_DOS_NAMES_H_
