// The host's own file system through the POSIX calls. Every call that a signal can break
// off (EINTR) is asked again, but for an interrupt (SIGINT) that waits to be taken: then
// opening and reading give EINTR, so that Ctrl-C ends a run that waits on a FIFO or
// reads a device without end. Nothing else is retried.

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/host.h"
#include "platform/interrupt_flag.h"

namespace ravlin {
namespace {

template <typename Call>
auto retryOnInterrupt(Call call) {
  auto result = call();
  while (result == -1 && errno == EINTR) result = call();
  return result;
}

// The same, for the calls that Ctrl-C breaks off: EINTR when an interrupt waits.
template <typename Call>
auto unlessInterrupted(Call call) {
  for (;;) {
    if (interruptIsPending()) {
      errno = EINTR;
      return static_cast<decltype(call())>(-1);
    }
    const auto result = call();
    if (result != -1 || errno != EINTR) return result;
  }
}

void fill(HostFileStatus& status, const struct stat& info) {
  status.isDirectory = S_ISDIR(info.st_mode);
  status.isRegular = S_ISREG(info.st_mode);
  status.isLink = S_ISLNK(info.st_mode);
  status.ownerWritable = (info.st_mode & S_IWUSR) != 0;
  status.device = static_cast<std::uint64_t>(info.st_dev);
  status.inode = static_cast<std::uint64_t>(info.st_ino);
  status.size = S_ISREG(info.st_mode) ? static_cast<std::uint64_t>(info.st_size) : 0;
  status.permissions = static_cast<unsigned>(info.st_mode & 0777);
  status.owner = static_cast<unsigned>(info.st_uid);
  status.group = static_cast<unsigned>(info.st_gid);
}

class PosixHost final : public Host {
 public:
  PosixHost() : startedAsRoot_(::geteuid() == 0) {}
  ~PosixHost() override {
    for (const int fd : directories_) ::close(fd);
  }
  PosixHost(const PosixHost&) = delete;
  PosixHost& operator=(const PosixHost&) = delete;

  HostError openForReading(const std::string& path, HostHandle& handle) override {
    const int fd =
        unlessInterrupted([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY); });
    if (fd == -1) return errno;
    // Linux opens a directory for reading; DOS refuses it.
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
      ::close(fd);
      return EISDIR;
    }
    handle = fd;
    return 0;
  }

  HostError changePermissions(HostHandle handle, unsigned permissions) override {
    return ::fchmod(handle, static_cast<mode_t>(permissions)) == 0 ? 0 : errno;
  }

  HostError changeOwner(HostHandle handle, unsigned owner, unsigned group) override {
    return ::fchown(handle, static_cast<uid_t>(owner), static_cast<gid_t>(group)) == 0 ? 0 : errno;
  }

  HostError read(HostHandle handle, char* buffer, std::size_t size, std::size_t& got) override {
    got = 0;
    const ssize_t count = unlessInterrupted([&] { return ::read(handle, buffer, size); });
    if (count == -1) return errno;
    got = static_cast<std::size_t>(count);
    return 0;
  }

  HostError rewind(HostHandle handle) override {
    return ::lseek(handle, 0, SEEK_SET) == 0 ? 0 : errno;
  }

  HostError write(HostHandle handle, const char* bytes, std::size_t size,
                  std::size_t& taken) override {
    taken = 0;
    while (taken < size) {
      const ssize_t count =
          retryOnInterrupt([&] { return ::write(handle, bytes + taken, size - taken); });
      if (count == -1) return errno;
      // A write that takes nothing without an error would loop for ever; it is a full disk.
      if (count == 0) return ENOSPC;
      taken += static_cast<std::size_t>(count);
    }
    return 0;
  }

  HostError sync(HostHandle handle) override {
    return retryOnInterrupt([&] { return ::fsync(handle); }) == 0 ? 0 : errno;
  }

  HostError close(HostHandle handle) override {
    // Linux frees the descriptor even when close is interrupted; asking again could close
    // a descriptor opened meanwhile.
    if (::close(handle) == 0 || errno == EINTR) return 0;
    return errno;
  }

  HostError status(const std::string& path, HostFileStatus& status) override {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return errno;
    fill(status, info);
    return 0;
  }

  HostError handleStatus(HostHandle handle, HostFileStatus& status) override {
    struct stat info {};
    if (::fstat(handle, &info) != 0) return errno;
    fill(status, info);
    return 0;
  }

