#ifndef RAVLIN_PLATFORM_HOST_H_
#define RAVLIN_PLATFORM_HOST_H_

// The host's files and names: the thin seam where Linux stands in for the DOS file and
// name services. Paths here are host paths (absolute Linux paths, '/'-separated, case as
// on the disk); the DOS name forms are turned into them above this seam.
//
// Every operation returns a HostError: 0 on success, otherwise the errno value that the
// failure gave. Nothing here raises: the callers above the seam give errno values their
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
  /// Opens an existing file for writing only, neither creating nor cutting it.
  virtual HostError openForWriting(const std::string& path, HostHandle& handle) = 0;
  /// Creates an empty file (normal permissions) if it does not exist; leaves an existing
  /// one as it is.
  virtual HostError createFile(const std::string& path) = 0;
  /// Creates a new, empty file and opens it for writing, only if nothing at all has the
  /// name: EEXIST for any file, directory or link there, which is never followed. The
  /// permission bits are `permissions` less the process's umask.
  virtual HostError createNew(const std::string& path, unsigned permissions,
                              HostHandle& handle) = 0;
  /// Gives an open file these permission bits (no umask), and this owner and group
  /// (kUnchangedId leaves one as it is); EPERM when the process may not.
  virtual HostError changePermissions(HostHandle handle, unsigned permissions) = 0;
  virtual HostError changeOwner(HostHandle handle, unsigned owner, unsigned group) = 0;
  /// Reads up to `size` bytes; `got` is 0 at the end of the file.
  virtual HostError read(HostHandle handle, char* buffer, std::size_t size, std::size_t& got) = 0;
  /// Writes `size` bytes; `taken` tells how many the host took (fewer on a full disk).
  virtual HostError write(HostHandle handle, const char* bytes, std::size_t size,
                          std::size_t& taken) = 0;
  /// Cuts the file to empty.
  virtual HostError truncate(HostHandle handle) = 0;
  /// Puts what was written on the disk.
  virtual HostError sync(HostHandle handle) = 0;
  virtual HostError close(HostHandle handle) = 0;

  /// The status of what the path names, links followed.
  virtual HostError status(const std::string& path, HostFileStatus& status) = 0;
  /// The status of the name itself: a link is not followed.
  virtual HostError linkStatus(const std::string& path, HostFileStatus& status) = 0;
  /// The status of an open file.
  virtual HostError handleStatus(HostHandle handle, HostFileStatus& status) = 0;
  /// The path of the file that a link names, through every link on the way (a relative
  /// link taken against its own directory); the path itself when it is no link. The file
  /// named need not exist.
  virtual HostError linkTarget(const std::string& path, std::string& target) = 0;
  /// The names in a directory, without "." and "..", in the host's order.
  virtual HostError listDirectory(const std::string& path, std::vector<std::string>& names) = 0;
  /// Removes the name (of a file, a link, a FIFO; never what a link names). EISDIR for a
  /// directory.
  virtual HostError removeName(const std::string& path) = 0;
  /// Renames `from` to `to` in one atomic step that replaces an existing `to`.
  virtual HostError renameReplacing(const std::string& from, const std::string& to) = 0;
  /// Puts the directory's names (created, renamed, removed) on the disk.
  virtual HostError syncDirectory(const std::string& path) = 0;

  /// Takes an exclusive lock on the directory, held until the host goes away, without
  /// waiting: EWOULDBLOCK when another process holds one; ENOLCK, EOPNOTSUPP or EINVAL
  /// when its file system cannot lock.
  virtual HostError lockDirectory(const std::string& path) = 0;

  virtual HostError changeDirectory(const std::string& path) = 0;
  virtual HostError currentDirectory(std::string& path) = 0;
};

/// The host's own file system.
std::unique_ptr<Host> makePosixHost();

}  // namespace ravlin

#endif  // RAVLIN_PLATFORM_HOST_H_
