#include "blocklist/list_files.h"

#include "platform/host.h"
#include "runtime/ascii.h"
#include "textio/dos_names.h"
#include "textio/host_errors.h"
#include "textio/text_file.h"

namespace ravlin {

void replaceList(Host& host, const TextFiles& files, std::string_view tempName,
                 std::string_view listName, const CallSite& site) {
  // What deleting the list would have found wrong with it, without deleting it.
  const DosName list = resolveName(host, listName, site);
  if (!list.directoryExists) raiseError(error::kFileNotFound, site);
  HostFileStatus status;
  if (HostError e = host.status(list.hostPath, status)) {
    raiseError(errorNumberFor(e, HostStep::kReplacedFile), site);
  }
  if (status.isDirectory) raiseError(error::kFileNotFound, site);
  if (files.isOpenUnder(list.canonical)) raiseError(error::kFileAlreadyOpen, site);
  // The owner-write bit is the read-only attribute; Linux would let root (and anyone who
  // may write the directory) replace the file regardless.
  if (!status.ownerWritable) raiseError(error::kPathFileAccessError, site);

  const DosName temp = resolveName(host, tempName, site);
  if (files.isOpenUnder(temp.canonical)) raiseError(error::kFileAlreadyOpen, site);
  // One rename that replaces: the list's name holds the old list or the new one at every
  // moment, never neither.
  if (HostError e = host.renameReplacing(temp.hostPath, list.hostPath)) {
    const bool directoryMissing = !temp.directoryExists || !list.directoryExists;
    raiseError(errorNumberFor(e, HostStep::kRename, directoryMissing), site);
  }
  if (HostError e = host.syncDirectory(list.hostDirectory)) {
    raiseError(errorNumberFor(e, HostStep::kTransfer), site);
  }
  if (temp.hostDirectory != list.hostDirectory) {
    if (HostError e = host.syncDirectory(temp.hostDirectory)) {
      raiseError(errorNumberFor(e, HostStep::kTransfer), site);
    }
  }
}

void changeDirectory(Host& host, std::string_view path, const CallSite& site) {
  const bool driveAlone = path.size() == 2 && path[1] == ':' && isAsciiLetter(path[0]);
  if (path.empty() || driveAlone) return;
  const DosName directory = formDosName(host, path);
  // A path that no directory can have is a path not found; a wrong drive stays itself.
  if (directory.refusal == error::kBadFileName) raiseError(error::kPathNotFound, site);
  if (directory.refusal) raiseError(directory.refusal, site);
  if (!directory.directoryExists || host.changeDirectory(directory.hostPath) != 0) {
    raiseError(error::kPathNotFound, site);
  }
}

}  // namespace ravlin
