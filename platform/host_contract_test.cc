// One set of expectations for every Host: the POSIX host on a fresh directory of the real
// file system and the in-memory FakeHost must answer alike, errno for errno.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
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

#include "platform/host.h"
#include "testing/fake_host.h"

namespace ravlin {
namespace {

// What a test needs besides the Host: an empty directory of its own, and the two set-up
// steps the Host does not offer.
class HostHarness {
 public:
  // The fixture deletes its harness through a pointer to this type, and PosixHarness relies on its
  // own destructor running to clear its directory off the disk.
  virtual ~HostHarness() = default;
  virtual Host& host() = 0;
  // An absolute path with no slash at its end: the fixture's path() puts the slash in before each
  // name.
  virtual std::string root() const = 0;
  virtual void makeDirectory(const std::string& path) = 0;
  virtual void makeReadOnly(const std::string& path) = 0;
  // What processIdentity is expected to report as startedAsRoot; when it is true, the expected
  // user is 0 as well.
  virtual bool runsAsRoot() const = 0;
};

// Owns one temporary directory of the real file system from construction to destruction, so it
// must not be copied: two owners would both remove the same tree.
class PosixHarness final : public HostHarness {
 public:
  // A failed mkdtemp throws from the constructor, so the destructor never runs and remove_all is
  // not reached with a root_ that names nothing.
  PosixHarness() : host_(makePosixHost()) {
    // mkdtemp needs the six X characters at the very end and writes the chosen name over them,
    // which is why the pattern is a string of its own that can be changed.
    std::string pattern = (std::filesystem::temp_directory_path() / "ravlin-host-XXXXXX");
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::filesystem::filesystem_error("mkdtemp",
                                              std::error_code(errno, std::generic_category()));
    }
    // The temporary directory may itself be reached through a symbolic link; canonical resolves
    // that, so the root the tests build their paths from has no link in it.
    root_ = std::filesystem::canonical(pattern).string();
  }
  // This body runs before the members are destroyed, so host_ may still hold handles in the tree.
  // Linux lets names be removed while open handles refer to them, and remove_all takes away links
  // without touching what they name.
  ~PosixHarness() override { std::filesystem::remove_all(root_); }
  PosixHarness(const PosixHarness&) = delete;
  PosixHarness& operator=(const PosixHarness&) = delete;
  Host& host() override { return *host_; }
  std::string root() const override { return root_; }
  // Missing parent directories are made too, and a directory that exists already is accepted.
  void makeDirectory(const std::string& path) override {
    std::filesystem::create_directories(path);
  }
  // 0444 clears the write bit for owner, group and others; the owner's is the one that
  // HostFileStatus::ownerWritable reports.
  void makeReadOnly(const std::string& path) override { ::chmod(path.c_str(), 0444); }
  bool runsAsRoot() const override { return ::geteuid() == 0; }

 private:
  std::unique_ptr<Host> host_;
  std::string root_;
};

// Keeps its whole file system inside its own FakeHost, so the fixed root name cannot clash between
// tests and nothing has to be cleaned up afterwards.
class FakeHarness final : public HostHarness {
 public:
  // The root must exist before a test opens it. A virtual call made in a constructor runs this
  // class's own version, and host_ is already built when the body starts.
  FakeHarness() { host_.makeDirectory(root()); }
  Host& host() override { return host_; }
  std::string root() const override { return "/contract"; }
  void makeDirectory(const std::string& path) override { host_.makeDirectory(path); }
  void makeReadOnly(const std::string& path) override { host_.setReadOnly(path); }
  // The fake starts out reporting user 0 and a start by root, whoever really runs the tests;
  // TellsWhoTheProcessIs holds it to that.
  bool runsAsRoot() const override { return true; }

 private:
  FakeHost host_;
};

enum class HostKind { kPosix, kFake };

// Runs each test body once for each HostKind. The tests speak to the Host interface and to the
// harness only, so an expectation that holds for one host and not for the other shows up as a
// failure of that one variant.
class HostContractTest : public ::testing::TestWithParam<HostKind> {
 protected:
  // Each test gets a new harness, and with it an empty root, so a name left by one test cannot
  // change the result of another.
  void SetUp() override {
    if (GetParam() == HostKind::kPosix) {
      harness_ = std::make_unique<PosixHarness>();
    } else {
      harness_ = std::make_unique<FakeHarness>();
    }
  }

  Host& host() { return harness_->host(); }
  std::string path(const std::string& name) const { return harness_->root() + "/" + name; }