  HostError listDirectory(const std::string& path, std::vector<std::string>& names) override {
    names.clear();
    DIR* directory = ::opendir(path.c_str());
    if (directory == nullptr) return errno;
    HostError result = 0;
    for (;;) {
      errno = 0;
      const dirent* entry = ::readdir(directory);
      if (entry == nullptr) {
        result = errno;
        break;
      }
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(directory);
    return result;
  }

  HostError openDirectory(HostHandle base, const std::string& path,
                          HostHandle& directory) override {
    const int at = base == kCurrentDirectoryHandle ? AT_FDCWD : base;
    int fd = retryOnInterrupt(
        [&] { return ::openat(at, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    // A directory that may be searched but not read: a handle that names it, for the
    // steps inside it, which lockDirectory refuses.
    if (fd == -1 && errno == EACCES) {
      fd = retryOnInterrupt(
          [&] { return ::openat(at, path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); });
    }
    if (fd == -1) return errno;
    directories_.push_back(fd);
    directory = fd;
    return 0;
  }

  HostError lockDirectory(HostHandle directory) override {
    // A directory this host has locked already (by another handle) is no conflict.
    struct stat info {};
    if (::fstat(directory, &info) != 0) return errno;
    const std::pair<dev_t, ino_t> identity{info.st_dev, info.st_ino};
    for (const auto& locked : locked_) {
      if (locked == identity) return 0;
    }
    if (retryOnInterrupt([&] { return ::flock(directory, LOCK_EX | LOCK_NB); }) != 0) {
      return errno;
    }
    locked_.push_back(identity);
    return 0;
  }

  HostError openForReadingAt(HostHandle directory, const std::string& name,
                             HostHandle& handle) override {
    const int fd = unlessInterrupted([&] {
      return ::openat(directory, name.c_str(),
                      O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    });
    if (fd == -1) return errno;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
      ::close(fd);
      return EISDIR;
    }
    // Reads wait again as reads of a file do.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags == -1 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
      const int error = errno;
      ::close(fd);
      return error;
    }
    handle = fd;
    return 0;
  }

  HostError createNewAt(HostHandle directory, const std::string& name, unsigned permissions,
                        HostHandle& handle) override {
    const int fd = unlessInterrupted([&] {
      return ::openat(directory, name.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                      static_cast<mode_t>(permissions));
    });
    if (fd == -1) return errno;
    handle = fd;
    return 0;
  }

  HostError linkStatusAt(HostHandle directory, const std::string& name,
                         HostFileStatus& status) override {
    struct stat info {};
    if (::fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    fill(status, info);
    return 0;
  }

  HostError readLinkAt(HostHandle directory, const std::string& name, std::string& text) override {
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t length = ::readlinkat(directory, name.c_str(), buffer.data(), buffer.size());
    if (length < 0) return errno;
    if (static_cast<std::size_t>(length) >= buffer.size()) return ENAMETOOLONG;
    text.assign(buffer.data(), static_cast<std::size_t>(length));
    return 0;
  }

  HostError removeNameAt(HostHandle directory, const std::string& name) override {
    if (::unlinkat(directory, name.c_str(), 0) == 0) return 0;
    // Linux says EISDIR only for root; others hear EPERM for a directory.
    const int error = errno;
    struct stat info {};
    if (error == EPERM && ::fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(info.st_mode)) {
      return EISDIR;
    }
    return error;
  }

  HostError renameReplacingAt(HostHandle fromDirectory, const std::string& from,
                              HostHandle toDirectory, const std::string& to) override {
    return ::renameat(fromDirectory, from.c_str(), toDirectory, to.c_str()) == 0 ? 0 : errno;
  }

  HostError syncDirectory(HostHandle directory) override {
    // Some file systems cannot sync a directory and say EINVAL; there is nothing more to do.
    if (retryOnInterrupt([&] { return ::fsync(directory); }) != 0 && errno != EINVAL) {
      return errno;
    }
    return 0;
  }

  HostError changeDirectory(const std::string& path) override {
    return ::chdir(path.c_str()) == 0 ? 0 : errno;
  }

  HostError currentDirectory(std::string& path) override {
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
      if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
        path = buffer.data();
        return 0;
      }
      if (errno != ERANGE) return errno;
      buffer.resize(buffer.size() * 2);
    }
  }

  ProcessIdentity processIdentity() override {
    return ProcessIdentity{static_cast<unsigned>(::geteuid()), startedAsRoot_};
  }

  HostError takeIdentityOf(unsigned user) override {
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    const int e =
        ::getpwuid_r(static_cast<uid_t>(user), &entry, buffer.data(), buffer.size(), &found);
    if (e != 0) return e;
    if (found == nullptr) return ENOENT;
    // The groups first: once the user is taken, they can no longer be set.
    if (::initgroups(entry.pw_name, entry.pw_gid) != 0) return errno;
    if (::setgid(entry.pw_gid) != 0) return errno;
    if (::setuid(static_cast<uid_t>(user)) != 0) return errno;
    // No way back to root: a setuid that left a saved root identity would be no change.
    if (::setuid(0) == 0) return EPERM;
    return 0;
  }

  void tellOperator(std::string_view line) override {
    std::string text(line);
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
  }

 private:
  bool startedAsRoot_;
  std::vector<int> directories_;  // held open, and locked where asked, until the host goes away
  std::vector<std::pair<dev_t, ino_t>> locked_;
};

}  // namespace

std::unique_ptr<Host> makePosixHost() { return std::make_unique<PosixHost>(); }

}  // namespace ravlin
