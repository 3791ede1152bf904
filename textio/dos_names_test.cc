/*
 * Checks how resolveName turns a name as given into a canonical name in capitals, a host path in
 * the host's own spelling and a flag for the directory, and which error number refuses a bad name.
 * The TEST_F cases get a new FakeHost each, so a current directory or a directory set up by one
 * test does not reach the next. The last test has no fixture: it builds a tree on the disk and
 * looks it up through makePosixHost.
 */
#include "textio/dos_names.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host.h"
#include "testing/fake_host.h"
#include "testing/run_time_errors.h"

namespace ravlin {
namespace {

class DosNamesTest : public ::testing::Test {
 protected:
  DosNamesTest() {
    host_.setCurrentDirectory("/lm/work");
    host_.put("/lm/work/gavo.dat", "x");
    host_.put("/lm/work/files/ALLFILES.TXT", "x");
    host_.put("/lm/Board/list.txt", "x");
  }

  FakeHost host_;
};

TEST_F(DosNamesTest, FormsCanonicalName) {
  struct Case {
    std::string name;
    std::string canonical;
  };
  // Relative names start from /lm/work: ..\X drops WORK and gives C:\LM\X, and ..\.. drops both
  // levels and ends at C:\. A name need not exist, a long one is not cut, and the byte e9 stays as
  // it is while the ASCII letters around it become capitals.
  const std::vector<Case> cases = {
      {"gavo.dat", "C:\\LM\\WORK\\GAVO.DAT"},
      {"..\\X", "C:\\LM\\X"},
      {"../X", "C:\\LM\\X"},
      {"c:gavo.dat", "C:\\LM\\WORK\\GAVO.DAT"},
      {"C:\\LM\\WORK\\GAVO.DAT", "C:\\LM\\WORK\\GAVO.DAT"},
      {"/lm/work/gavo.dat", "C:\\LM\\WORK\\GAVO.DAT"},
      {"\\LM\\.\\WORK\\FILES\\..\\gavo.dat", "C:\\LM\\WORK\\GAVO.DAT"},
      {"allfiles.list.txt", "C:\\LM\\WORK\\ALLFILES.LIST.TXT"},
      {".board", "C:\\LM\\WORK\\.BOARD"},
      {"ABCDEFGHIJ", "C:\\LM\\WORK\\ABCDEFGHIJ"},
      {"ABC.TEXT", "C:\\LM\\WORK\\ABC.TEXT"},
      {"files\\AllFiles.txt", "C:\\LM\\WORK\\FILES\\ALLFILES.TXT"},
      {"..\\..", "C:\\"},
      {"\\", "C:\\"},
      {"C:\\", "C:\\"},
      {"caf\xe9.txt", "C:\\LM\\WORK\\CAF\xe9.TXT"},
      {"new\\", "C:\\LM\\WORK\\NEW\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(resolveName(host_, c.name).canonical, c.canonical);
  }
}

TEST_F(DosNamesTest, RefusesBadNames) {
  struct Case {
    std::string name;
    int error;
  };
  // Two levels up from /lm/work is the root, so a third .. has nowhere to go and gives 64. A colon
  // in second place marks a drive, even behind a digit, and gives 68 here; in gavo:dat it stands
  // later and is a forbidden byte. The NUL row passes its length, since a string made from the
  // pointer alone would end at ga.
  const std::vector<Case> cases = {
      {"", 52},
      {"C:\\..\\X", 64},
      {"..\\..\\..\\X", 64},
      {"A*.BBS", 64},
      {"A?.BBS", 64},
      {"D:X", 68},
      {"d:\\lm\\work\\gavo.dat", 68},
      {"D:A*.BBS", 68},  // the drive is looked at before the bytes
      {"1:X", 68},
      {"gavo:dat", 64},
      {std::string("ga\0vo", 5), 64},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(errorOf([&] { resolveName(host_, c.name); }), c.error);
  }
}

TEST_F(DosNamesTest, RefusesEachForbiddenByte) {
  std::string refused = "\"+,:;<=>[]|";
  for (int byte = 0x01; byte < 0x20; ++byte) refused += static_cast<char>(byte);
  for (char c : refused) {
    // The byte stands third so that the colon is tested as a byte; in second place it would mark a
    // drive and give 68.
    const std::string name = std::string("AB") + c + "C.TXT";
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c)));
    EXPECT_EQ(errorOf([&] { resolveName(host_, name); }), 64);
  }
}

