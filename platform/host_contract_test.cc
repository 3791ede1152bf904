// One set of expectations for every Host: the POSIX host on a fresh directory of the real
// file system and the in-memory FakeHost must answer alike, errno for errno.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "platform/host.h"
#include "testing/fake_host.h"

namespace ravlin {
namespace {

// What a test needs besides the Host: an empty directory of its own, and the two set-up
// steps the Host does not offer.
class HostHarness {
 public:
  virtual ~HostHarness() = default;
  virtual Host& host() = 0;
  virtual std::string root() const = 0;
  virtual void makeDirectory(const std::string& path) = 0;
  virtual void makeReadOnly(const std::string& path) = 0;
  virtual bool runsAsRoot() const = 0;
};

class PosixHarness final : public HostHarness {
 public:
  PosixHarness() : host_(makePosixHost()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "ravlin-host-XXXXXX");
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::filesystem::filesystem_error(
          "mkdtemp", std::error_code(errno, std::generic_category()));
    }
    root_ = std::filesystem::canonical(pattern).string();
  }
  ~PosixHarness() override { std::filesystem::remove_all(root_); }
  Host& host() override { return *host_; }
  std::string root() const override { return root_; }
  void makeDirectory(const std::string& path) override {
    std::filesystem::create_directories(path);
  }
  void makeReadOnly(const std::string& path) override { ::chmod(path.c_str(), 0444); }
  bool runsAsRoot() const override { return ::geteuid() == 0; }

 private:
  std::unique_ptr<Host> host_;
  std::string root_;
};

class FakeHarness final : public HostHarness {
 public:
  FakeHarness() { host_.makeDirectory(root()); }
  Host& host() override { return host_; }
  std::string root() const override { return "/contract"; }
  void makeDirectory(const std::string& path) override { host_.makeDirectory(path); }
  void makeReadOnly(const std::string& path) override { host_.setReadOnly(path); }
  bool runsAsRoot() const override { return true; }

 private:
  FakeHost host_;
};

enum class HostKind { kPosix, kFake };

class HostContractTest : public ::testing::TestWithParam<HostKind> {
 protected:
  void SetUp() override {
    if (GetParam() == HostKind::kPosix) {
      harness_ = std::make_unique<PosixHarness>();
    } else {
      harness_ = std::make_unique<FakeHarness>();
    }
  }

  Host& host() { return harness_->host(); }
  std::string path(const std::string& name) const { return harness_->root() + "/" + name; }

  // Writes a whole file through the Host, as a text file's open, write-out and close do.
  void put(const std::string& name, const std::string& bytes) {
    ASSERT_EQ(host().createFile(path(name)), 0);
    HostHandle handle = -1;
    ASSERT_EQ(host().openForWriting(path(name), handle), 0);
    ASSERT_EQ(host().truncate(handle), 0);
    std::size_t taken = 0;
    ASSERT_EQ(host().write(handle, bytes.data(), bytes.size(), taken), 0);
    ASSERT_EQ(taken, bytes.size());
    ASSERT_EQ(host().close(handle), 0);
  }

  // The whole file read through the Host; "<errno N>" when it cannot be opened.
  std::string text(const std::string& name) {
    HostHandle handle = -1;
    if (HostError e = host().openForReading(path(name), handle)) {
      return "<errno " + std::to_string(e) + ">";
    }
    std::string bytes;
    char block[7];  // small, so that a file takes several reads
    for (;;) {
      std::size_t got = 0;
      EXPECT_EQ(host().read(handle, block, sizeof block, got), 0);
      if (got == 0) break;
      bytes.append(block, got);
    }
    EXPECT_EQ(host().close(handle), 0);
    return bytes;
  }

  std::unique_ptr<HostHarness> harness_;
};

TEST_P(HostContractTest, MissingFileIsEnoent) {
  put("file", "x");
  HostHandle handle = -1;
  HostFileStatus status;
  std::vector<std::string> names;
  EXPECT_EQ(host().openForReading(path("missing"), handle), ENOENT);
  EXPECT_EQ(host().openForWriting(path("missing"), handle), ENOENT);
  EXPECT_EQ(host().status(path("missing"), status), ENOENT);
  EXPECT_EQ(host().renameReplacing(path("missing"), path("other")), ENOENT);
  EXPECT_EQ(host().listDirectory(path("missing"), names), ENOENT);
  EXPECT_EQ(host().changeDirectory(path("missing")), ENOENT);
  // A directory missing on the way is ENOENT too; a file on the way is ENOTDIR.
  EXPECT_EQ(host().openForReading(path("nodir/x"), handle), ENOENT);
  EXPECT_EQ(host().createFile(path("nodir/x")), ENOENT);
  EXPECT_EQ(host().openForReading(path("file/x"), handle), ENOTDIR);
  EXPECT_EQ(host().createFile(path("file/x")), ENOTDIR);
  EXPECT_EQ(text("missing"), "<errno " + std::to_string(ENOENT) + ">");
}

