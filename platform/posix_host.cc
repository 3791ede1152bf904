// The host's own file system through the POSIX calls. Every call that a signal can break
// off (EINTR) is asked again; nothing else is retried.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/host.h"

namespace ravlin {
namespace {

template <typename Call>
auto retryOnInterrupt(Call call) {
  auto result = call();
  while (result == -1 && errno == EINTR) result = call();
  return result;
}

bool isDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The fallback where the file system cannot rename without replacing. A hard link takes
// the new name only if it is free, so the check and the taking are one step; a file system
// without hard links (or a directory, which cannot be linked) gets a status check and a
// plain rename, which can lose a race with another process but never replaces a name that
// existed at the check.
HostError renameByLink(const std::string& from, const std::string& to) {
  if (::link(from.c_str(), to.c_str()) == 0) {
    if (::unlink(from.c_str()) == 0) return 0;
    const int error = errno;
    ::unlink(to.c_str());
    return error;
  }
  const int linkError = errno;
  if (linkError != EPERM && linkError != EOPNOTSUPP && linkError != ENOTSUP &&
      linkError != EMLINK && linkError != ENOSYS) {
    return linkError;
  }
  struct stat info {};
  if (::lstat(to.c_str(), &info) == 0) return EEXIST;
  if (errno != ENOENT) return errno;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

class PosixHost final : public Host {
 public:
  HostError openForReading(const std::string& path, HostHandle& handle) override {
    const int fd = retryOnInterrupt(
        [&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY); });
    if (fd == -1) return errno;
    // Linux opens a directory for reading; DOS refuses it, as opening for writing does.
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
      ::close(fd);
      return EISDIR;
    }
    handle = fd;
    return 0;
  }

  HostError openForWriting(const std::string& path, HostHandle& handle) override {
    const int fd = retryOnInterrupt(
        [&] { return ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY); });
    if (fd == -1) return errno;
    handle = fd;
    return 0;
  }

  HostError createFile(const std::string& path) override {
    // O_EXCL so that an existing file is neither cut nor opened (a read-only one would be
    // refused to a user other than root).
    const int fd = retryOnInterrupt([&] {
      return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    });
    if (fd == -1) return errno == EEXIST ? 0 : errno;
    return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
  }

  HostError read(HostHandle handle, char* buffer, std::size_t size, std::size_t& got) override {
    got = 0;
    const ssize_t count = retryOnInterrupt([&] { return ::read(handle, buffer, size); });
    if (count == -1) return errno;
    got = static_cast<std::size_t>(count);
    return 0;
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

  HostError truncate(HostHandle handle) override {
    // A device (/dev/null, /dev/full, a terminal) has nothing to cut, as a DOS device had not.
    struct stat status;
    if (::fstat(handle, &status) == 0 && !S_ISREG(status.st_mode)) return 0;
    return retryOnInterrupt([&] { return ::ftruncate(handle, 0); }) == 0 ? 0 : errno;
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
    status.isDirectory = S_ISDIR(info.st_mode);
    status.ownerWritable = (info.st_mode & S_IWUSR) != 0;
    status.device = static_cast<std::uint64_t>(info.st_dev);
    return 0;
  }

  HostError listDirectory(const std::string& path,
                          std::vector<HostDirectoryEntry>& entries) override {
    entries.clear();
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
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      bool directoryEntry = entry->d_type == DT_DIR;
      // A link, or a file system that does not give the type, needs a look at the entry.
      if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
        directoryEntry = isDirectory(path + "/" + name);
      }
      entries.push_back({name, directoryEntry});
    }
    ::closedir(directory);
    return result;
  }

  HostError removeFile(const std::string& path) override {
    return ::unlink(path.c_str()) == 0 ? 0 : errno;
  }

  HostError renameNoReplace(const std::string& from, const std::string& to) override {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
      return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) return errno;
    return renameByLink(from, to);
  }

  HostError renameReplacing(const std::string& from, const std::string& to) override {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  }

  HostError syncDirectory(const std::string& path) override {
    const int fd = retryOnInterrupt(
        [&] { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd == -1) return errno;
    HostError result = 0;
    // Some file systems cannot sync a directory and say EINVAL; there is nothing more to do.
    if (retryOnInterrupt([&] { return ::fsync(fd); }) != 0 && errno != EINVAL) result = errno;
    ::close(fd);
    return result;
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
};

}  // namespace

std::unique_ptr<Host> makePosixHost() { return std::make_unique<PosixHost>(); }

}  // namespace ravlin
