#ifndef RAVLIN_TESTING_FAKE_HOST_H_
#define RAVLIN_TESTING_FAKE_HOST_H_

// An in-memory Host for tests: directories and files (bytes, the owner-write bit, the bytes
// last synced), a current directory, open handles with their positions, a log of every call,
// a fault plan, a disk capacity, a second file system under a chosen path, and a crash.
//
// It answers as Linux does, errno for errno: ENOENT for a missing file or a missing
// directory on the way, ENOTDIR for a file used as a directory, EISDIR for a directory
// opened as a file, EEXIST for a new file whose name is taken, EXDEV for a rename between
// the two file systems. Like Linux run by root it never refuses a file for its permission
// bits: the read-only check is the callers' own. Files made get the bits 0666 less a umask
// of 022 and the owner and group of the process (0 and 0 unless runAs says otherwise); two
// names made with link() are one file. It has no symbolic links. A directory handle holds
// the directory's path; a directory without the owner's read bit, opened by a process
// that is its owner and not root, cannot be locked (EBADF).
//
// Paths are host paths; a relative one is taken against the current directory. An open
// handle refers to the file itself, so it follows a rename and outlives a replacement, and
// a reader of a file being written sees exactly the bytes written so far.
//
// Durability: names (created, renamed) are on the disk as soon as the call returns; a
// file's bytes only when sync() was called on a handle of it. crash() throws away every
// handle and puts every file back to the bytes of its last sync.
//
// A fault that was planned and never fired fails the test when the host goes away, so a
// plan that names the wrong call or path cannot pass by mistake.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"

namespace ravlin {

/// The calls of the Host, as the log and the fault plan name them.
enum class HostCall {
  kOpenForReading,     // "open-read"
  kCreateNew,          // "create-new" (createNewAt)
  kChangePermissions,  // "chmod"
  kChangeOwner,        // "chown"
  kRead,               // "read"
  kRewind,             // "rewind"
  kWrite,              // "write"
  kSync,               // "sync"
  kClose,              // "close"
  kStatus,             // "status"
  kLinkStatus,         // "lstat" (linkStatusAt)
  kHandleStatus,       // "fstat"
  kLinkTarget,         // "readlink" (readLinkAt)
  kList,               // "list"
  kOpenDirectory,      // "open-dir"
  kRemoveName,         // "remove" (removeNameAt)
  kRenameReplacing,    // "rename-replace" (renameReplacingAt)
  kSyncDirectory,      // "sync-dir"
  kLockDirectory,      // "lock"
  kChangeDirectory,    // "chdir"
  kCurrentDirectory,   // "getcwd"
  kTakeIdentity,       // "set-identity"
};

class FakeHost final : public Host {
 public:
  /// Only the root directory "/", which is also the current directory.
  FakeHost();
  /// Fails the test for every planned fault that never fired.
  ~FakeHost() override;
  FakeHost(const FakeHost&) = delete;
  FakeHost& operator=(const FakeHost&) = delete;

  // The Host. Each call is logged (see log()) and first asks the fault plan. The steps
  // inside a directory handle are logged, and planned, with the path of the name in the
  // directory, as the path steps are; openForReadingAt as "open-read".
  HostError openForReading(const std::string& path, HostHandle& handle) override;
  HostError changePermissions(HostHandle handle, unsigned permissions) override;
  HostError changeOwner(HostHandle handle, unsigned owner, unsigned group) override;
  HostError read(HostHandle handle, char* buffer, std::size_t size, std::size_t& got) override;
  HostError rewind(HostHandle handle) override;
  HostError write(HostHandle handle, const char* bytes, std::size_t size,
                  std::size_t& taken) override;
  HostError sync(HostHandle handle) override;
  HostError close(HostHandle handle) override;
  HostError status(const std::string& path, HostFileStatus& status) override;
  HostError handleStatus(HostHandle handle, HostFileStatus& status) override;
  HostError listDirectory(const std::string& path, std::vector<std::string>& names) override;
  HostError openDirectory(HostHandle base, const std::string& path, HostHandle& directory) override;
  HostError lockDirectory(HostHandle directory) override;
  HostError openForReadingAt(HostHandle directory, const std::string& name,
                             HostHandle& handle) override;
  HostError createNewAt(HostHandle directory, const std::string& name, unsigned permissions,
                        HostHandle& handle) override;
  HostError linkStatusAt(HostHandle directory, const std::string& name,
                         HostFileStatus& status) override;
  HostError readLinkAt(HostHandle directory, const std::string& name, std::string& text) override;
  HostError removeNameAt(HostHandle directory, const std::string& name) override;
  HostError renameReplacingAt(HostHandle fromDirectory, const std::string& from,
                              HostHandle toDirectory, const std::string& to) override;
  HostError syncDirectory(HostHandle directory) override;
  HostError changeDirectory(const std::string& path) override;
  HostError currentDirectory(std::string& path) override;
  ProcessIdentity processIdentity() override;
  HostError takeIdentityOf(unsigned user) override;
  void tellOperator(std::string_view line) override;

  // Setting up and looking at the disk; none of these is logged. Paths as for the Host.

