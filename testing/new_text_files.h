#ifndef RAVLIN_TESTING_NEW_TEXT_FILES_H_
#define RAVLIN_TESTING_NEW_TEXT_FILES_H_

// For tests: files written as the modes write theirs. A name is taken inside its directory
// held open; the file written is a new one made there (TextFiles::openNewTextFile), and a
// file that takes the place of another is put there by one rename (putNewFileInPlace).

#include <string>
#include <string_view>

#include "platform/host.h"
#include "runtime/run_time_error.h"
#include "textio/dos_names.h"
#include "textio/host_errors.h"
#include "textio/text_file.h"

namespace ravlin {

/// A DOS name, with its directory held open and its last name there.
struct NameInDirectory {
  DosName as;
  int directory = -1;  // -1 when a directory on the way does not exist
  std::string name;
};

/// `name` against the current directory, as the modes take theirs: raises the name's
/// refusals, and the failure to open its directory.
inline NameInDirectory nameInDirectory(Host& host, std::string_view name,
                                       const CallSite& site = CallSite::current()) {
  NameInDirectory found;
  found.as = resolveName(host, name, site);
  found.name = found.as.hostPath.substr(found.as.hostPath.rfind('/') + 1);
  if (found.as.directoryExists) {
    if (HostError e =
            host.openDirectory(kCurrentDirectoryHandle, found.as.hostDirectory, found.directory)) {
      raiseHostFailure(e, HostStep::kCreate, site);
    }
  }
  return found;
}

/// Opens `name` for writing under `number` as a new file, whatever had the name gone, with
/// the identity of the file it replaces.
inline void openNewFile(Host& host, TextFiles& files, std::string_view name, int number,
                        const CallSite& site = CallSite::current()) {
  const NameInDirectory file = nameInDirectory(host, name, site);
  files.openNewTextFile(file.directory, file.name, file.as, number,
                        files.identityToKeep(file.directory, file.name), site);
}

/// The check that a mode makes of the file its new file will replace.
inline void checkForWriting(Host& host, TextFiles& files, std::string_view name,
                            const CallSite& site = CallSite::current()) {
  const NameInDirectory file = nameInDirectory(host, name, site);
  files.checkOpenForWriting(file.directory, file.name, file.as, site);
}

/// Opens under `number` a new file `newName` that is to take the place of `name` (checked
/// as a mode checks it), with that file's identity.
inline void openSuccessor(Host& host, TextFiles& files, std::string_view newName,
                          std::string_view name, int number,
                          const CallSite& site = CallSite::current()) {
  const NameInDirectory old = nameInDirectory(host, name, site);
  const NameInDirectory fresh = nameInDirectory(host, newName, site);
  files.checkOpenForWriting(old.directory, old.name, old.as, site);
  files.openNewTextFile(fresh.directory, fresh.name, fresh.as, number,
                        files.identityToKeep(old.directory, old.name), site);
}

/// Puts the written and closed new file `newName` in the place of `name`, in the same
/// directory.
inline void putInPlace(Host& host, TextFiles& files, std::string_view newName,
                       std::string_view name, const CallSite& site = CallSite::current()) {
  const NameInDirectory old = nameInDirectory(host, name, site);
  const NameInDirectory fresh = nameInDirectory(host, newName, site);
  files.putNewFileInPlace(fresh.directory, fresh.name, fresh.as, old.name, site);
}

}  // namespace ravlin

#endif  // RAVLIN_TESTING_NEW_TEXT_FILES_H_
