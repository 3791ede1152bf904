// The host's own file system through the POSIX calls. Every call that a signal can break
// off (EINTR) is asked again, but for an interrupt (SIGINT) that waits to be taken: then
// opening and reading give EINTR, so that Ctrl-C ends a run that waits on a FIFO or
// reads a device without end. Nothing else is retried.

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <string_view>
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
  status.permissions = static_cast<unsigned>(info.st_mode & 0777);
  status.owner = static_cast<unsigned>(info.st_uid);
  status.group = static_cast<unsigned>(info.st_gid);
}

std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A path reached through links, written with its directory's own path (no "..", no links
// on the way), as the kernel finds it.
HostError withRealDirectory(std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string name = path.substr(slash + 1);
  char* real = ::realpath(directoryOf(path).c_str(), nullptr);
  if (real == nullptr) return errno;
  path = hostPathIn(real, name);
  std::free(real);
  return 0;
}

class PosixHost final : public Host {
 public:
  PosixHost() = default;
  ~PosixHost() override {
    for (const int fd : locks_) ::close(fd);
  }
  PosixHost(const PosixHost&) = delete;
  PosixHost& operator=(const PosixHost&) = delete;

  HostError openForReading(const std::string& path, HostHandle& handle) override {
    const int fd = unlessInterrupted(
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
    const int fd = unlessInterrupted(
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

  HostError createNew(const std::string& path, unsigned permissions,
                      HostHandle& handle) override {
    const int fd = unlessInterrupted([&] {
      return ::open(path.c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                    static_cast<mode_t>(permissions));
    });
    if (fd == -1) return errno;
    handle = fd;
    return 0;
  }

  HostError changePermissions(HostHandle handle, unsigned permissions) override {
    return ::fchmod(handle, static_cast<mode_t>(permissions)) == 0 ? 0 : errno;
  }

  HostError changeOwner(HostHandle handle, unsigned owner, unsigned group) override {
    return ::fchown(handle, static_cast<uid_t>(owner), static_cast<gid_t>(group)) == 0 ? 0
                                                                                        : errno;
  }

  HostError read(HostHandle handle, char* buffer, std::size_t size, std::size_t& got) override {
    got = 0;
    const ssize_t count = unlessInterrupted([&] { return ::read(handle, buffer, size); });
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
    fill(status, info);
    return 0;
  }

  HostError linkStatus(const std::string& path, HostFileStatus& status) override {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return errno;
    fill(status, info);
    return 0;
  }

  HostError handleStatus(HostHandle handle, HostFileStatus& status) override {
    struct stat info {};
    if (::fstat(handle, &info) != 0) return errno;
    fill(status, info);
    return 0;
  }

  HostError linkTarget(const std::string& path, std::string& target) override {
    // As the kernel follows them: at most 40 links on the way.
    target = path;
    for (int links = 0; links < 40; ++links) {
      struct stat info {};
      if (::lstat(target.c_str(), &info) != 0) {
        if (errno != ENOENT) return errno;
        return links == 0 ? 0 : withRealDirectory(target);
      }
      if (!S_ISLNK(info.st_mode)) return links == 0 ? 0 : withRealDirectory(target);
      std::vector<char> buffer(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : PATH_MAX) + 1);
      const ssize_t length = ::readlink(target.c_str(), buffer.data(), buffer.size());
      if (length < 0) return errno;
      const std::string named(buffer.data(), static_cast<std::size_t>(length));
      target = !named.empty() && named.front() == '/' ? named
                                                      : hostPathIn(directoryOf(target), named);
    }
    return ELOOP;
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

  HostError removeName(const std::string& path) override {
    return ::unlink(path.c_str()) == 0 ? 0 : errno;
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

  HostError lockDirectory(const std::string& path) override {
    const int fd = retryOnInterrupt(
        [&] { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd == -1) return errno;
    if (retryOnInterrupt([&] { return ::flock(fd, LOCK_EX | LOCK_NB); }) != 0) {
      const int error = errno;
      ::close(fd);
      return error;
    }
    locks_.push_back(fd);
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

 private:
  std::vector<int> locks_;  // the directories locked, held open until the host goes away
};

}  // namespace

std::unique_ptr<Host> makePosixHost() { return std::make_unique<PosixHost>(); }

}  // namespace ravlin