TEST_P(HostContractTest, OpensForWritingWithoutCreatingOrCutting) {
  HostHandle handle = -1;
  ASSERT_EQ(host().openForWriting(path("new"), handle), ENOENT);
  HostFileStatus status;
  EXPECT_EQ(host().status(path("new"), status), ENOENT);

  put("old", "abcdef");
  ASSERT_EQ(host().createFile(path("old")), 0);
  EXPECT_EQ(text("old"), "abcdef");
  ASSERT_EQ(host().openForWriting(path("old"), handle), 0);
  std::size_t taken = 0;
  ASSERT_EQ(host().write(handle, "XY", 2, taken), 0);
  ASSERT_EQ(host().close(handle), 0);
  EXPECT_EQ(text("old"), "XYcdef");
}

TEST_P(HostContractTest, RefusesDirectoryAsFile) {
  harness_->makeDirectory(path("dir"));
  HostHandle handle = -1;
  EXPECT_EQ(host().openForReading(path("dir"), handle), EISDIR);
  EXPECT_EQ(host().openForWriting(path("dir"), handle), EISDIR);
  put("file", "x");
  EXPECT_EQ(host().renameReplacing(path("file"), path("dir")), EISDIR);
  EXPECT_EQ(host().syncDirectory(path("dir")), 0);
  EXPECT_EQ(host().syncDirectory(path("file")), ENOTDIR);
}

TEST_P(HostContractTest, RenameReplacingTakesPlaceOfExistingFile) {
  put("TEMP.BBS", "new list");
  put("RAVLIN.BBS", "old list");
  ASSERT_EQ(host().renameReplacing(path("TEMP.BBS"), path("RAVLIN.BBS")), 0);
  EXPECT_EQ(text("RAVLIN.BBS"), "new list");
  HostFileStatus status;
  EXPECT_EQ(host().status(path("TEMP.BBS"), status), ENOENT);
  EXPECT_EQ(host().renameReplacing(path("TEMP.BBS"), path("RAVLIN.BBS")), ENOENT);
}

TEST_P(HostContractTest, ListsEntriesWithoutDotEntries) {
  put("one.txt", "1");
  put(".hidden", "h");
  harness_->makeDirectory(path("sub"));
  std::vector<std::string> names;
  ASSERT_EQ(host().listDirectory(harness_->root(), names), 0);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".hidden", "one.txt", "sub"}));
}

TEST_P(HostContractTest, ReaderOfFileBeingWrittenSeesOnlyWhatWasWritten) {
  ASSERT_EQ(host().createFile(path("TEMP.BBS")), 0);
  HostHandle writer = -1;
  HostHandle reader = -1;
  ASSERT_EQ(host().openForWriting(path("TEMP.BBS"), writer), 0);
  ASSERT_EQ(host().openForReading(path("TEMP.BBS"), reader), 0);
  char buffer[16];
  std::size_t got = 99;
  std::size_t taken = 0;
  ASSERT_EQ(host().read(reader, buffer, sizeof buffer, got), 0);
  EXPECT_EQ(got, 0u);
  ASSERT_EQ(host().write(writer, "abc", 3, taken), 0);
  ASSERT_EQ(host().read(reader, buffer, sizeof buffer, got), 0);
  EXPECT_EQ(std::string(buffer, got), "abc");
  ASSERT_EQ(host().write(writer, "de", 2, taken), 0);
  ASSERT_EQ(host().read(reader, buffer, sizeof buffer, got), 0);
  EXPECT_EQ(std::string(buffer, got), "de");
  EXPECT_EQ(host().close(reader), 0);
  EXPECT_EQ(host().close(writer), 0);
}

TEST_P(HostContractTest, StatusTellsOwnerWriteBit) {
  put("a", "x");
  put("b", "x");
  HostFileStatus a;
  HostFileStatus b;
  ASSERT_EQ(host().status(path("a"), a), 0);
  EXPECT_TRUE(a.ownerWritable);
  EXPECT_FALSE(a.isDirectory);
  harness_->makeReadOnly(path("b"));
  ASSERT_EQ(host().status(path("b"), b), 0);
  EXPECT_FALSE(b.ownerWritable);
}

