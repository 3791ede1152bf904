#include "blocklist/list_files.h"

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

#include <gtest/gtest.h>

#include "platform/host.h"
#include "testing/fake_host.h"
#include "testing/run_time_errors.h"
#include "textio/text_file.h"

namespace ravlin {
namespace {

class FileOperationsTest : public ::testing::Test {
 protected:
  FileOperationsTest() { host_.setCurrentDirectory("/lm/work"); }

  std::string currentDirectory() {
    std::string path;
    EXPECT_EQ(host_.currentDirectory(path), 0);
    return path;
  }

  FakeHost host_;
  TextFiles files_{host_};
};

// ---- deleteFiles ----------------------------------------------------------------------

TEST_F(FileOperationsTest, DeletesEveryOrdinaryFileThePatternMatches) {
  host_.put("/lm/work/A.BBS", "a");
  host_.put("/lm/work/b.bbs", "b");
  host_.put("/lm/work/C.Bbs", "c");
  host_.put("/lm/work/RAVLIN.TXT", "list");
  host_.put("/lm/work/.board.bbs", "hidden");
  host_.makeDirectory("/lm/work/SUB.BBS");
  deleteFiles(host_, files_, "*.bbs");
  EXPECT_FALSE(host_.exists("/lm/work/A.BBS"));
  EXPECT_FALSE(host_.exists("/lm/work/b.bbs"));
  EXPECT_FALSE(host_.exists("/lm/work/C.Bbs"));
  EXPECT_TRUE(host_.exists("/lm/work/RAVLIN.TXT"));
  EXPECT_TRUE(host_.exists("/lm/work/.board.bbs"));
  EXPECT_TRUE(host_.isDirectory("/lm/work/SUB.BBS"));
}

TEST_F(FileOperationsTest, ReadOnlyMatchStopsDeletionAfterEarlierOnes) {
  host_.put("/lm/work/A.BBS", "a");
  host_.put("/lm/work/B.BBS", "b");
  host_.put("/lm/work/C.BBS", "c");
  host_.setReadOnly("/lm/work/B.BBS");
  EXPECT_EQ(errorOf([&] { deleteFiles(host_, files_, "C:\\LM\\WORK\\?.BBS"); }), 75);
  EXPECT_FALSE(host_.exists("/lm/work/A.BBS"));
  EXPECT_EQ(host_.text("/lm/work/B.BBS"), "b");
  EXPECT_EQ(host_.text("/lm/work/C.BBS"), "c");
  EXPECT_TRUE(host_.logOf("remove") == std::vector<std::string>{"remove /lm/work/A.BBS"});
}

TEST_F(FileOperationsTest, NothingToDeleteIs53) {
  host_.put("/lm/work/RAVLIN.BBS", "list");
  host_.put("/lm/work/.board", "hidden");
  host_.put("/lm/work/.secret.hid", "hidden");
  host_.makeDirectory("/lm/work/SUB");
  for (const char* name : {"NONE.BBS", "*.XYZ", "NODIR\\*.BBS", "NODIR\\RAVLIN.BBS",
                           "RAVLIN.BBS\\X", "", ".board", "*.HID", "SUB", "S*", "C:\\LM\\WORK\\",
                           "\\"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(errorOf([&] { deleteFiles(host_, files_, name); }), 53);
  }
  EXPECT_TRUE(host_.logOf("remove").empty());
  EXPECT_TRUE(host_.exists("/lm/work/RAVLIN.BBS"));
}

TEST_F(FileOperationsTest, MatchesAsDosFileSearchDoes) {
  struct Case {
    const char* pattern;
    const char* file;
    bool matches;
  };
  const Case cases[] = {
      {"*.BBS", "ravlin.bbs", true},
      {"*.BBS", "ravlin.bb", false},
      {"*.BB", "ravlin.bbs", false},
      {"*", "README", true},
      {"*", "read.me", false},
      {"*.", "README", true},
      {"*.*", "read.me", true},
      {"*.*", "README", true},
      {"?.TXT", "a.txt", true},
      {"?.TXT", "ab.txt", false},
      {"A?.TXT", "a.txt", false},
      {"A*X.TXT", "abc.txt", true},  // "*" takes the rest of the part
      {"*.TXT", "allfiles.list.txt", true},
      {"ALLFILES.*", "allfiles.list.txt", false},
      {"ALLFILES.LIST.*", "allfiles.list.txt", true},
      {"LONGNAME*.ZIP", "LongNameFile.zip", true},
      {"*.T?T", "x.tXt", true},
      {"*.T?T", "x.txtx", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " " + c.file);
    FakeHost host;
    TextFiles files(host);
    host.put(std::string("/") + c.file, "x");
    EXPECT_EQ(errorOf([&] { deleteFiles(host, files, std::string("\\") + c.pattern); }),
              c.matches ? 0 : 53);
    EXPECT_EQ(host.exists(std::string("/") + c.file), !c.matches);
  }
}

TEST_F(FileOperationsTest, PlainNameDeletesOnlyTheFileItNames) {
  host_.put("/lm/work/RAVLIN.BBS", "upper");
  host_.put("/lm/work/ravlin.bbs", "lower");
  deleteFiles(host_, files_, "ravlin.bbs");
  EXPECT_FALSE(host_.exists("/lm/work/ravlin.bbs"));
  EXPECT_EQ(host_.text("/lm/work/RAVLIN.BBS"), "upper");
}

TEST_F(FileOperationsTest, DeleteOfOpenFileIs55AndFileStays) {
  host_.put("/lm/work/RAVLIN.BBS", "list");
  files_.openTextFile("ravlin.bbs", 3, FileMode::kReading);
  for (const char* name : {"C:\\LM\\WORK\\RAVLIN.BBS", "/lm/work/ravlin.bbs", "*.BBS"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(errorOf([&] { deleteFiles(host_, files_, name); }), 55);
  }
  EXPECT_EQ(host_.text("/lm/work/RAVLIN.BBS"), "list");
  files_.closeTextFile(3);
  deleteFiles(host_, files_, "RAVLIN.BBS");
  EXPECT_FALSE(host_.exists("/lm/work/RAVLIN.BBS"));
}

TEST_F(FileOperationsTest, DeletionRefusedByHostRaisesByReason) {
  struct Case {
    HostError error;
    int raised;
  };
  for (const Case& c : {Case{EACCES, 75}, Case{EPERM, 75}, Case{ENOENT, 53}, Case{EINVAL, 53}}) {
    SCOPED_TRACE(c.error);
    host_.put("/lm/work/RAVLIN.BBS", "list");
    host_.failOn("remove", 1, c.error, "/lm/work/RAVLIN.BBS");
    EXPECT_EQ(errorOf([&] { deleteFiles(host_, files_, "RAVLIN.BBS"); }), c.raised);
  }
}

TEST_F(FileOperationsTest, DeleteNameErrorsComeFromFormingTheName) {
  EXPECT_EQ(errorOf([&] { deleteFiles(host_, files_, "D:*.BBS"); }), 68);
  EXPECT_EQ(errorOf([&] { deleteFiles(host_, files_, "A|B.BBS"); }), 64);
  EXPECT_EQ(errorOf([&] { deleteFiles(host_, files_, "\\..\\*.BBS"); }), 64);
}

// ---- renameFile -----------------------------------------------------------------------

TEST_F(FileOperationsTest, RenamesFileAndMovesItBetweenDirectories) {
  host_.put("/lm/work/TEMP.BBS", "new list");
  host_.makeDirectory("/lm/old");
  renameFile(host_, files_, "temp.bbs", "RAVLIN.BBS");
  EXPECT_FALSE(host_.exists("/lm/work/TEMP.BBS"));
  EXPECT_EQ(host_.text("/lm/work/RAVLIN.BBS"), "new list");  // the case as written
  renameFile(host_, files_, "RAVLIN.BBS", "..\\OLD\\SAVED.BBS");
  EXPECT_EQ(host_.text("/lm/old/SAVED.BBS"), "new list");
}

TEST_F(FileOperationsTest, RenameOntoExistingNameIs58AndBothStay) {
  host_.put("/lm/work/TEMP.BBS", "new list");
  host_.put("/lm/work/ravlin.bbs", "old list");
  for (const char* target : {"RAVLIN.BBS", "ravlin.bbs", "C:\\LM\\WORK\\Ravlin.Bbs"}) {
    SCOPED_TRACE(target);
    EXPECT_EQ(errorOf([&] { renameFile(host_, files_, "TEMP.BBS", target); }), 58);
  }
  EXPECT_EQ(host_.text("/lm/work/TEMP.BBS"), "new list");
  EXPECT_EQ(host_.text("/lm/work/ravlin.bbs"), "old list");
}

TEST_F(FileOperationsTest, WildcardInRenameIs64BeforeHostIsAsked) {
  host_.put("/lm/work/TEMP.BBS", "new list");
  struct Case {
    const char* oldName;
    const char* newName;
  };
  for (const Case& c : {Case{"TEMP.BBS", "*.BBS"}, Case{"T?MP.BBS", "RAVLIN.BBS"},
                        Case{"*.*", "NEW.*"}}) {
    SCOPED_TRACE(std::string(c.oldName) + " " + c.newName);
    EXPECT_EQ(errorOf([&] { renameFile(host_, files_, c.oldName, c.newName); }), 64);
  }
  EXPECT_TRUE(host_.logOf("rename").empty());
  EXPECT_TRUE(host_.exists("/lm/work/TEMP.BBS"));
}

TEST_F(FileOperationsTest, RenameExaminesNewNameFirst) {
  host_.put("/lm/work/TEMP.BBS", "new list");
  host_.put("/lm/work/RAVLIN.BBS", "old list");
  files_.openTextFile("TEMP.BBS", 1, FileMode::kReading);
  // The old name is open (55), the new one has a wildcard (64): the new name's error.
  EXPECT_EQ(errorOf([&] { renameFile(host_, files_, "TEMP.BBS", "R*.BBS"); }), 64);
  files_.closeTextFile(1);
  files_.openTextFile("RAVLIN.BBS", 1, FileMode::kReading);
  EXPECT_EQ(errorOf([&] { renameFile(host_, files_, "T*.BBS", "ravlin.bbs"); }), 55);
  EXPECT_TRUE(host_.logOf("rename").empty());
}

TEST_F(FileOperationsTest, RenameOfOpenFileIs55) {
  host_.put("/lm/work/TEMP.BBS", "new list");
  files_.openTextFile("C:\\LM\\WORK\\TEMP.BBS", 1, FileMode::kWriting);
  EXPECT_EQ(errorOf([&] { renameFile(host_, files_, "temp.bbs", "RAVLIN.BBS"); }), 55);
  EXPECT_TRUE(host_.exists("/lm/work/TEMP.BBS"));
  EXPECT_FALSE(host_.exists("/lm/work/RAVLIN.BBS"));
}

TEST_F(FileOperationsTest, RefusedRenameRaisesByReason) {
  host_.put("/lm/work/TEMP.BBS", "new list");
  host_.makeDirectory("/lm/other");
  host_.setSecondDevice("/lm/other");
  struct Case {
    const char* oldName;
    const char* newName;
    int raised;
  };
  const Case cases[] = {
      {"NONE.BBS", "RAVLIN.BBS", 53},
      {"", "RAVLIN.BBS", 53},
      {"NODIR\\TEMP.BBS", "RAVLIN.BBS", 76},
      {"TEMP.BBS", "NODIR\\RAVLIN.BBS", 76},
      {"TEMP.BBS", "TEMP.BBS\\RAVLIN.BBS", 76},
      {"TEMP.BBS", "\\LM\\OTHER\\RAVLIN.BBS", 74},
      {"TEMP.BBS", "D:RAVLIN.BBS", 68},
      {"TEMP.BBS", "RAV<LIN.BBS", 64},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.oldName) + " " + c.newName);
    EXPECT_EQ(errorOf([&] { renameFile(host_, files_, c.oldName, c.newName); }), c.raised);
  }
  EXPECT_EQ(host_.text("/lm/work/TEMP.BBS"), "new list");
  EXPECT_FALSE(host_.exists("/lm/other/RAVLIN.BBS"));
}

TEST_F(FileOperationsTest, RenameRefusedByHostRaisesByReason) {
  host_.put("/lm/work/TEMP.BBS", "new list");
  struct Case {
    HostError error;
    int raised;
  };
  for (const Case& c : {Case{EACCES, 58}, Case{EPERM, 58}, Case{EEXIST, 58},
                        Case{ENOTEMPTY, 58}, Case{EXDEV, 74}, Case{EINVAL, 5},
                        Case{EMLINK, 5}}) {
    SCOPED_TRACE(c.error);
    host_.failOn("rename", 1, c.error);
    EXPECT_EQ(errorOf([&] { renameFile(host_, files_, "TEMP.BBS", "RAVLIN.BBS"); }), c.raised);
  }
  EXPECT_TRUE(host_.exists("/lm/work/TEMP.BBS"));
}

// ---- changeDirectory ------------------------------------------------------------------

TEST_F(FileOperationsTest, EmptyPathOrDriveAloneChangesNothing) {
  for (const char* path : {"", "C:", "c:", "D:"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(errorOf([&] { changeDirectory(host_, path); }), 0);
    EXPECT_EQ(currentDirectory(), "/lm/work");
  }
  EXPECT_TRUE(host_.logOf("chdir").empty());
}

TEST_F(FileOperationsTest, RelativePathTakesNamesRelativeToNewDirectory) {
  host_.setCurrentDirectory("/lm");
  host_.put("/lm/work/RAVLIN.BBS", "outer");
  host_.put("/lm/work/WORK/RAVLIN.BBS", "inner");
  changeDirectory(host_, "WORK");
  EXPECT_EQ(currentDirectory(), "/lm/work");
  deleteFiles(host_, files_, "WORK\\RAVLIN.BBS");
  EXPECT_FALSE(host_.exists("/lm/work/WORK/RAVLIN.BBS"));
  EXPECT_EQ(host_.text("/lm/work/RAVLIN.BBS"), "outer");
}

TEST_F(FileOperationsTest, ChangesToFullPathFoundWithoutRegardToCase) {
  host_.makeDirectory("/lm/files");
  changeDirectory(host_, "C:\\LM\\FILES\\");
  EXPECT_EQ(currentDirectory(), "/lm/files");
  changeDirectory(host_, "..\\WORK");
  EXPECT_EQ(currentDirectory(), "/lm/work");
}

TEST_F(FileOperationsTest, PathThatNamesNoDirectoryIs76AndChangesNothing) {
  host_.put("/lm/work/RAVLIN.BBS", "list");
  for (const char* path : {"NODIR", "NODIR\\SUB", "RAVLIN.BBS", "\\..", "A<B", "W*"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(errorOf([&] { changeDirectory(host_, path); }), 76);
    EXPECT_EQ(currentDirectory(), "/lm/work");
  }
  EXPECT_EQ(errorOf([&] { changeDirectory(host_, "D:\\WORK"); }), 68);
  host_.makeDirectory("/lm/work/SUB");
  host_.failOn("chdir", 1, EACCES);
  EXPECT_EQ(errorOf([&] { changeDirectory(host_, "SUB"); }), 76);
  EXPECT_EQ(currentDirectory(), "/lm/work");
}

// ---- replaceFile ----------------------------------------------------------------------

TEST_F(FileOperationsTest, ReplacesListInOneRenameAndSyncsDirectory) {
  host_.put("/lm/work/TEMP.BBS", "new list");
  host_.put("/lm/work/RAVLIN.BBS", "old list");
  replaceFile(host_, files_, "C:\\LM\\WORK\\TEMP.BBS", "C:\\LM\\WORK\\RAVLIN.BBS");
  EXPECT_EQ(host_.text("/lm/work/RAVLIN.BBS"), "new list");
  EXPECT_FALSE(host_.exists("/lm/work/TEMP.BBS"));
  EXPECT_TRUE(host_.logOf("remove").empty());
  const std::vector<std::string> expected = {
      "rename-replace /lm/work/TEMP.BBS /lm/work/RAVLIN.BBS", "sync-dir /lm/work"};
  std::vector<std::string> steps;
  for (const auto& line : host_.log()) {
    if (line.rfind("rename", 0) == 0 || line.rfind("sync-dir", 0) == 0) steps.push_back(line);
  }
  EXPECT_EQ(steps, expected);
}

TEST_F(FileOperationsTest, ReplacementKeepsListNameAsItIsOnHost) {
  host_.put("/lm/work/TEMP.BBS", "new list");
  host_.put("/lm/work/ravlin.bbs", "old list");
  replaceFile(host_, files_, "TEMP.BBS", "RAVLIN.BBS");
  EXPECT_EQ(host_.text("/lm/work/ravlin.bbs"), "new list");
  EXPECT_FALSE(host_.exists("/lm/work/RAVLIN.BBS"));
}

TEST_F(FileOperationsTest, RefusedReplacementLeavesBothFiles) {
  struct Case {
    const char* what;
    int raised;
  };
  const Case cases[] = {
      {"list missing", 53}, {"list a directory", 53}, {"list read-only", 75},
      {"list open", 55},    {"temp open", 55},        {"temp missing", 53},
      {"temp wildcard", 64}, {"temp on other disk", 74},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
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
    if (what == "list open") files.openTextFile("ravlin.bbs", 3, FileMode::kReading);
    if (what == "temp open") files.openTextFile("temp.bbs", 1, FileMode::kReading);
    if (what == "temp wildcard") temp = "TEMP.B?S";
    if (what == "temp on other disk") {
      host.put("/mnt/TEMP.BBS", "new list");
      host.setSecondDevice("/mnt");
      temp = "\\MNT\\TEMP.BBS";
    }
    EXPECT_EQ(errorOf([&] { replaceFile(host, files, temp, "RAVLIN.BBS"); }), c.raised);
    EXPECT_TRUE(host.logOf("sync-dir").empty());
    if (what != "list missing" && what != "list a directory") {
      EXPECT_EQ(host.text("/lm/work/RAVLIN.BBS"), "old list");
    }
    if (what != "temp missing" && what != "temp on other disk") {
      EXPECT_EQ(host.text("/lm/work/TEMP.BBS"), "new list");
    }
    files.closeAllTextFiles();
  }
}

TEST_F(FileOperationsTest, ReplacementWhoseDirectorySyncFailsIsReported) {
  host_.put("/lm/work/TEMP.BBS", "new list");
  host_.put("/lm/work/RAVLIN.BBS", "old list");
  host_.failOn("sync-dir", 1, EIO);
  EXPECT_EQ(errorOf([&] { replaceFile(host_, files_, "TEMP.BBS", "RAVLIN.BBS"); }), 57);
}

// ---- on the real file system ----------------------------------------------------------

// A fresh directory, made current for the test and the former current directory given back
// after it, since the POSIX host changes the process's own.
class RealFileOperationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "ravlin-ops-XXXXXX");
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = std::filesystem::canonical(pattern);
    former_ = std::filesystem::current_path();
    std::filesystem::current_path(root_);
  }
  void TearDown() override {
    std::filesystem::current_path(former_);
    std::filesystem::remove_all(root_);
  }

