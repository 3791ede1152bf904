#include "blocklist/list_files.h"

#include <cerrno>
#include <string>

#include "blocklist/entry_lines.h"
#include "platform/host.h"
#include "runtime/ascii.h"
#include "textio/host_errors.h"
#include "textio/text_file.h"

namespace ravlin {
namespace {

// The last name of a host path.
std::string lastName(const std::string& hostPath) {
  return hostPath.substr(hostPath.rfind('/') + 1);
}

// A path with "." and ".." worked out by its text alone: the name a link's target is known
// by (where the same-file checks by device and inode do the real work).
std::string lexicalPath(const std::string& path) {
  std::string result = "/";
  for (const auto& part : hostPathComponents(path)) {
    if (part == ".") continue;
    if (part == "..") {
      const std::size_t slash = result.rfind('/');
      result = slash == 0 ? "/" : result.substr(0, slash);
    } else {
      result = hostPathIn(result, part);
    }
  }
  return result;
}

// A run started by root gives no other user anything: it refuses a directory where a user
// other than root and the run's own may put names, since such a user could make the run
// reach, read or replace a file of their choice.
void refuseWhereOthersMayWrite(Host& host, const HostFileStatus& directory, const std::string& what,
                               const std::string& path, const CallSite& site) {
  const ProcessIdentity identity = host.processIdentity();
  if (!identity.startedAsRoot || !othersMayWrite(directory, identity.user)) return;
  host.tellOperator("ravlin: refused: " + what + " " + path +
                    " may be written by a user other than root and user " +
                    std::to_string(identity.user) + "; run ravlin as the board's owner instead");
  raiseError(error::kPermissionDenied, site);
}

// Locks the directory held by `directory`. Only another run's lock, or a directory that
// may not be read, refuses; a lock the file system cannot take is no lock.
void lockHeld(Host& host, int directory, const CallSite& site) {
  const HostError e = host.lockDirectory(directory);
  if (e == EWOULDBLOCK || e == EBADF) raiseError(error::kPermissionDenied, site);
}

}  // namespace

int lockWorkDirectory(Host& host, std::string_view listName, std::string_view allfilesName,
                      const CallSite& site) {
  const DosName list = formDosName(host, listName);
  if (list.refusal != 0 || !list.directoryExists) return -1;
  int directory = -1;
  if (HostError e = host.openDirectory(kCurrentDirectoryHandle, list.hostDirectory, directory)) {
    raiseHostFailure(e, HostStep::kCreate, site);
  }
  HostFileStatus status;
  if (HostError e = host.handleStatus(directory, status)) {
    raiseHostFailure(e, HostStep::kCreate, site);
  }
  refuseWhereOthersMayWrite(host, status, "the work directory", list.hostDirectory, site);
  lockHeld(host, directory, site);
  const DosName allfiles = formDosName(host, allfilesName);
  HostFileStatus allfilesDirectory;
  if (allfiles.refusal == 0 && allfiles.directoryExists &&
      host.status(allfiles.hostDirectory, allfilesDirectory) == 0) {
    refuseWhereOthersMayWrite(host, allfilesDirectory, "the allfiles list's directory",
                              allfiles.hostDirectory, site);
  }
  return directory;
}

ListFiles listFilesOf(Host& host, int workDirectory, std::string_view listName,
                      std::string_view tempName, const CallSite& site) {
  ListFiles files;
  files.list = resolveName(host, listName, site);
  files.temp = resolveName(host, tempName, site);
  files.directory = workDirectory;
  files.listName = lastName(files.list.hostPath);
  files.tempName = lastName(files.temp.hostPath);
  std::string link;
  if (workDirectory < 0 || host.readLinkAt(workDirectory, files.listName, link) != 0) {
    return files;
  }
  // The one link followed. It names a file by a directory, held open from here on, and a
  // name in it that is taken as it is: a link there (a chain) is never followed, and only
  // an ordinary file is replaced, never a device or a directory.
  const std::size_t slash = link.rfind('/');
  const std::string name = link.substr(slash == std::string::npos ? 0 : slash + 1);
  const std::string where =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : link.substr(0, slash));
  if (name.empty() || name == "." || name == "..") raiseError(error::kPathFileAccessError, site);
  int directory = -1;
  if (HostError e = host.openDirectory(workDirectory, where, directory)) {
    raiseHostFailure(e, HostStep::kCreate, site);
  }
  const std::string target =
      lexicalPath(link.front() == '/' ? link : hostPathIn(files.list.hostDirectory, link));
  HostFileStatus status;
  if (HostError e = host.handleStatus(directory, status)) {
    raiseHostFailure(e, HostStep::kCreate, site);
  }
  refuseWhereOthersMayWrite(host, status, "the directory of the linked list",
                            target.substr(0, target.rfind('/')), site);
  HostFileStatus named;
  if (host.linkStatusAt(directory, name, named) == 0 && !named.isRegular) {
    raiseError(error::kPathFileAccessError, site);
  }
  // The new list is made beside the file, and both are locked where they are.
  lockHeld(host, directory, site);
  files.directory = directory;
  files.listName = name;
  files.list = dosNameOfHostPath(host, target);
  files.list.directoryExists = true;
  files.tempName = std::string(kTempListName);
  files.temp = dosNameOfHostPath(host, hostPathIn(files.list.hostDirectory, kTempListName));
  files.temp.directoryExists = true;
  return files;
}

void replaceList(Host& host, TextFiles& files, const ListFiles& lists, OldList oldList,
                 const CallSite& site) {
  // What deleting the list would have found wrong with it, without deleting it.
  const DosName& list = lists.list;
  HostFileStatus status;
  const HostError looked =
      !list.directoryExists ? ENOENT : host.linkStatusAt(lists.directory, lists.listName, status);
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
  if (files.isOpenUnder(lists.temp.canonical)) raiseError(error::kFileAlreadyOpen, site);
  if (!lists.temp.directoryExists || !list.directoryExists) {
    raiseError(error::kPathNotFound, site);
  }
  files.putNewFileInPlace(lists.directory, lists.tempName, lists.temp, lists.listName, site);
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