TEST_P(HostContractTest, LeavesReadOnlyCheckToCallers) {
  if (!harness_->runsAsRoot()) GTEST_SKIP() << "only root passes the permission check";
  put("ro", "old");
  harness_->makeReadOnly(path("ro"));
  HostHandle handle = -1;
  ASSERT_EQ(host().openForWriting(path("ro"), handle), 0);
  EXPECT_EQ(host().close(handle), 0);
  put("new", "list");
  EXPECT_EQ(host().renameReplacing(path("new"), path("ro")), 0);
}

TEST_P(HostContractTest, CreatesNewFilesOnlyWhereNothingIs) {
  HostHandle handle = -1;
  ASSERT_EQ(host().createNew(path("new"), 0666, handle), 0);
  std::size_t taken = 0;
  ASSERT_EQ(host().write(handle, "abc", 3, taken), 0);
  HostFileStatus opened;
  ASSERT_EQ(host().handleStatus(handle, opened), 0);
  EXPECT_EQ(host().close(handle), 0);
  EXPECT_EQ(text("new"), "abc");
  HostFileStatus named;
  ASSERT_EQ(host().status(path("new"), named), 0);
  EXPECT_TRUE(named.sameFileAs(opened));
  EXPECT_TRUE(named.isRegular);
  EXPECT_EQ(host().createNew(path("new"), 0666, handle), EEXIST);
  harness_->makeDirectory(path("dir"));
  EXPECT_EQ(host().createNew(path("dir"), 0666, handle), EEXIST);
  EXPECT_EQ(host().createNew(path("nodir/x"), 0666, handle), ENOENT);
  EXPECT_EQ(text("new"), "abc") << "an existing file is neither opened nor cut";
}

TEST_P(HostContractTest, RemovesNamesButNotDirectories) {
  put("file", "x");
  harness_->makeDirectory(path("dir"));
  EXPECT_EQ(host().removeName(path("file")), 0);
  HostFileStatus status;
  EXPECT_EQ(host().status(path("file"), status), ENOENT);
  EXPECT_EQ(host().removeName(path("file")), ENOENT);
  EXPECT_EQ(host().removeName(path("dir")), EISDIR);
  EXPECT_EQ(host().status(path("dir"), status), 0);
}

TEST_P(HostContractTest, GivesAnOpenFileItsPermissionsAndTellsItsIdentity) {
  HostHandle handle = -1;
  ASSERT_EQ(host().createNew(path("list"), 0600, handle), 0);
  HostFileStatus before;
  ASSERT_EQ(host().handleStatus(handle, before), 0);
  ASSERT_EQ(host().changePermissions(handle, 0640), 0);
  ASSERT_EQ(host().changeOwner(handle, kUnchangedId, before.group), 0);
  EXPECT_EQ(host().close(handle), 0);
  HostFileStatus after;
  ASSERT_EQ(host().status(path("list"), after), 0);
  EXPECT_EQ(after.permissions, 0640u);
  EXPECT_EQ(after.group, before.group);
  EXPECT_EQ(after.owner, before.owner);
  EXPECT_TRUE(after.sameFileAs(before));
  put("other", "y");
  HostFileStatus other;
  ASSERT_EQ(host().status(path("other"), other), 0);
  EXPECT_FALSE(other.sameFileAs(after));
}

TEST_P(HostContractTest, TellsTheLinkTargetOfAPathThatIsNoLink) {
  put("file", "x");
  std::string target;
  ASSERT_EQ(host().linkTarget(path("file"), target), 0);
  EXPECT_EQ(target, path("file"));
  ASSERT_EQ(host().linkTarget(path("missing"), target), 0);
  EXPECT_EQ(target, path("missing"));
  HostFileStatus status;
  ASSERT_EQ(host().linkStatus(path("file"), status), 0);
  EXPECT_FALSE(status.isLink);
}

TEST_P(HostContractTest, LocksADirectoryAndRefusesWhatCannotBeLocked) {
  harness_->makeDirectory(path("work"));
  put("file", "x");
  EXPECT_EQ(host().lockDirectory(path("work")), 0);
  EXPECT_EQ(host().lockDirectory(path("missing")), ENOENT);
  EXPECT_EQ(host().lockDirectory(path("file")), ENOTDIR);
}

