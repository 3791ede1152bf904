#ifndef RAVLIN_PLATFORM_HOST_H_
#define RAVLIN_PLATFORM_HOST_H_

// The host's files and names: the thin seam where Linux stands in for the DOS file and
// name services. Paths here are host paths (absolute Linux paths, '/'-separated, case as
// on the disk); the DOS name forms are turned into them above this seam.
//
// Every file operation returns a HostError: 0 on success, otherwise the errno value that
// the failure gave. Nothing here raises: the callers above the seam give errno values their
// meaning. A call that an interrupt (SIGINT) breaks off, or that is asked while an
// interrupt waits to be taken, gives EINTR: opening and reading, which can wait for ever
// on a FIFO or a device, never go on past Ctrl-C.
//
// PosixHost is the real one; FakeHost (testing/fake_host.h) holds files in memory and can
// be told to fail any operation with a chosen errno.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ravlin {

/// 0 for success, else an errno value.
using HostError = int;

/// An open file of the host.
using HostHandle = int;

struct HostFileStatus {
  bool isDirectory = false;
  /// An ordinary file: not a directory, a device, a FIFO, a socket or a link.
  bool isRegular = false;
  /// A symbolic link (only linkStatus tells).
  bool isLink = false;
  /// The owner-write permission bit: clear means the DOS read-only attribute.
  bool ownerWritable = true;
  /// The file itself: two names with the same device and inode are one file.
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  /// The file's length in bytes (0 for what is no ordinary file).
  std::uint64_t size = 0;
  /// The permission bits (0777), and the owner and group.
  unsigned permissions = 0;
  unsigned owner = 0;
  unsigned group = 0;

  bool sameFileAs(const HostFileStatus& other) const {
    return device == other.device && inode == other.inode;
  }
};

/// "Leave it as it is", for the owner or group of changeOwner.
inline constexpr unsigned kUnchangedId = ~0u;

/// The base of openDirectory that stands for the process's current directory.
inline constexpr HostHandle kCurrentDirectoryHandle = -100;

/// Who the process is: its user, and whether it was started by root (and has since taken
/// another user's identity, or is root still).
struct ProcessIdentity {
  unsigned user = 0;
  bool startedAsRoot = false;
};

/// True when a user other than root and `user` may put names into the directory, or
/// change the file, that `status` tells of: another owner, or write permission for the
/// group or for everyone.
inline bool othersMayWrite(const HostFileStatus& status, unsigned user) {
  return (status.owner != 0 && status.owner != user) || (status.permissions & 022) != 0;
}

/// `name` inside the host directory `directory`.
inline std::string hostPathIn(const std::string& directory, std::string_view name) {
  std::string path = directory;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

/// The names between the slashes of a host path, empty ones left out.
inline std::vector<std::string> hostPathComponents(std::string_view path) {
  std::vector<std::string> components;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) components.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return components;
}

class Host {
 public:
  virtual ~Host() = default;

  /// Opens an existing file for reading only; a directory is refused with EISDIR, as DOS
  /// refuses to open one.
  virtual HostError openForReading(const std::string& path, HostHandle& handle) = 0;
  /// Gives an open file these permission bits (no umask), and this owner and group
  /// (kUnchangedId leaves one as it is); EPERM when the process may not.
  virtual HostError changePermissions(HostHandle handle, unsigned permissions) = 0;
  virtual HostError changeOwner(HostHandle handle, unsigned owner, unsigned group) = 0;
  /// Reads up to `size` bytes; `got` is 0 at the end of the file.
  virtual HostError read(HostHandle handle, char* buffer, std::size_t size, std::size_t& got) = 0;
  /// Sets the next read back to the file's first byte.
  virtual HostError rewind(HostHandle handle) = 0;
  /// Writes `size` bytes; `taken` tells how many the host took (fewer on a full disk).
  virtual HostError write(HostHandle handle, const char* bytes, std::size_t size,
                          std::size_t& taken) = 0;
  /// Puts what was written on the disk.
  virtual HostError sync(HostHandle handle) = 0;
  virtual HostError close(HostHandle handle) = 0;