  /// Makes the directory and any missing directories above it.
  void makeDirectory(const std::string& path);
  /// Makes or overwrites a file (its directories made as needed), owner-writable and synced.
  void put(const std::string& path, std::string_view bytes);
  /// The file's bytes; throws std::logic_error when there is no such file.
  std::string text(const std::string& path) const;
  /// True for a file or a directory.
  bool exists(const std::string& path) const;
  /// Every file with its bytes, and every directory (its path ending in "/") with an empty
  /// text: the whole disk, for tests that must see that nothing else changed.
  std::map<std::string, std::string> snapshot() const;
  /// Clears (or sets again) the owner-write bit of a file or directory; throws when missing.
  void setReadOnly(const std::string& path, bool readOnly = true);
  /// The permission bits, owner and group of a file or directory; throws when missing.
  void setIdentity(const std::string& path, unsigned permissions, unsigned owner, unsigned group);
  HostFileStatus statusOf(const std::string& path) const;
  /// Gives the file `existing` a second name, as a hard link does.
  void link(const std::string& existing, const std::string& name);
  /// The process's owner and group: files made get them, and changeOwner may give a file
  /// another owner only when the owner is 0, another group only one of its own then. A
  /// process run as another owner than 0 was not started by root.
  void runAs(unsigned owner, unsigned group);
  /// A user of the user database, with its group: takeIdentityOf may take it.
  void addUser(unsigned user, unsigned group);
  /// The lines told to the operator (standard error).
  const std::vector<std::string>& toldOperator() const { return toldOperator_; }
  /// Another process holds the lock of this directory.
  void holdLockElsewhere(const std::string& path);
  /// Makes the directory (as makeDirectory) and makes it current, unlogged.
  void setCurrentDirectory(const std::string& path);
  /// Handles open at the moment.
  std::size_t openHandleCount() const;

  /// Every call so far, one line each: the call's name (as in HostCall), then the path
  /// (two paths for the rename; for handle calls the path the handle was opened with),
  /// then for read and write the byte count asked for. "open-read /lm/work/GAVO.DAT",
  /// "write /lm/work/TEMP.BBS 512", "rename-replace /lm/work/TEMP.BBS /lm/work/RAVLIN.BBS".
  const std::vector<std::string>& log() const { return log_; }
  /// The lines of log() of one call, in order.
  std::vector<std::string> logOf(HostCall call) const;
  void clearLog() { log_.clear(); }

  /// Plans one fault: the nth `call` (1 = the next) from now on, counting only calls on
  /// `path` when one is given (either path of the rename; for handle calls the path of the
  /// open), fails with `error` and has no effect. A closing that fails still frees the
  /// handle, as on Linux.
  void failOn(HostCall call, int nth, HostError error, std::string_view path = {});

  /// The disk's room for file bytes (all files' lengths together); a write that does not
  /// fit takes what fits and fails with ENOSPC. Unlimited at first.
  void setCapacity(std::size_t totalBytes) { capacity_ = totalBytes; }
  /// Puts the directory `prefix` and everything under it on a second file system.
  void setSecondDevice(const std::string& prefix);

  /// The machine stops: every handle is gone and every file holds the bytes of its last
  /// sync (a file never synced is empty). Logged as "crash".
  void crash();

 private:
  struct FileData {
    std::string bytes;
    std::string synced;
    std::uint64_t inode = 0;
  };
  struct Node {
    bool isDirectory = false;
    unsigned permissions = 0644;
    unsigned owner = 0;
    unsigned group = 0;
    /// Order of making (a rename counts as making anew): the order of listDirectory.
    std::uint64_t sequence = 0;
    /// Shared with the handles open on the file.
    std::shared_ptr<FileData> file;
  };
  struct Handle {
    std::shared_ptr<FileData> file;
    std::string path;
    bool writing = false;
    std::size_t position = 0;
  };
  struct Fault {
    HostCall call;
    std::string path;
    int remaining = 1;
    HostError error = 0;
  };
  /// A path looked up as Linux does: `error` is ENOENT or ENOTDIR when a directory on the
  /// way is missing or a file; else `path` is the normal absolute path and `node` what is
  /// there (null when there is none).
  struct Walk {
    HostError error = 0;
    std::string path;
    Node* node = nullptr;
  };

  std::string normal(const std::string& path) const;
  Walk walk(const std::string& path);
  /// Logs the call and gives the error of the fault planned for it, 0 when none is.
  HostError enter(HostCall call, const std::string& path, const std::string& other = {},
                  const std::string& detail = {});
  HostError openHandle(const std::string& path, bool writing, HostHandle& handle);
  /// The path of `name` inside the directory handle; empty for an unknown handle.
  std::string pathIn(HostHandle directory, const std::string& name) const;
  Handle* handleFor(HostHandle handle);
  std::uint64_t deviceOf(const std::string& normalPath) const;
  std::size_t bytesInUse() const;
  const Node& fileAt(const std::string& path) const;
  Node& nodeAt(const std::string& path);
  void addNode(const std::string& normalPath, bool directory);
  HostFileStatus statusOfNode(const std::string& normalPath, const Node& node) const;

  std::map<std::string, Node> nodes_;
  std::map<HostHandle, Handle> handles_;
  std::vector<Fault> faults_;
  std::vector<std::string> log_;
  std::string currentDirectory_ = "/";
  std::string secondDevice_;
  std::size_t capacity_;
  std::uint64_t nextSequence_ = 0;
  std::uint64_t nextInode_ = 1;
  HostHandle nextHandle_ = 3;
  unsigned processOwner_ = 0;
  unsigned processGroup_ = 0;
  bool startedAsRoot_ = true;
  std::map<unsigned, unsigned> users_;             // the user database: user and group
  std::map<HostHandle, std::string> directories_;  // directory handles and their paths
  std::vector<std::string> locked_;                // by this host
  std::vector<std::string> lockedElsewhere_;
  std::vector<std::string> toldOperator_;
};

}  // namespace ravlin

#endif  // RAVLIN_TESTING_FAKE_HOST_H_