  // Writes a whole file through the Host, as a new text file's making, write-out and close
  // do: whatever had the name removed, a new file made where nothing is.
  void put(const std::string& name, const std::string& bytes) {
    // Splits at the last slash, because createNewAt and removeNameAt take one name inside an open
    // directory. "work/RAVLIN.BBS" gives the directory root/work and the name "RAVLIN.BBS"; a name
    // with no slash lies in the root itself.
    const std::size_t slash = name.rfind('/');
    const std::string where =
        slash == std::string::npos ? harness_->root() : path(name.substr(0, slash));
    HostHandle directory = -1;
    // An ASSERT that fails here leaves only this helper, not the test that called it, and gtest
    // allows ASSERT only in functions that return void.
    ASSERT_EQ(host().openDirectory(kCurrentDirectoryHandle, where, directory), 0);
    const std::string last = name.substr(slash == std::string::npos ? 0 : slash + 1);
    // The old name has to go first, since createNewAt answers EEXIST for anything that has the
    // name. ENOENT is the usual result for a new file and is accepted.
    const HostError removed = host().removeNameAt(directory, last);
    ASSERT_TRUE(removed == 0 || removed == ENOENT) << removed;
    HostHandle handle = -1;
    ASSERT_EQ(host().createNewAt(directory, last, 0666, handle), 0);
    std::size_t taken = 0;
    ASSERT_EQ(host().write(handle, bytes.data(), bytes.size(), taken), 0);
    ASSERT_EQ(taken, bytes.size());
    ASSERT_EQ(host().close(handle), 0);
  }

  // The whole file read through the Host; "<errno N>" when it cannot be opened.
  std::string text(const std::string& name) {
    HostHandle handle = -1;
    // Any nonzero HostError counts as true here. The errno comes back in the text, so a file that
    // cannot be opened is never mistaken for an empty one, which gives "".
    if (HostError e = host().openForReading(path(name), handle)) {
      return "<errno " + std::to_string(e) + ">";
    }
    std::string bytes;
    char block[7];  // small, so that a file takes several reads
    for (;;) {
      // Set to 0 for each read, and a read that gives 0 bytes ends the loop. Ten bytes are read as
      // 7, then 3, then 0.
      std::size_t got = 0;
      // EXPECT and not ASSERT, because this function returns a value.
      EXPECT_EQ(host().read(handle, block, sizeof block, got), 0);
      if (got == 0) break;
      bytes.append(block, got);
    }
    EXPECT_EQ(host().close(handle), 0);
    return bytes;
  }

  // The harness's directory, held open.
  HostHandle root() {
    HostHandle directory = -1;
    EXPECT_EQ(host().openDirectory(kCurrentDirectoryHandle, harness_->root(), directory), 0);
    return directory;
  }