  /// The status of what the path names, links followed.
  virtual HostError status(const std::string& path, HostFileStatus& status) = 0;
  /// The status of an open file or directory.
  virtual HostError handleStatus(HostHandle handle, HostFileStatus& status) = 0;
  /// The names in a directory, without "." and "..", in the host's order.
  virtual HostError listDirectory(const std::string& path, std::vector<std::string>& names) = 0;

  // Directories held open. A directory handle stays valid until the host goes away, and
  // every step below takes its names inside the directory the handle holds, whatever
  // becomes of the path it was opened by. `name` is one name in that directory, never
  // followed when it is a link.

  /// Opens the directory `path` names (links on the way followed); a relative path is
  /// taken inside `base`, or against the current directory when `base` is
  /// kCurrentDirectoryHandle. A directory that may be searched but not read is opened
  /// all the same, as a handle that cannot be locked.
  virtual HostError openDirectory(HostHandle base, const std::string& path,
                                  HostHandle& directory) = 0;
  /// Takes an exclusive lock on the directory, held until the host goes away, without
  /// waiting (a directory this host has locked already, by another handle, is locked):
  /// EWOULDBLOCK when another process holds one; EBADF for a directory opened without its
  /// read permission; ENOLCK, EOPNOTSUPP or EINVAL when its file system cannot lock.
  virtual HostError lockDirectory(HostHandle directory) = 0;
  /// Opens an existing file for reading only: ELOOP for a link, EISDIR for a directory.
  /// Opening never waits (a FIFO with no writer opens at once); the caller looks at what
  /// it opened.
  virtual HostError openForReadingAt(HostHandle directory, const std::string& name,
                                     HostHandle& handle) = 0;
  /// Creates a new, empty file and opens it for writing, only if nothing at all has the
  /// name: EEXIST for any file, directory or link there. The permission bits are
  /// `permissions` less the process's umask.
  virtual HostError createNewAt(HostHandle directory, const std::string& name, unsigned permissions,
                                HostHandle& handle) = 0;
  /// The status of the name itself: a link is not followed.
  virtual HostError linkStatusAt(HostHandle directory, const std::string& name,
                                 HostFileStatus& status) = 0;
  /// The text of the link `name` (EINVAL when it is no link).
  virtual HostError readLinkAt(HostHandle directory, const std::string& name,
                               std::string& text) = 0;
  /// Removes the name (of a file, a link, a FIFO; never what a link names). EISDIR for a
  /// directory.
  virtual HostError removeNameAt(HostHandle directory, const std::string& name) = 0;
  /// Renames in one atomic step that replaces an existing `to`.
  virtual HostError renameReplacingAt(HostHandle fromDirectory, const std::string& from,
                                      HostHandle toDirectory, const std::string& to) = 0;
  /// Puts the directory's names (created, renamed, removed) on the disk.
  virtual HostError syncDirectory(HostHandle directory) = 0;

  virtual HostError changeDirectory(const std::string& path) = 0;
  virtual HostError currentDirectory(std::string& path) = 0;

  /// The process's user, and whether root started it.
  virtual ProcessIdentity processIdentity() = 0;
  /// Takes for good the identity of `user`: its group and supplementary groups as the
  /// user database gives them, then the user. ENOENT when the database knows no such
  /// user; EPERM when the process may not.
  virtual HostError takeIdentityOf(unsigned user) = 0;
  /// Writes one line on the process's standard error, for the operator.
  virtual void tellOperator(std::string_view line) = 0;
};

/// The host's own file system.
std::unique_ptr<Host> makePosixHost();

}  // namespace ravlin

#endif  // RAVLIN_PLATFORM_HOST_H_
