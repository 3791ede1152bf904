// The host's own file system through the POSIX calls. Every call that a signal can break
// off (EINTR) is asked again; nothing else is retried.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <string_view>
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