// What only the fake host does: its log, fault plan, full disk, second file system and crash.
class FakeHostTest : public ::testing::Test {
 protected:
  FakeHostTest() { host_.makeDirectory("/lm/work"); }

  HostHandle openForWriting(const std::string& path) {
    HostHandle handle = -1;
    EXPECT_EQ(host_.createFile(path), 0);
    EXPECT_EQ(host_.openForWriting(path, handle), 0);
    return handle;
  }

  FakeHost host_;
};

TEST_F(FakeHostTest, LogsEachCallWithPathAndCount) {
  const HostHandle handle = openForWriting("/lm/work/TEMP.BBS");
  std::size_t taken = 0;
  ASSERT_EQ(host_.write(handle, std::string(512, 'x').data(), 512, taken), 0);
  ASSERT_EQ(host_.close(handle), 0);
  ASSERT_EQ(host_.renameReplacing("/lm/work/TEMP.BBS", "/lm/work/RAVLIN.BBS"), 0);
  const std::vector<std::string> expected = {
      "create /lm/work/TEMP.BBS", "open-write /lm/work/TEMP.BBS",
      "write /lm/work/TEMP.BBS 512", "close /lm/work/TEMP.BBS",
      "rename-replace /lm/work/TEMP.BBS /lm/work/RAVLIN.BBS"};
  EXPECT_EQ(host_.log(), expected);
  EXPECT_EQ(host_.logOf(HostCall::kWrite), std::vector<std::string>{"write /lm/work/TEMP.BBS 512"});
  EXPECT_EQ(host_.openHandleCount(), 0u);
}

TEST_F(FakeHostTest, FailsNthCallOnChosenPathOnce) {
  host_.put("/lm/work/A", "a");
  host_.put("/lm/work/B", "b");
  host_.failOn(HostCall::kOpenForReading, 2, EIO, "/lm/work/B");
  HostHandle handle = -1;
  EXPECT_EQ(host_.openForReading("/lm/work/B", handle), 0);
  EXPECT_EQ(host_.openForReading("/lm/work/A", handle), 0);  // another path: not counted
  EXPECT_EQ(host_.openForReading("/lm/work/B", handle), EIO);
  EXPECT_EQ(host_.openForReading("/lm/work/B", handle), 0);
  host_.failOn(HostCall::kRenameReplacing, 1, EPERM);
  EXPECT_EQ(host_.renameReplacing("/lm/work/A", "/lm/work/C"), EPERM);
  EXPECT_TRUE(host_.exists("/lm/work/A"));
  EXPECT_FALSE(host_.exists("/lm/work/C"));
}

TEST_F(FakeHostTest, PlannedFaultThatNeverFiresFailsTheTest) {
  EXPECT_NONFATAL_FAILURE(
      {
        FakeHost host;
        host.failOn(HostCall::kWrite, 1, ENOSPC, "/lm/work/TEMP.BBS");
      },
      "a fault was planned and never fired: write /lm/work/TEMP.BBS");
}

TEST_F(FakeHostTest, FullDiskTakesWhatFits) {
  host_.put("/lm/work/OLD", "1234");
  host_.setCapacity(10);
  const HostHandle handle = openForWriting("/lm/work/NEW");
  std::size_t taken = 0;
  EXPECT_EQ(host_.write(handle, "abcdefgh", 8, taken), ENOSPC);
  EXPECT_EQ(taken, 6u);
  EXPECT_EQ(host_.write(handle, "z", 1, taken), ENOSPC);
  EXPECT_EQ(taken, 0u);
  EXPECT_EQ(host_.close(handle), 0);
  EXPECT_EQ(host_.text("/lm/work/NEW"), "abcdef");
}

TEST_F(FakeHostTest, RenameBetweenFileSystemsIsExdev) {
  host_.put("/lm/work/TEMP.BBS", "list");
  host_.makeDirectory("/mnt/usb");
  host_.setSecondDevice("/mnt");
  EXPECT_EQ(host_.renameReplacing("/lm/work/TEMP.BBS", "/mnt/usb/TEMP.BBS"), EXDEV);
  EXPECT_EQ(host_.renameReplacing("/lm/work/TEMP.BBS", "/mnt/TEMP.BBS"), EXDEV);
  EXPECT_EQ(host_.text("/lm/work/TEMP.BBS"), "list");
}