  std::unique_ptr<HostHarness> harness_;
};

TEST_P(HostContractTest, MissingFileIsEnoent) {
  // An ordinary file that serves below as a step on the way which is no directory, to tell ENOTDIR
  // from ENOENT.
  put("file", "x");
  HostHandle handle = -1;
  HostFileStatus status;
  std::vector<std::string> names;
  EXPECT_EQ(host().openForReading(path("missing"), handle), ENOENT);
  EXPECT_EQ(host().status(path("missing"), status), ENOENT);
  const HostHandle directory = root();
  EXPECT_EQ(host().renameReplacingAt(directory, "missing", directory, "other"), ENOENT);
  EXPECT_EQ(host().listDirectory(path("missing"), names), ENOENT);
  EXPECT_EQ(host().openForReadingAt(directory, "missing", handle), ENOENT);
  EXPECT_EQ(host().linkStatusAt(directory, "missing", status), ENOENT);
  EXPECT_EQ(host().openDirectory(directory, "missing", handle), ENOENT);
  EXPECT_EQ(host().openDirectory(directory, "file", handle), ENOTDIR);
  EXPECT_EQ(host().changeDirectory(path("missing")), ENOENT);
  // A directory missing on the way is ENOENT too; a file on the way is ENOTDIR.
  EXPECT_EQ(host().openForReading(path("nodir/x"), handle), ENOENT);
  // The name holds a slash here, so what is missing is a directory on the way and not the last
  // name.
  EXPECT_EQ(host().createNewAt(directory, "nodir/x", 0666, handle), ENOENT);
  EXPECT_EQ(host().removeNameAt(directory, "nodir/x"), ENOENT);
  EXPECT_EQ(host().openForReading(path("file/x"), handle), ENOTDIR);
  EXPECT_EQ(host().createNewAt(directory, "file/x", 0666, handle), ENOTDIR);
  EXPECT_EQ(host().removeNameAt(directory, "file/x"), ENOTDIR);
  EXPECT_EQ(text("missing"), "<errno " + std::to_string(ENOENT) + ">");
}

TEST_P(HostContractTest, RefusesDirectoryAsFile) {
  harness_->makeDirectory(path("dir"));
  HostHandle handle = -1;
  EXPECT_EQ(host().openForReading(path("dir"), handle), EISDIR);
  put("file", "x");
  const HostHandle directory = root();
  // A file may replace a file but not a directory, and the refusal has to name the target's kind.
  EXPECT_EQ(host().renameReplacingAt(directory, "file", directory, "dir"), EISDIR);
  EXPECT_EQ(host().openForReadingAt(directory, "dir", handle), EISDIR);
  HostHandle dir = -1;
  ASSERT_EQ(host().openDirectory(directory, "dir", dir), 0);
  // A directory handle must serve for syncing and for its own status, not only as the base of the
  // steps that take a name.
  EXPECT_EQ(host().syncDirectory(dir), 0);
  HostFileStatus status;
  ASSERT_EQ(host().handleStatus(dir, status), 0);
  EXPECT_TRUE(status.isDirectory);
}

TEST_P(HostContractTest, RenameReplacingTakesPlaceOfExistingFile) {
  put("TEMP.BBS", "new list");
  put("RAVLIN.BBS", "old list");
  const HostHandle directory = root();
  ASSERT_EQ(host().renameReplacingAt(directory, "TEMP.BBS", directory, "RAVLIN.BBS"), 0);
  EXPECT_EQ(text("RAVLIN.BBS"), "new list");
  HostFileStatus status;
  EXPECT_EQ(host().status(path("TEMP.BBS"), status), ENOENT);
  // The source name is gone after the first rename, so the same call now fails. The target must
  // survive that failure: its text is still "new list" when it is moved on below.
  EXPECT_EQ(host().renameReplacingAt(directory, "TEMP.BBS", directory, "RAVLIN.BBS"), ENOENT);
  // Into another directory, held by its own handle.
  harness_->makeDirectory(path("lists"));
  HostHandle lists = -1;
  ASSERT_EQ(host().openDirectory(directory, "lists", lists), 0);
  // Each name is looked up in its own directory handle, and the new name may differ from the old
  // one, here in case.
  ASSERT_EQ(host().renameReplacingAt(directory, "RAVLIN.BBS", lists, "ravlin.bbs"), 0);
  EXPECT_EQ(text("lists/ravlin.bbs"), "new list");
  EXPECT_EQ(host().syncDirectory(lists), 0);
}

TEST_P(HostContractTest, ReadsAFileInADirectoryAgainFromItsStart) {
  put("RAVLIN.BBS", "0123456789");
  HostHandle handle = -1;
  ASSERT_EQ(host().openForReadingAt(root(), "RAVLIN.BBS", handle), 0);
  char buffer[16];
  std::size_t got = 0;
  // Leaves the position at byte 4. Without the rewind the next read would give "456789" and not
  // all ten bytes.
  ASSERT_EQ(host().read(handle, buffer, 4, got), 0);
  EXPECT_EQ(std::string(buffer, got), "0123");
  ASSERT_EQ(host().rewind(handle), 0);
  ASSERT_EQ(host().read(handle, buffer, sizeof buffer, got), 0);
  EXPECT_EQ(std::string(buffer, got), "0123456789");
  HostFileStatus status;
  ASSERT_EQ(host().handleStatus(handle, status), 0);
  EXPECT_TRUE(status.isRegular);
  EXPECT_EQ(host().close(handle), 0);
}

TEST_P(HostContractTest, ListsEntriesWithoutDotEntries) {
  put("one.txt", "1");
  put(".hidden", "h");
  harness_->makeDirectory(path("sub"));
  std::vector<std::string> names;
  ASSERT_EQ(host().listDirectory(harness_->root(), names), 0);
  // The host may list names in whatever order it likes, so they are sorted before they are
  // compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".hidden", "one.txt", "sub"}));
}

TEST_P(HostContractTest, ReaderOfFileBeingWrittenSeesOnlyWhatWasWritten) {
  HostHandle writer = -1;
  HostHandle reader = -1;
  ASSERT_EQ(host().createNewAt(root(), "TEMP.BBS", 0666, writer), 0);
  ASSERT_EQ(host().openForReading(path("TEMP.BBS"), reader), 0);
  char buffer[16];
  // Starts at a value no read into 16 bytes can give, so the 0 checked below must have been set by
  // the host.
  std::size_t got = 99;
  std::size_t taken = 0;
  ASSERT_EQ(host().read(reader, buffer, sizeof buffer, got), 0);
  EXPECT_EQ(got, 0u);
  ASSERT_EQ(host().write(writer, "abc", 3, taken), 0);
  // The end of the file is not final: the reader met it at position 0, and now gets the three new
  // bytes although the writer has neither synced nor closed.
  ASSERT_EQ(host().read(reader, buffer, sizeof buffer, got), 0);
  EXPECT_EQ(std::string(buffer, got), "abc");
  ASSERT_EQ(host().write(writer, "de", 2, taken), 0);
  // The reader goes on from its own position, 3, so it gets "de" and not "abcde".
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

// A name is removed or replaced whatever the file's owner-write bit: the read-only check
// is the callers' own.
TEST_P(HostContractTest, LeavesReadOnlyCheckToCallers) {
  // On Linux, replacing or removing a name needs write permission on the directory, not on the
  // file, so the cleared bit on "ro" and "gone" does not stop either step.
  put("ro", "old");
  harness_->makeReadOnly(path("ro"));
  put("new", "list");
  const HostHandle directory = root();
  EXPECT_EQ(host().renameReplacingAt(directory, "new", directory, "ro"), 0);
  EXPECT_EQ(text("ro"), "list");
  put("gone", "x");
  harness_->makeReadOnly(path("gone"));
  EXPECT_EQ(host().removeNameAt(directory, "gone"), 0);
  HostFileStatus status;
  EXPECT_EQ(host().status(path("gone"), status), ENOENT);
}

TEST_P(HostContractTest, CreatesNewFilesOnlyWhereNothingIs) {
  HostHandle handle = -1;
  const HostHandle directory = root();
  ASSERT_EQ(host().createNewAt(directory, "new", 0666, handle), 0);
  std::size_t taken = 0;
  ASSERT_EQ(host().write(handle, "abc", 3, taken), 0);
  HostFileStatus opened;
  // Taken while the file is open, to be compared later with the status found by name: the same
  // device and inode prove that the name leads to the file that was created.
  ASSERT_EQ(host().handleStatus(handle, opened), 0);
  EXPECT_EQ(host().close(handle), 0);
  EXPECT_EQ(text("new"), "abc");
  HostFileStatus named;
  ASSERT_EQ(host().status(path("new"), named), 0);
  EXPECT_TRUE(named.sameFileAs(opened));
  EXPECT_TRUE(named.isRegular);
  EXPECT_EQ(host().createNewAt(directory, "new", 0666, handle), EEXIST);
  harness_->makeDirectory(path("dir"));
  EXPECT_EQ(host().createNewAt(directory, "dir", 0666, handle), EEXIST);
  EXPECT_EQ(host().createNewAt(directory, "nodir/x", 0666, handle), ENOENT);
  EXPECT_EQ(text("new"), "abc") << "an existing file is neither opened nor cut";
}

TEST_P(HostContractTest, RemovesNamesButNotDirectories) {
  put("file", "x");
  harness_->makeDirectory(path("dir"));
  const HostHandle directory = root();
  EXPECT_EQ(host().removeNameAt(directory, "file"), 0);
  HostFileStatus status;
  EXPECT_EQ(host().status(path("file"), status), ENOENT);
  EXPECT_EQ(host().removeNameAt(directory, "file"), ENOENT);
  // unlink on Linux gives EISDIR for a directory, where some other systems give EPERM; the fake
  // has to follow Linux.
  EXPECT_EQ(host().removeNameAt(directory, "dir"), EISDIR);
  EXPECT_EQ(host().status(path("dir"), status), 0);
}

TEST_P(HostContractTest, GivesAnOpenFileItsPermissionsAndTellsItsIdentity) {
  HostHandle handle = -1;
  // Created as 0600 so that the later 0640 is a visible change: it adds read permission for the
  // group.
  ASSERT_EQ(host().createNewAt(root(), "list", 0600, handle), 0);
  HostFileStatus before;
  ASSERT_EQ(host().handleStatus(handle, before), 0);
  ASSERT_EQ(host().changePermissions(handle, 0640), 0);
  // The group is set to the one the file has already, which its owner may do without being root,
  // so this step works for any user who runs the tests.
  ASSERT_EQ(host().changeOwner(handle, kUnchangedId, before.group), 0);
  EXPECT_EQ(host().close(handle), 0);
  HostFileStatus after;
  ASSERT_EQ(host().status(path("list"), after), 0);
  EXPECT_EQ(after.permissions, 0640u);
  EXPECT_EQ(after.group, before.group);
  EXPECT_EQ(after.owner, before.owner);
  EXPECT_TRUE(after.sameFileAs(before));
  // Both files exist at the same time, so their inodes must differ. Once a file is removed, its
  // inode number may be used again.
  put("other", "y");
  HostFileStatus other;
  ASSERT_EQ(host().status(path("other"), other), 0);
  EXPECT_FALSE(other.sameFileAs(after));
}

TEST_P(HostContractTest, TellsThatANameIsNoLink) {
  put("file", "x");
  const HostHandle directory = root();
  // Filled beforehand to show that a failed readLinkAt leaves the caller's string alone. This
  // local hides the fixture's text() within the test.
  std::string text = "unchanged";
  EXPECT_EQ(host().readLinkAt(directory, "file", text), EINVAL);
  EXPECT_EQ(host().readLinkAt(directory, "missing", text), ENOENT);
  EXPECT_EQ(text, "unchanged");
  HostFileStatus status;
  ASSERT_EQ(host().linkStatusAt(directory, "file", status), 0);
  EXPECT_FALSE(status.isLink);
  EXPECT_TRUE(status.isRegular);
}

TEST_P(HostContractTest, LocksAHeldDirectory) {
  harness_->makeDirectory(path("work"));
  HostHandle work = -1;
  ASSERT_EQ(host().openDirectory(kCurrentDirectoryHandle, path("work"), work), 0);
  EXPECT_EQ(host().lockDirectory(work), 0);
}

TEST_P(HostContractTest, TellsWhoTheProcessIs) {
  const ProcessIdentity identity = host().processIdentity();
  EXPECT_EQ(identity.startedAsRoot, harness_->runsAsRoot());
  // The user number is known in advance only for root; for anyone else the start flag alone is
  // compared.
  if (harness_->runsAsRoot()) {
    EXPECT_EQ(identity.user, 0u);
  }
}

TEST_P(HostContractTest, AStepInsideAHeldDirectoryStaysThereWhenItsPathIsTaken) {
  harness_->makeDirectory(path("work"));
  HostHandle work = -1;
  ASSERT_EQ(host().openDirectory(kCurrentDirectoryHandle, path("work"), work), 0);
  put("work/RAVLIN.BBS", "list");
  HostHandle handle = -1;
  ASSERT_EQ(host().createNewAt(work, "TEMP.BBS", 0644, handle), 0);
  EXPECT_EQ(host().close(handle), 0);
  EXPECT_EQ(text("work/TEMP.BBS"), "");
  // Puts the empty new file over the one that held "list". The "" read afterwards therefore shows
  // that the rename happened, since a file that could not be opened would read as "<errno N>".
  ASSERT_EQ(host().renameReplacingAt(work, "TEMP.BBS", work, "RAVLIN.BBS"), 0);
  EXPECT_EQ(text("work/RAVLIN.BBS"), "");
}

// What only the fake host does: its log, fault plan, full disk, second file system and crash.
class FakeHostTest : public ::testing::Test {
 protected:
  FakeHostTest() { host_.makeDirectory("/lm/work"); }

  // A new file of /lm/work, open for writing.
  HostHandle createNew(const std::string& name) {
    // The directory is fetched through work(), so in a test's first call the log is cleared before
    // the creation is logged.
    HostHandle handle = -1;
    EXPECT_EQ(host_.createNewAt(work(), name, 0666, handle), 0);
    return handle;
  }

  // /lm/work, held open; the open is not left in the log.
  HostHandle work() {
    // Opened on first use and kept. That first call empties the whole log, including whatever was
    // logged before it; later calls return the kept handle and log nothing.
    if (work_ < 0) {
      EXPECT_EQ(host_.openDirectory(kCurrentDirectoryHandle, "/lm/work", work_), 0);
      host_.clearLog();
    }
    return work_;
  }

  FakeHost host_;
  HostHandle work_ = -1;
};

TEST_F(FakeHostTest, LogsEachCallWithPathAndCount) {
  const HostHandle handle = createNew("TEMP.BBS");
  std::size_t taken = 0;
  // The temporary string lives until the end of the full statement, so the pointer from data() is
  // valid throughout the call.
  ASSERT_EQ(host_.write(handle, std::string(512, 'x').data(), 512, taken), 0);
  ASSERT_EQ(host_.close(handle), 0);
  ASSERT_EQ(host_.renameReplacingAt(work(), "TEMP.BBS", work(), "RAVLIN.BBS"), 0);
  // Steps made through a directory handle are logged with the full path, and a write also with its
  // byte count, so tests can compare calls as plain text.
  const std::vector<std::string> expected = {
      "create-new /lm/work/TEMP.BBS", "write /lm/work/TEMP.BBS 512", "close /lm/work/TEMP.BBS",
      "rename-replace /lm/work/TEMP.BBS /lm/work/RAVLIN.BBS"};
  EXPECT_EQ(host_.log(), expected);
  EXPECT_EQ(host_.logOf(HostCall::kWrite), std::vector<std::string>{"write /lm/work/TEMP.BBS 512"});
  // The directory from work() is still held at this point, so the count covers open files and not
  // directory handles.
  EXPECT_EQ(host_.openHandleCount(), 0u);
}

TEST_F(FakeHostTest, FailsNthCallOnChosenPathOnce) {
  host_.put("/lm/work/A", "a");
  host_.put("/lm/work/B", "b");
  // Plans EIO for the second opening of B. The first opening of B counts as one, the opening of A
  // does not count, the next of B fails, and the one after it succeeds because the fault is used
  // up.
  host_.failOn(HostCall::kOpenForReading, 2, EIO, "/lm/work/B");
  HostHandle handle = -1;
  EXPECT_EQ(host_.openForReading("/lm/work/B", handle), 0);
  EXPECT_EQ(host_.openForReading("/lm/work/A", handle), 0);  // another path: not counted
  EXPECT_EQ(host_.openForReading("/lm/work/B", handle), EIO);
  EXPECT_EQ(host_.openForReading("/lm/work/B", handle), 0);
  // With no path given, the fault applies to the next rename whatever its names are. The failed
  // rename must leave A in place and make no C.
  host_.failOn(HostCall::kRenameReplacing, 1, EPERM);
  EXPECT_EQ(host_.renameReplacingAt(work(), "A", work(), "C"), EPERM);
  EXPECT_TRUE(host_.exists("/lm/work/A"));
  EXPECT_FALSE(host_.exists("/lm/work/C"));
}

TEST_F(FakeHostTest, PlannedFaultThatNeverFiresFailsTheTest) {
  // The host lives inside the block, so it is destroyed, and reports the unused fault, while gtest
  // is still catching failures. The text need only be a part of the reported message.
  EXPECT_NONFATAL_FAILURE(
      {
        FakeHost host;
        host.failOn(HostCall::kWrite, 1, ENOSPC, "/lm/work/TEMP.BBS");
      },
      "a fault was planned and never fired: write /lm/work/TEMP.BBS");
}

TEST_F(FakeHostTest, FullDiskTakesWhatFits) {
  host_.put("/lm/work/OLD", "1234");
  // The capacity covers all files together: OLD uses 4 of the 10 bytes, so 6 are left. Of the 8
  // bytes offered "abcdef" is taken along with ENOSPC, and the next write takes none.
  host_.setCapacity(10);
  const HostHandle handle = createNew("NEW");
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
  // Puts /mnt and what lies below it on another device, so both the directory inside it and /mnt
  // itself must refuse a rename from /lm/work.
  host_.setSecondDevice("/mnt");
  HostHandle usb = -1;
  HostHandle mnt = -1;
  ASSERT_EQ(host_.openDirectory(kCurrentDirectoryHandle, "/mnt/usb", usb), 0);
  ASSERT_EQ(host_.openDirectory(kCurrentDirectoryHandle, "/mnt", mnt), 0);
  EXPECT_EQ(host_.renameReplacingAt(work(), "TEMP.BBS", usb, "TEMP.BBS"), EXDEV);
  EXPECT_EQ(host_.renameReplacingAt(work(), "TEMP.BBS", mnt, "TEMP.BBS"), EXDEV);
  EXPECT_EQ(host_.text("/lm/work/TEMP.BBS"), "list");
}

TEST_F(FakeHostTest, CrashKeepsOnlySyncedBytesAndFinishedRenames) {
  host_.put("/lm/work/RAVLIN.BBS", "old list");
  const HostHandle synced = createNew("TEMP.BBS");
  std::size_t taken = 0;
  ASSERT_EQ(host_.write(synced, "new list", 8, taken), 0);
  // Marks the first 8 bytes as lasting. The 9 bytes of " and more" written next are not synced, so
  // the crash drops them.
  ASSERT_EQ(host_.sync(synced), 0);
  ASSERT_EQ(host_.write(synced, " and more", 9, taken), 0);
  ASSERT_EQ(host_.renameReplacingAt(work(), "TEMP.BBS", work(), "RAVLIN.BBS"), 0);
  const HostHandle unsynced = createNew("OTHER");
  ASSERT_EQ(host_.write(unsynced, "lost", 4, taken), 0);
  // The finished rename survives, so RAVLIN.BBS holds the synced "new list". OTHER keeps its name
  // but loses its unsynced bytes, and handles from before the crash are dead, hence the EBADF
  // below.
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
  // The open file moves from A to B, and the next rename then puts C over it. The handle belongs
  // to the file and not to its name, so it still reads "abc" and not "new".
  ASSERT_EQ(host_.renameReplacingAt(work(), "A", work(), "B"), 0);
  ASSERT_EQ(host_.renameReplacingAt(work(), "C", work(), "B"), 0);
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

TEST_F(PosixHostTest, StepsInsideADirectoryNeverFollowALinkThere) {
  std::filesystem::create_directories(path("real"));
  std::ofstream(path("real/list")) << "list";
  // Relative link texts are resolved from the directory that holds the link, so this one leads to
  // real/list under the harness's root.
  std::filesystem::create_symlink("real/list", path("link"));
  std::filesystem::create_symlink("real/none", path("dangling"));
  HostHandle directory = -1;
  ASSERT_EQ(host().openDirectory(kCurrentDirectoryHandle, harness_.root(), directory), 0);
  std::string text;
  ASSERT_EQ(host().readLinkAt(directory, "link", text), 0);
  EXPECT_EQ(text, "real/list");
  HostFileStatus status;
  ASSERT_EQ(host().linkStatusAt(directory, "link", status), 0);
  EXPECT_TRUE(status.isLink);
  HostHandle handle = -1;
  EXPECT_EQ(host().openForReadingAt(directory, "link", handle), ELOOP);
  // Creating through a link that leads nowhere could make the file it names. The link itself
  // counts as something that has the name, so the call is refused and real/none must not appear.
  EXPECT_EQ(host().createNewAt(directory, "dangling", 0666, handle), EEXIST);
  EXPECT_FALSE(std::filesystem::exists(path("real/none")));
  EXPECT_EQ(host().removeNameAt(directory, "link"), 0);
  EXPECT_TRUE(std::filesystem::exists(path("real/list"))) << "the link goes, not its target";
  // A directory reached through a link is the directory itself.
  std::filesystem::create_directory_symlink("real", path("through"));
  HostHandle through = -1;
  // openDirectory differs from the other steps: it does follow a link, so the handle holds "real"
  // and its list can be opened.
  ASSERT_EQ(host().openDirectory(directory, "through", through), 0);
  ASSERT_EQ(host().openForReadingAt(through, "list", handle), 0);
  EXPECT_EQ(host().close(handle), 0);
}

TEST_F(PosixHostTest, AFifoOpensAtOnceAndIsToldApart) {
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0644), 0);
  HostHandle directory = -1;
  ASSERT_EQ(host().openDirectory(kCurrentDirectoryHandle, harness_.root(), directory), 0);
  HostHandle handle = -1;
  ASSERT_EQ(host().openForReadingAt(directory, "fifo", handle), 0) << "no wait for a writer";
  HostFileStatus status;
  ASSERT_EQ(host().handleStatus(handle, status), 0);
  // Opening succeeds for a FIFO, so a caller that wants an ordinary file has to ask for the
  // handle's status and check this flag.
  EXPECT_FALSE(status.isRegular);
  EXPECT_EQ(host().close(handle), 0);
}

TEST_F(PosixHostTest, AHeldDirectoryStaysTheSameWhenItsPathIsRepointed) {
  std::filesystem::create_directories(path("a"));
  std::filesystem::create_directories(path("b"));
  std::filesystem::create_directory_symlink("a", path("work"));
  HostHandle work = -1;
  ASSERT_EQ(host().openDirectory(kCurrentDirectoryHandle, path("work"), work), 0);
  // Removes only the link, not directory a. The path then leads to b while the handle still holds
  // a, so the file must turn up in a.
  std::filesystem::remove(path("work"));
  std::filesystem::create_directory_symlink("b", path("work"));
  HostHandle handle = -1;
  ASSERT_EQ(host().createNewAt(work, "TEMP.BBS", 0644, handle), 0);
  EXPECT_EQ(host().close(handle), 0);
  ASSERT_EQ(host().renameReplacingAt(work, "TEMP.BBS", work, "RAVLIN.BBS"), 0);
  EXPECT_TRUE(std::filesystem::exists(path("a/RAVLIN.BBS")));
  EXPECT_FALSE(std::filesystem::exists(path("b/RAVLIN.BBS")));
}

TEST_F(PosixHostTest, ADirectoryThatCannotBeReadIsHeldButNotLocked) {
  // Permission bits do not hold root back from reading, so the case cannot be set up for that
  // user.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every directory";
  std::filesystem::create_directories(path("work"));
  // 0300 lets the owner search the directory and change its names, but not read it.
  ASSERT_EQ(::chmod(path("work").c_str(), 0300), 0);
  HostHandle work = -1;
  ASSERT_EQ(host().openDirectory(kCurrentDirectoryHandle, path("work"), work), 0);
  EXPECT_EQ(host().lockDirectory(work), EBADF);
  ::chmod(path("work").c_str(), 0700);
}

TEST_F(PosixHostTest, ASecondHolderOfTheLockIsRefusedUntilTheFirstGoesAway) {
  std::filesystem::create_directories(path("work"));
  // Each call opens a handle of its own through the given host and leaves it open, since the lock
  // lasts as long as the host does.
  const auto lock = [&](Host& host) {
    HostHandle work = -1;
    EXPECT_EQ(host.openDirectory(kCurrentDirectoryHandle, path("work"), work), 0);
    return host.lockDirectory(work);
  };
  {
    const std::unique_ptr<Host> first = makePosixHost();
    ASSERT_EQ(lock(*first), 0);
    // The second host is in the same process, and is refused all the same: the lock belongs to the
    // host that took it. The end of this block destroys both hosts, which frees the directory for
    // the third.
    const std::unique_ptr<Host> second = makePosixHost();
    EXPECT_EQ(lock(*second), EWOULDBLOCK);
  }
  const std::unique_ptr<Host> later = makePosixHost();
  EXPECT_EQ(lock(*later), 0);
}

TEST(FakeHostLockTest, ALockHeldElsewhereRefusesAndAnUnreadableDirectoryCannotBeLocked) {
  FakeHost host;
  host.makeDirectory("/lm/work");
  host.makeDirectory("/lm/closed");
  host.holdLockElsewhere("/lm/work");
  HostHandle work = -1;
  ASSERT_EQ(host.openDirectory(kCurrentDirectoryHandle, "/lm/work", work), 0);
  EXPECT_EQ(host.lockDirectory(work), EWOULDBLOCK);
  // The directory belongs to user 1001 without read permission, and the host then runs as that
  // user. It has to stop being root first, as root could read the directory and so lock it.
  host.setIdentity("/lm/closed", 0300, 1001, 1001);
  host.runAs(1001, 1001);
  HostHandle closed = -1;
  ASSERT_EQ(host.openDirectory(kCurrentDirectoryHandle, "/lm/closed", closed), 0);
  EXPECT_EQ(host.lockDirectory(closed), EBADF);
}

TEST(FakeHostIdentityTest, RootTakesAKnownUsersIdentityOnce) {
  FakeHost host;
  host.addUser(1001, 2002);
  // The failed attempt changes nothing: the host is still root afterwards and can take the
  // identity of a user it knows.
  EXPECT_EQ(host.takeIdentityOf(1002), ENOENT);
  ASSERT_EQ(host.takeIdentityOf(1001), 0);
  const ProcessIdentity identity = host.processIdentity();
  EXPECT_EQ(identity.user, 1001u);
  EXPECT_TRUE(identity.startedAsRoot);
  // Taking the identity gave up root, so even the same user can no longer be asked for, while
  // startedAsRoot stays true.
  EXPECT_EQ(host.takeIdentityOf(1001), EPERM) << "no way back";
}

// Makes the two variants of each contract test. The function gives each its suffix, as in
// Hosts/HostContractTest.LocksAHeldDirectory/Posix; gtest needs these suffixes to be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Hosts, HostContractTest,
                         ::testing::Values(HostKind::kPosix, HostKind::kFake),
                         [](const ::testing::TestParamInfo<HostKind>& kind) {
                           return kind.param == HostKind::kPosix ? "Posix" : "Fake";
                         });

}  // namespace
}  // namespace ravlin
