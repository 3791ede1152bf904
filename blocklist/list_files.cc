#include "blocklist/list_files.h"

#include <cerrno>
#include <string>

#include "blocklist/entry_lines.h"
#include "platform/host.h"
#include "runtime/ascii.h"
#include "textio/host_errors.h"
#include "textio/text_file.h"

namespace ravlin {

void lockWorkDirectory(Host& host, std::string_view listName, const CallSite& site) {
  const DosName list = formDosName(host, listName);
  if (list.refusal != 0 || !list.directoryExists) return;
  // Only another run's lock refuses; a lock the file system cannot take is no lock.
  if (host.lockDirectory(list.hostDirectory) == EWOULDBLOCK) {
    raiseError(error::kPermissionDenied, site);
  }
}

ListFiles listFilesOf(Host& host, std::string_view listName, std::string_view tempName,
                      const CallSite& site) {
  ListFiles files{resolveName(host, listName, site), {}};
  HostFileStatus name;
  std::string target;
  if (!files.list.directoryExists || host.linkStatus(files.list.hostPath, name) != 0 ||
      !name.isLink || host.linkTarget(files.list.hostPath, target) != 0) {
    files.temp = resolveName(host, tempName, site);
    return files;
  }
  // A linked list is followed only when the link is trusted as Linux trusts a link in a
  // directory that others may write to: made by root or by the directory's owner. Any
  // other could make a run as root replace a file of the system. And only an ordinary
  // file is replaced, never a device or a directory.
  HostFileStatus directory;
  HostFileStatus named;
  const bool trusted = name.owner == 0 ||
                       (host.status(files.list.hostDirectory, directory) == 0 &&
                        name.owner == directory.owner);
  const HostError lookedAt = host.status(target, named);
  if (!trusted || (lookedAt == 0 && !named.isRegular)) {
    raiseError(error::kPathFileAccessError, site);
  }
  files.list = dosNameOfHostPath(host, target);
  files.temp = dosNameOfHostPath(host, hostPathIn(files.list.hostDirectory, kTempListName));
  return files;
}

void replaceList(Host& host, TextFiles& files, const ListFiles& lists, OldList oldList,
                 const CallSite& site) {
  // What deleting the list would have found wrong with it, without deleting it.
  const DosName& list = lists.list;
  HostFileStatus status;
  const HostError looked = !list.directoryExists ? ENOENT : host.status(list.hostPath, status);
  if (looked != 0 && (looked != ENOENT || oldList == OldList::kMustExist)) {
    raiseHostFailure(looked, HostStep::kReplacedFile, site);
  }
  if (looked == 0) {
    if (status.isDirectory) raiseError(error::kFileNotFound, site);
    if (files.isOpenUnder(list.canonical)) raiseError(error::kFileAlreadyOpen, site);
    // The owner-write bit is the read-only attribute; Linux would let root (and anyone
    // who may write the directory) replace the file regardless.
    if (!status.ownerWritable) raiseError(error::kPathFileAccessError, site);
  }

  const DosName& temp = lists.temp;
  if (files.isOpenUnder(temp.canonical)) raiseError(error::kFileAlreadyOpen, site);
  // One rename that replaces: the list's name holds the old list or the new one at every
  // moment, never neither.
  if (HostError e = host.renameReplacing(temp.hostPath, list.hostPath)) {
    const bool directoryMissing = !temp.directoryExists || !list.directoryExists;
    raiseHostFailure(e, HostStep::kRename, site, directoryMissing);
  }
  files.keepNewFile(temp);
  if (HostError e = host.syncDirectory(list.hostDirectory)) {
    raiseHostFailure(e, HostStep::kTransfer, site);
  }
  if (temp.hostDirectory != list.hostDirectory) {
    if (HostError e = host.syncDirectory(temp.hostDirectory)) {
      raiseHostFailure(e, HostStep::kTransfer, site);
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
