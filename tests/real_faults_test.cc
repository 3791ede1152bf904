// Faults of the real file system, met by the binary: a list that lies on a full device, a
// file system that fills up while the list is written, a work directory on a read-only
// file system, and a list that is a directory. Each ends with its error report and status,
// and the old list stays as it was. The mounts need root; without it those cases are
// skipped.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>

#include "tests/binary_run.h"

namespace ravlin {
namespace {

using testing_support::Board;
using testing_support::endsWithReport;
using testing_support::tail;

// The output ends with the error report of `message`, on a line of its own.

// A tmpfs of a few kilobytes mounted over a directory for one test, and unmounted after.
class SmallFileSystem {
 public:
  SmallFileSystem(const std::filesystem::path& directory, const char* size)
      : directory_(directory), options_(std::string("mode=0755,size=") + size) {
    std::filesystem::create_directories(directory_);
    if (::geteuid() != 0) {
      why_ = "mounting a tmpfs needs root";
    } else if (::mount("tmpfs", directory_.c_str(), "tmpfs", 0, options_.c_str()) != 0) {
      why_ = std::string("mount -t tmpfs failed: ") + std::strerror(errno);
    } else {
      mounted_ = true;
    }
  }
  ~SmallFileSystem() {
    if (mounted_) ::umount2(directory_.c_str(), MNT_DETACH);
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& whyNot() const { return why_; }
  bool remountReadOnly() {
    return ::mount("tmpfs", directory_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY,
                   options_.c_str()) == 0;
  }

 private:
  std::filesystem::path directory_;
  std::string options_;
  bool mounted_ = false;
  std::string why_;
};

class RealFaultsTest : public testing::Test {
 protected:
  void SetUp() override {
    board_.put("GAVO.DAT", kGavo);
    board_.put("FILES/ALL.TXT", allfilesOf(0, 3));
    std::filesystem::create_directories(board_.root() / "WORK");
  }
  std::filesystem::path work() const { return board_.root() / "WORK"; }

  Board board_;
};

// A device is never replaced, nor written as a list: a list linked to one is refused, and
// a temporary name linked to one is only a name. The device is a node of the test's own
// (the numbers of a full device), made in its scratch directory.
TEST_F(RealFaultsTest, ListLinkedToADeviceIsRefusedAndADeviceNeverTouched) {
  const std::filesystem::path device = board_.root() / "full";
  if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
    GTEST_SKIP() << "making a device node needs root: mknod: " << std::strerror(errno);
  }
  struct stat before {};
  ASSERT_EQ(0, ::stat(device.c_str(), &before));
  std::filesystem::create_symlink(device, work() / "RAVLIN.BBS");
  const auto build = board_.run({"W"});
  EXPECT_EQ(75, build.status);
  EXPECT_TRUE(endsWithReport(build.output, "Path/File access error")) << build.output;
  EXPECT_FALSE(board_.exists("WORK/TEMP.BBS"));

  std::filesystem::remove(work() / "RAVLIN.BBS");
  const std::string oldList = crlf({"*.EXE", "OLD.ZIP"});
  board_.put("WORK/RAVLIN.BBS", oldList);
  std::filesystem::create_symlink(device, work() / "TEMP.BBS");
  const auto update = board_.run({"U"}, "\r\n");
  EXPECT_EQ(0, update.status) << update.output;
  EXPECT_EQ(crlf({"*.EXE", "F00000.ZIP  ", "F00001.ZIP  ", "F00002.ZIP  ", "OLD.ZIP"}),
            board_.text("WORK/RAVLIN.BBS"));
  EXPECT_FALSE(board_.exists("WORK/TEMP.BBS"));