TEST_F(DosNamesTest, FindsHostSpelling) {
  struct Case {
    std::string name;
    std::string hostPath;
    std::string hostDirectory;
    bool directoryExists;
  };
  // A component without a match on the host, such as NODIR, stays as written. gavo.dat is found
  // but is a file, so directoryExists is false. A name that means a directory itself gives it as
  // both path and directory.
  const std::vector<Case> cases = {
      {"FILES\\allfiles.txt", "/lm/work/files/ALLFILES.TXT", "/lm/work/files", true},
      {"GAVO.DAT", "/lm/work/gavo.dat", "/lm/work", true},
      {"C:\\LM\\BOARD\\LIST.TXT", "/lm/Board/list.txt", "/lm/Board", true},
      // A file that is to be created keeps the case as written.
      {"\\LM\\WORK\\TEMP.BBS", "/lm/work/TEMP.BBS", "/lm/work", true},
      {"NODIR\\X.TXT", "/lm/work/NODIR/X.TXT", "/lm/work/NODIR", false},
      {"gavo.dat\\X.TXT", "/lm/work/gavo.dat/X.TXT", "/lm/work/gavo.dat", false},
      {"..\\board\\", "/lm/Board", "/lm/Board", true},
      {"C:", "/lm/work", "/lm/work", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DosName resolved = resolveName(host_, c.name);
    EXPECT_EQ(resolved.hostPath, c.hostPath);
    EXPECT_EQ(resolved.hostDirectory, c.hostDirectory);
    EXPECT_EQ(resolved.directoryExists, c.directoryExists);
  }
}

TEST_F(DosNamesTest, PrefersSpellingAsWrittenThenFirstInByteOrder) {
  // Made in this order, so the host lists them so; byte order puts "DATA" first.
  host_.makeDirectory("/lm/work/data");
  host_.makeDirectory("/lm/work/Data");
  host_.makeDirectory("/lm/work/DATA");
  EXPECT_EQ(resolveName(host_, "DaTa\\X").hostPath, "/lm/work/DATA/X");
  // An exact match wins although DATA sorts before it.
  EXPECT_EQ(resolveName(host_, "Data\\X").hostPath, "/lm/work/Data/X");
  EXPECT_EQ(resolveName(host_, "data\\X").hostPath, "/lm/work/data/X");
}

TEST_F(DosNamesTest, TakesCurrentDirectoryAsItIs) {
  // The name rules apply to what the program is given, not to the host's directory.
  host_.setCurrentDirectory("/lm/Odd+Dir [1]");
  const DosName resolved = resolveName(host_, "list");
  EXPECT_EQ(resolved.canonical, "C:\\LM\\ODD+DIR [1]\\LIST");
  EXPECT_EQ(resolved.hostPath, "/lm/Odd+Dir [1]/list");
  EXPECT_EQ(resolveName(host_, "..\\WORK\\GAVO.DAT").hostPath, "/lm/work/gavo.dat");
}

TEST_F(DosNamesTest, LengthLimitIsTheHostPathLimit) {
  const std::string longest = "\\" + std::string(PATH_MAX - 2, 'x');  // host path PATH_MAX - 1
  EXPECT_EQ(errorOf([&] { resolveName(host_, longest); }), 0);
  EXPECT_EQ(errorOf([&] { resolveName(host_, longest + "x"); }), 64);
}

TEST_F(DosNamesTest, RaisesWithPlaceOfCall) {
  const CallSite site = CallSite::current();
  const std::optional<RunTimeError> raised =
      errorRaisedBy([&] { resolveName(host_, "D:X", site); });
  ASSERT_TRUE(raised.has_value());
  EXPECT_EQ(raised->place(), ErrorPlace::of(site));
}

// The lookup without regard to case on the disk itself.
TEST(DosNamesOnTheDiskTest, FindsHostSpellingOfEveryComponent) {
  std::string pattern = (std::filesystem::temp_directory_path() / "ravlin-names-XXXXXX");
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path root = std::filesystem::canonical(pattern);
  std::filesystem::create_directories(root / "Board" / "files");
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // lookup.
  std::ofstream(root / "Board" / "files" / "ALLFILES.TXT") << "list";
  const std::unique_ptr<Host> host = makePosixHost();
  std::string dosRoot = "C:" + root.string();
  std::replace(dosRoot.begin(), dosRoot.end(), '/', '\\');
  const DosName found = resolveName(*host, dosRoot + "\\BOARD\\FILES\\allfiles.txt");
  EXPECT_EQ(found.hostPath, (root / "Board" / "files" / "ALLFILES.TXT").string());
  EXPECT_TRUE(found.directoryExists);
  EXPECT_FALSE(resolveName(*host, dosRoot + "\\NOPE\\allfiles.txt").directoryExists);
  // The checks above are EXPECTs, which go on after a failure, so the directory is removed then as
  // well.
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace ravlin
