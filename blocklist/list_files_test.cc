/*
 * Tests the directory change and the replacement of the list on two hosts: a fake one, where
 * failures can be planted and host calls read back from a log, and the real file system through
 * the POSIX host. A test lays out files, makes the call and compares the error number it raised,
 * the files' bytes or the current directory. The replacements go through replaceByNames, which
 * takes the new list's name first and the old list's second. An errorOf result of 0 stands for a
 * call that raised nothing.
 */
#include "blocklist/list_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "platform/host.h"
#include "testing/board_fixtures.h"
#include "testing/fake_host.h"
#include "testing/run_time_errors.h"
#include "testing/text_lines.h"
#include "textio/text_file.h"

namespace ravlin {
namespace {

// Relative names in the tests resolve from /lm/work, which the constructor makes current on a host
// made anew for each test.
class ListFilesTest : public ::testing::Test {
 protected:
  ListFilesTest() { host_.setCurrentDirectory("/lm/work"); }

  std::string currentDirectory() {
    std::string path;
    EXPECT_EQ(host_.currentDirectory(path), 0);
    return path;
  }

  // Declared before files_, which is built on it: members are made in this order and destroyed in
  // the reverse one.
  FakeHost host_;
  TextFiles files_{host_};
};

// ---- changeDirectory ------------------------------------------------------------------

TEST_F(ListFilesTest, EmptyPathOrDriveAloneChangesNothing) {
  // "D:" passes although D:\WORK raises 68 further down: a letter and a colon alone return before
  // the name is formed, so the drive is not looked at.
  for (const char* path : {"", "C:", "c:", "D:"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(errorOf([&] { changeDirectory(host_, path); }), 0);
    EXPECT_EQ(currentDirectory(), "/lm/work");
  }
  // An unchanged directory could also come from a change to the same place; the empty log shows
  // that the host was not asked at all.
  EXPECT_TRUE(host_.logOf(HostCall::kChangeDirectory).empty());
}

TEST_F(ListFilesTest, RelativePathTakesNamesRelativeToNewDirectory) {
  // From /lm the name WORK\RAVLIN.BBS means the outer file, and from /lm/work the inner one, so
  // the line read tells which directory the name was resolved in.
  host_.setCurrentDirectory("/lm");
  host_.put("/lm/work/RAVLIN.BBS", "outer");
  host_.put("/lm/work/WORK/RAVLIN.BBS", "inner");
  changeDirectory(host_, "WORK");
  EXPECT_EQ(currentDirectory(), "/lm/work");
  files_.openTextFile("WORK\\RAVLIN.BBS", 1);
  EXPECT_EQ(lineOf(files_, 1), "inner");
  files_.closeTextFile(1);
}

TEST_F(ListFilesTest, ChangesToFullPathFoundWithoutRegardToCase) {
  host_.makeDirectory("/lm/files");
  changeDirectory(host_, "C:\\LM\\FILES\\");
  EXPECT_EQ(currentDirectory(), "/lm/files");
  // Taken from /lm/files, where the first change led: up to /lm, then down to work.
  changeDirectory(host_, "..\\WORK");
  EXPECT_EQ(currentDirectory(), "/lm/work");
}

TEST_F(ListFilesTest, PathThatNamesNoDirectoryIs76AndChangesNothing) {
  host_.put("/lm/work/RAVLIN.BBS", "list");
  // The list covers missing directories, a plain file, a step above the root and names with
  // characters DOS refuses. A wildcard is 64 in the replacement below, but here a bad name is
  // turned into path not found.
  for (const char* path : {"NODIR", "NODIR\\SUB", "RAVLIN.BBS", "\\..", "A<B", "W*"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(errorOf([&] { changeDirectory(host_, path); }), 76);
    EXPECT_EQ(currentDirectory(), "/lm/work");
  }
  // Only the bad-name refusal is turned into 76; a wrong drive keeps its own number.
  EXPECT_EQ(errorOf([&] { changeDirectory(host_, "D:\\WORK"); }), 68);
  host_.makeDirectory("/lm/work/SUB");
  // The directory exists, so the name passes every check and the host's own refusal is what raises
  // 76, whatever its reason.
  host_.failOn(HostCall::kChangeDirectory, 1, EACCES);
  EXPECT_EQ(errorOf([&] { changeDirectory(host_, "SUB"); }), 76);
  EXPECT_EQ(currentDirectory(), "/lm/work");
}

// ---- replaceList ----------------------------------------------------------------------

TEST_F(ListFilesTest, ReplacesListInOneRenameAndSyncsDirectory) {
  host_.put("/lm/work/TEMP.BBS", "new list");
  host_.put("/lm/work/RAVLIN.BBS", "old list");
  replaceByNames(host_, files_, "C:\\LM\\WORK\\TEMP.BBS", "C:\\LM\\WORK\\RAVLIN.BBS");
  EXPECT_EQ(host_.text("/lm/work/RAVLIN.BBS"), "new list");
  EXPECT_FALSE(host_.exists("/lm/work/TEMP.BBS"));
  const std::vector<std::string> expected = {"rename-replace /lm/work/TEMP.BBS /lm/work/RAVLIN.BBS",
                                             "sync-dir /lm/work"};
  // The two logs are joined into one list, so the comparison fails on a second rename or sync as
  // well as on a wrong path.
  std::vector<std::string> steps = host_.logOf(HostCall::kRenameReplacing);
  for (const auto& line : host_.logOf(HostCall::kSyncDirectory)) steps.push_back(line);
  EXPECT_EQ(steps, expected);
}

TEST_F(ListFilesTest, ReplacementKeepsListNameAsItIsOnHost) {
  host_.put("/lm/work/TEMP.BBS", "new list");
  host_.put("/lm/work/ravlin.bbs", "old list");
  replaceByNames(host_, files_, "TEMP.BBS", "RAVLIN.BBS");
  EXPECT_EQ(host_.text("/lm/work/ravlin.bbs"), "new list");
  // The rename must aim at the host's own spelling; aiming at the name as typed would leave two
  // lists that differ only in case.
  EXPECT_FALSE(host_.exists("/lm/work/RAVLIN.BBS"));
}

TEST_F(ListFilesTest, RefusedReplacementLeavesBothFiles) {
  struct Case {
    const char* what;
    int raised;
  };
  // A missing new list is 53 although replaceList does not look for that file before it calls
  // putNewFileInPlace.
  const Case cases[] = {
      {"list missing", 53}, {"list a directory", 53}, {"list read-only", 75}, {"list open", 55},
      {"temp open", 55},    {"temp missing", 53},     {"temp wildcard", 64},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A host for each case, so that an open file or a read-only mark does not reach the next one.
    FakeHost host;
    TextFiles files(host);
    host.setCurrentDirectory("/lm/work");
    const std::string what = c.what;
    std::string temp = "TEMP.BBS";
    if (what != "temp missing") host.put("/lm/work/TEMP.BBS", "new list");
    if (what == "list a directory") {
      host.makeDirectory("/lm/work/RAVLIN.BBS");
    } else if (what != "list missing") {
      host.put("/lm/work/RAVLIN.BBS", "old list");
    }
    if (what == "list read-only") host.setReadOnly("/lm/work/RAVLIN.BBS");
    if (what == "list open") files.openTextFile("ravlin.bbs", 3);
    if (what == "temp open") files.openTextFile("temp.bbs", 1);
    if (what == "temp wildcard") temp = "TEMP.B?S";
    EXPECT_EQ(errorOf([&] { replaceByNames(host, files, temp, "RAVLIN.BBS"); }), c.raised);
    EXPECT_TRUE(host.logOf(HostCall::kSyncDirectory).empty());
    // In the two cases left out there is no old text to compare.
    if (what != "list missing" && what != "list a directory") {
      EXPECT_EQ(host.text("/lm/work/RAVLIN.BBS"), "old list");
    }
    if (what != "temp missing") {
      EXPECT_EQ(host.text("/lm/work/TEMP.BBS"), "new list");
    }
    files.closeAllTextFiles();
  }
}

TEST_F(ListFilesTest, ListOpenUnderAnySpellingIs55) {
  host_.put("/lm/work/TEMP.BBS", "new list");
  host_.put("/lm/work/RAVLIN.BBS", "old list");
  files_.openTextFile("ravlin.bbs", 3);
  // A full DOS path, a host path and a way through the parent directory all lead to one canonical
  // name, which is what the check for open files compares.
  for (const char* name :
       {"C:\\LM\\WORK\\RAVLIN.BBS", "/lm/work/ravlin.bbs", "..\\WORK\\Ravlin.Bbs"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(errorOf([&] { replaceByNames(host_, files_, "TEMP.BBS", name); }), 55);
  }
  EXPECT_EQ(host_.text("/lm/work/RAVLIN.BBS"), "old list");
  files_.closeTextFile(3);
  // With the file closed the same replacement succeeds, so the open file was the only obstacle.
  replaceByNames(host_, files_, "TEMP.BBS", "RAVLIN.BBS");
  EXPECT_EQ(host_.text("/lm/work/RAVLIN.BBS"), "new list");
}

TEST_F(ListFilesTest, ReplacementRefusedByHostRaisesByReason) {
  // The number depends on the step as well as the host's error: EACCES is 75 from the look at the
  // list but 58 from the rename, and EINVAL is 53 or 5.
  struct Case {
    HostCall call;
    HostError error;
    int raised;
  };
  // The look at the list (by its name in the held directory) raises what its deletion
  // would have; the rename raises its reasons.
  const Case cases[] = {
      {HostCall::kLinkStatus, EACCES, 75},       {HostCall::kLinkStatus, EPERM, 75},
      {HostCall::kLinkStatus, EINVAL, 53},       {HostCall::kLinkStatus, EIO, 57},
      {HostCall::kRenameReplacing, EACCES, 58},  {HostCall::kRenameReplacing, EPERM, 58},
      {HostCall::kRenameReplacing, EEXIST, 58},  {HostCall::kRenameReplacing, ENOTEMPTY, 58},
      {HostCall::kRenameReplacing, EISDIR, 58},  {HostCall::kRenameReplacing, ENOENT, 53},
      {HostCall::kRenameReplacing, ENOTDIR, 76}, {HostCall::kRenameReplacing, EXDEV, 74},
      {HostCall::kRenameReplacing, EROFS, 70},   {HostCall::kRenameReplacing, EINVAL, 5},
      {HostCall::kRenameReplacing, EMLINK, 5},
  };
  host_.put("/lm/work/TEMP.BBS", "new list");
  host_.put("/lm/work/RAVLIN.BBS", "old list");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.call)) + " " + std::to_string(c.error));
    host_.failOn(c.call, 1, c.error, "/lm/work/RAVLIN.BBS");
    EXPECT_EQ(errorOf([&] { replaceByNames(host_, files_, "TEMP.BBS", "RAVLIN.BBS"); }), c.raised);
    // Both files must survive, also because the next case starts from them.
    EXPECT_EQ(host_.text("/lm/work/TEMP.BBS"), "new list");
    EXPECT_EQ(host_.text("/lm/work/RAVLIN.BBS"), "old list");
  }
}

TEST_F(ListFilesTest, ReplacementWhoseDirectorySyncFailsIsReported) {
  host_.put("/lm/work/TEMP.BBS", "new list");
  host_.put("/lm/work/RAVLIN.BBS", "old list");
  host_.failOn(HostCall::kSyncDirectory, 1, EIO);
  // The error is raised although the rename has already been done: the caller must learn that the
  // new name may not be on the disk.
  EXPECT_EQ(errorOf([&] { replaceByNames(host_, files_, "TEMP.BBS", "RAVLIN.BBS"); }), 57);
}

// ---- on the real file system ----------------------------------------------------------

// A fresh directory, made current for the test and the former current directory given back
// after it, since the POSIX host changes the process's own.
class RealListFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "ravlin-ops-XXXXXX");
    // mkdtemp writes the chosen name over the X's in place, so it needs the string's own buffer.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    // The temporary directory may be reached through a link, while the process's current directory
    // is reported with links resolved; without this the path comparisons could fail.
    root_ = std::filesystem::canonical(pattern);
    former_ = std::filesystem::current_path();
    std::filesystem::current_path(root_);
  }
  void TearDown() override {
    // The process leaves the directory before it is deleted, or later tests would start in one
    // that no longer exists.
    std::filesystem::current_path(former_);
    std::filesystem::remove_all(root_);
  }

  void put(const std::filesystem::path& name, const std::string& bytes) {
    // The stream is a temporary, closed at the end of the statement, so the bytes are in the file
    // before the code under test opens it.
    std::ofstream(root_ / name, std::ios::binary) << bytes;
  }
  std::string text(const std::filesystem::path& name) {
    std::ifstream in(root_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool exists(const std::filesystem::path& name) { return std::filesystem::exists(root_ / name); }

  std::unique_ptr<Host> host_ = makePosixHost();
  TextFiles files_{*host_};
  std::filesystem::path root_;
  std::filesystem::path former_;
};

TEST_F(RealListFilesTest, ReplacesTheListAndRefusesAReadOnlyOne) {
  put("TEMP.BBS", "new list");
  put("RAVLIN.BBS", "old list");
  ::chmod((root_ / "RAVLIN.BBS").c_str(), 0444);
  // Linux would allow this rename, since it asks for write permission on the directory and not on
  // the file; the 75 comes from replaceList's own look at the owner-write bit.
  EXPECT_EQ(errorOf([&] { replaceByNames(*host_, files_, "temp.bbs", "RAVLIN.BBS"); }), 75);
  EXPECT_EQ(text("TEMP.BBS"), "new list");
  EXPECT_EQ(text("RAVLIN.BBS"), "old list");
  ::chmod((root_ / "RAVLIN.BBS").c_str(), 0644);
  replaceByNames(*host_, files_, "TEMP.BBS", "ravlin.bbs");
  EXPECT_EQ(text("RAVLIN.BBS"), "new list");
  EXPECT_FALSE(exists("TEMP.BBS"));
}

TEST_F(RealListFilesTest, ChangesProcessCurrentDirectory) {
  std::filesystem::create_directory(root_ / "work");
  put("work/RAVLIN.BBS", "list");
  changeDirectory(*host_, "WORK");
  EXPECT_EQ(std::filesystem::current_path(), root_ / "work");
  files_.openTextFile("ravlin.bbs", 1);
  EXPECT_EQ(lineOf(files_, 1), "list");
  files_.closeTextFile(1);
  // Relative to work by now; the failed change must leave the process there.
  EXPECT_EQ(errorOf([&] { changeDirectory(*host_, "NODIR"); }), 76);
  EXPECT_EQ(std::filesystem::current_path(), root_ / "work");
}

}  // namespace
}  // namespace ravlin