  struct stat after {};
  ASSERT_EQ(0, ::stat(device.c_str(), &after));
  EXPECT_TRUE(S_ISCHR(after.st_mode)) << "the node is still the device";
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(before.st_rdev, after.st_rdev);
}

TEST_F(RealFaultsTest, FullBuildOnAFileSystemThatFillsUpKeepsTheOldListAndFreesTheRoom) {
  SmallFileSystem disk(work(), "64k");
  if (!disk.mounted()) GTEST_SKIP() << disk.whyNot();
  const std::string oldList = crlf({"*.EXE", "OLD.ZIP"});
  board_.put("WORK/RAVLIN.BBS", oldList);
  // 8000 entries make a list of 112000 bytes, more than the file system holds.
  board_.put("FILES/ALL.TXT", allfilesOf(0, 8000));
  const auto result = board_.run({"W"});
  EXPECT_EQ(61, result.status);
  EXPECT_TRUE(endsWithReport(result.output, "Disk full")) << tail(result.output);
  EXPECT_EQ(oldList, board_.text("WORK/RAVLIN.BBS"));
  EXPECT_FALSE(board_.exists("WORK/TEMP.BBS")) << "the part written is removed again";
}

TEST_F(RealFaultsTest, UpdateOnAFileSystemThatFillsUpKeepsTheOldList) {
  SmallFileSystem disk(work(), "64k");
  if (!disk.mounted()) GTEST_SKIP() << disk.whyNot();
  const std::string oldList = listOf(0, 2000);  // 28 kB
  board_.put("WORK/RAVLIN.BBS", oldList);
  board_.put("FILES/ALL.TXT", allfilesOf(2000, 4000));  // 56 kB of new names
  const auto result = board_.run({"U"}, "\r\n");
  EXPECT_EQ(61, result.status);
  EXPECT_TRUE(endsWithReport(result.output, "Disk full")) << tail(result.output);
  EXPECT_EQ(oldList, board_.text("WORK/RAVLIN.BBS"));
  EXPECT_FALSE(board_.exists("WORK/TEMP.BBS")) << "the part written is removed again";
}

// A disk that takes only part of the list's last write: the rest is handed over again, the
// disk refuses it, and the run ends with Disk full; the old list is never replaced by the
// part that was taken.
TEST_F(RealFaultsTest, ADiskThatTakesPartOfTheLastWriteIsDiskFullAndTheListStays) {
  SmallFileSystem disk(work(), "64k");
  if (!disk.mounted()) GTEST_SKIP() << disk.whyNot();
  const std::string oldList = crlf({"*.EXE", "OLD.ZIP"});
  // 1500 entries make a list of 21007 bytes, less than one block, which goes to the disk
  // in one write at the end; 48 KiB of other files and a page of the old list leave it 12 KiB.
  board_.put("FILES/ALL.TXT", allfilesOf(0, 1500));
  board_.put("WORK/FILLER", std::string(49152, 'f'));
  for (const char* mode : {"W", "U"}) {
    SCOPED_TRACE(mode);
    board_.put("WORK/RAVLIN.BBS", oldList);
    const auto result = board_.run({mode}, "\r\n");
    EXPECT_EQ(61, result.status);
    EXPECT_TRUE(endsWithReport(result.output, "Disk full")) << tail(result.output);
    EXPECT_EQ(oldList, board_.text("WORK/RAVLIN.BBS"));
    EXPECT_FALSE(board_.exists("WORK/TEMP.BBS")) << "the part written is removed again";
  }
}

TEST_F(RealFaultsTest, WorkDirectoryOnAReadOnlyFileSystemIsPermissionDenied) {
  SmallFileSystem disk(work(), "64k");
  if (!disk.mounted()) GTEST_SKIP() << disk.whyNot();
  const std::string oldList = crlf({"*.EXE", "OLD.ZIP"});
  board_.put("WORK/RAVLIN.BBS", oldList);
  ASSERT_TRUE(disk.remountReadOnly()) << std::strerror(errno);
  struct Case {
    const char* mode;
    const char* what;
  };
  for (const Case& c : {Case{"W", "writing the list"}, Case{"U", "creating TEMP.BBS"}}) {
    SCOPED_TRACE(c.what);
    const auto result = board_.run({c.mode}, "\r\n");
    EXPECT_EQ(70, result.status);
    EXPECT_TRUE(endsWithReport(result.output, "Permission denied")) << result.output;
    EXPECT_EQ(oldList, board_.text("WORK/RAVLIN.BBS"));
    EXPECT_FALSE(board_.exists("WORK/TEMP.BBS"));
  }
}

TEST_F(RealFaultsTest, ListThatIsADirectoryIsPathFileAccessError) {
  const std::string oldList = crlf({"*.EXE", "OLD.ZIP"});
  struct Case {
    const char* mode;
    const char* directory;  // the name that is a directory
  };
  for (const Case& c : {Case{"W", "RAVLIN.BBS"}, Case{"U", "TEMP.BBS"}, Case{"U", "RAVLIN.BBS"}}) {
    SCOPED_TRACE(std::string(c.mode) + " with " + c.directory + " a directory");
    std::filesystem::remove_all(work());
    std::filesystem::create_directories(work() / c.directory);
    if (std::string(c.directory) != "RAVLIN.BBS") board_.put("WORK/RAVLIN.BBS", oldList);
    const auto result = board_.run({c.mode}, "\r\n");
    EXPECT_EQ(75, result.status);
    EXPECT_TRUE(endsWithReport(result.output, "Path/File access error")) << result.output;
    EXPECT_TRUE(std::filesystem::is_directory(work() / c.directory));
    if (std::string(c.directory) != "RAVLIN.BBS") {
      EXPECT_EQ(oldList, board_.text("WORK/RAVLIN.BBS"));
    }
  }
}

}  // namespace
}  // namespace ravlin