  void put(const std::filesystem::path& name, const std::string& bytes) {
    std::ofstream(root_ / name, std::ios::binary) << bytes;
  }
  std::string text(const std::filesystem::path& name) {
    std::ifstream in(root_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool exists(const std::filesystem::path& name) {
    return std::filesystem::exists(root_ / name);
  }

  std::unique_ptr<Host> host_ = makePosixHost();
  TextFiles files_{*host_};
  std::filesystem::path root_;
  std::filesystem::path former_;
};

TEST_F(RealFileOperationsTest, ReadOnlyMatchStopsDeletionAfterEarlierOnes) {
  put("A.BBS", "a");
  put("B.BBS", "b");
  put("C.BBS", "c");
  ::chmod((root_ / "B.BBS").c_str(), 0444);
  EXPECT_EQ(errorOf([&] { deleteFiles(*host_, files_, "*.bbs"); }), 75);
  EXPECT_FALSE(exists("A.BBS"));
  EXPECT_EQ(text("B.BBS"), "b");
  EXPECT_EQ(text("C.BBS"), "c");
}

TEST_F(RealFileOperationsTest, RenameOntoExistingNameIs58AndBothStay) {
  put("TEMP.BBS", "new list");
  put("RAVLIN.BBS", "old list");
  EXPECT_EQ(errorOf([&] { renameFile(*host_, files_, "temp.bbs", "RAVLIN.BBS"); }), 58);
  EXPECT_EQ(text("TEMP.BBS"), "new list");
  EXPECT_EQ(text("RAVLIN.BBS"), "old list");
  replaceFile(*host_, files_, "TEMP.BBS", "ravlin.bbs");
  EXPECT_EQ(text("RAVLIN.BBS"), "new list");
  EXPECT_FALSE(exists("TEMP.BBS"));
}

TEST_F(RealFileOperationsTest, ChangesProcessCurrentDirectory) {
  std::filesystem::create_directory(root_ / "work");
  put("work/RAVLIN.BBS", "list");
  changeDirectory(*host_, "WORK");
  EXPECT_EQ(std::filesystem::current_path(), root_ / "work");
  deleteFiles(*host_, files_, "ravlin.bbs");
  EXPECT_FALSE(exists("work/RAVLIN.BBS"));
  EXPECT_EQ(errorOf([&] { changeDirectory(*host_, "NODIR"); }), 76);
  EXPECT_EQ(std::filesystem::current_path(), root_ / "work");
}

}  // namespace
}  // namespace ravlin