TEST_F(FakeHostTest, CrashKeepsOnlySyncedBytesAndFinishedRenames) {
  host_.put("/lm/work/RAVLIN.BBS", "old list");
  const HostHandle synced = openForWriting("/lm/work/TEMP.BBS");
  std::size_t taken = 0;
  ASSERT_EQ(host_.write(synced, "new list", 8, taken), 0);
  ASSERT_EQ(host_.sync(synced), 0);
  ASSERT_EQ(host_.write(synced, " and more", 9, taken), 0);
  ASSERT_EQ(host_.renameReplacing("/lm/work/TEMP.BBS", "/lm/work/RAVLIN.BBS"), 0);
  const HostHandle unsynced = openForWriting("/lm/work/OTHER");
  ASSERT_EQ(host_.write(unsynced, "lost", 4, taken), 0);
  host_.crash();
  EXPECT_EQ(host_.text("/lm/work/RAVLIN.BBS"), "new list");
  EXPECT_FALSE(host_.exists("/lm/work/TEMP.BBS"));
  EXPECT_EQ(host_.text("/lm/work/OTHER"), "");
  EXPECT_EQ(host_.openHandleCount(), 0u);
  EXPECT_EQ(host_.close(synced), EBADF);
}

TEST_F(FakeHostTest, OpenHandleFollowsRenameAndOutlivesReplacement) {
  host_.put("/lm/work/A", "abc");
  host_.put("/lm/work/C", "new");
  HostHandle handle = -1;
  ASSERT_EQ(host_.openForReading("/lm/work/A", handle), 0);
  ASSERT_EQ(host_.renameReplacing("/lm/work/A", "/lm/work/B"), 0);
  ASSERT_EQ(host_.renameReplacing("/lm/work/C", "/lm/work/B"), 0);
  char buffer[8];
  std::size_t got = 0;
  ASSERT_EQ(host_.read(handle, buffer, sizeof buffer, got), 0);
  EXPECT_EQ(std::string(buffer, got), "abc");
  EXPECT_EQ(host_.close(handle), 0);
}

// What only the real host can show: links on the disk, and a lock held by another holder.
class PosixHostTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return harness_.root() + "/" + name; }
  Host& host() { return harness_.host(); }

  PosixHarness harness_;
};

TEST_F(PosixHostTest, FollowsLinksToTheirLastTargetAndNeverCreatesThroughOne) {
  std::filesystem::create_directories(path("real"));
  std::ofstream(path("real/list")) << "list";
  std::filesystem::create_symlink("real/list", path("first"));
  std::filesystem::create_symlink(path("first"), path("second"));
  std::filesystem::create_symlink("real/none", path("dangling"));
  std::string target;
  ASSERT_EQ(host().linkTarget(path("second"), target), 0);
  EXPECT_EQ(target, path("real/list"));
  ASSERT_EQ(host().linkTarget(path("dangling"), target), 0);
  EXPECT_EQ(target, path("real/none"));
  HostFileStatus status;
  ASSERT_EQ(host().linkStatus(path("first"), status), 0);
  EXPECT_TRUE(status.isLink);
  HostHandle handle = -1;
  EXPECT_EQ(host().createNew(path("dangling"), 0666, handle), EEXIST);
  EXPECT_FALSE(std::filesystem::exists(path("real/none")));
  EXPECT_EQ(host().removeName(path("first")), 0);
  EXPECT_TRUE(std::filesystem::exists(path("real/list"))) << "the link goes, not its target";
}

TEST_F(PosixHostTest, ASecondHolderOfTheLockIsRefusedUntilTheFirstGoesAway) {
  std::filesystem::create_directories(path("work"));
  {
    const std::unique_ptr<Host> first = makePosixHost();
    ASSERT_EQ(first->lockDirectory(path("work")), 0);
    const std::unique_ptr<Host> second = makePosixHost();
    EXPECT_EQ(second->lockDirectory(path("work")), EWOULDBLOCK);
  }
  const std::unique_ptr<Host> later = makePosixHost();
  EXPECT_EQ(later->lockDirectory(path("work")), 0);
}

TEST(FakeHostLockTest, ALockHeldElsewhereRefuses) {
  FakeHost host;
  host.makeDirectory("/lm/work");
  host.holdLockElsewhere("/lm/work");
  EXPECT_EQ(host.lockDirectory("/lm/work"), EWOULDBLOCK);
}

INSTANTIATE_TEST_SUITE_P(Hosts, HostContractTest,
                         ::testing::Values(HostKind::kPosix, HostKind::kFake),
                         [](const ::testing::TestParamInfo<HostKind>& kind) {
                           return kind.param == HostKind::kPosix ? "Posix" : "Fake";
                         });

}  // namespace
}  // namespace ravlin
