#include "textio/dos_names.h"

#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/fake_host.h"
#include "testing/run_time_errors.h"

namespace ravlin {
namespace {

class HostNamesTest : public ::testing::Test {
 protected:
  HostNamesTest() {
    host_.setCurrentDirectory("/lm/work");
    host_.put("/lm/work/gavo.dat", "x");
    host_.put("/lm/work/files/ALLFILES.TXT", "x");
    host_.put("/lm/Board/list.txt", "x");
  }

  FakeHost host_;
};

TEST_F(HostNamesTest, FormsCanonicalName) {
  struct Case {
    std::string name;
    std::string canonical;
  };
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
    EXPECT_EQ(resolveName(host_, c.name, NameUse::kOpen).canonical, c.canonical);
  }
}

TEST_F(HostNamesTest, RefusesBadNames) {
  struct Case {
    std::string name;
    int error;
  };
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
    EXPECT_EQ(errorOf([&] { resolveName(host_, c.name, NameUse::kOpen); }), c.error);
  }
}

TEST_F(HostNamesTest, RefusesEachForbiddenByte) {
  std::string refused = "\"+,:;<=>[]|";
  for (int byte = 0x01; byte < 0x20; ++byte) refused += static_cast<char>(byte);
  for (char c : refused) {
    const std::string name = std::string("AB") + c + "C.TXT";
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c)));
    EXPECT_EQ(errorOf([&] { resolveName(host_, name, NameUse::kOpen); }), 64);
    EXPECT_EQ(errorOf([&] { resolveName(host_, name, NameUse::kDelete); }), 64);
  }
}

TEST_F(HostNamesTest, TakesWildcardsOnlyWhenDeletingOrRenaming) {
  for (NameUse use : {NameUse::kDelete, NameUse::kRename}) {
    const ResolvedName resolved = resolveName(host_, "files\\A*.T?T", use);
    EXPECT_EQ(resolved.canonical, "C:\\LM\\WORK\\FILES\\A*.T?T");
    EXPECT_EQ(resolved.hostDirectory, "/lm/work/files");
    EXPECT_EQ(resolved.lastComponent, "A*.T?T");
    EXPECT_TRUE(resolved.directoryExists);
  }
}

TEST_F(HostNamesTest, EmptyNameStandsForCurrentDirectoryWhenDeleting) {
  const ResolvedName resolved = resolveName(host_, "", NameUse::kDelete);
  EXPECT_EQ(resolved.canonical, "C:\\LM\\WORK");
  EXPECT_EQ(resolved.hostDirectory, "/lm/work");
  EXPECT_EQ(resolved.lastComponent, "");
  EXPECT_TRUE(resolved.directoryExists);
}

TEST_F(HostNamesTest, FindsHostSpelling) {
  struct Case {
    std::string name;
    std::string hostPath;
    std::string hostDirectory;
    std::string lastComponent;
    bool directoryExists;
  };
  const std::vector<Case> cases = {
      {"FILES\\allfiles.txt", "/lm/work/files/ALLFILES.TXT", "/lm/work/files", "allfiles.txt",
       true},
      {"GAVO.DAT", "/lm/work/gavo.dat", "/lm/work", "GAVO.DAT", true},
      {"C:\\LM\\BOARD\\LIST.TXT", "/lm/Board/list.txt", "/lm/Board", "LIST.TXT", true},
      // A file that is to be created keeps the case as written.
      {"\\LM\\WORK\\TEMP.BBS", "/lm/work/TEMP.BBS", "/lm/work", "TEMP.BBS", true},
      {"NODIR\\X.TXT", "/lm/work/NODIR/X.TXT", "/lm/work/NODIR", "X.TXT", false},
      {"gavo.dat\\X.TXT", "/lm/work/gavo.dat/X.TXT", "/lm/work/gavo.dat", "X.TXT", false},
      {"..\\board\\", "/lm/Board", "/lm/Board", "", true},
      {"C:", "/lm/work", "/lm/work", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ResolvedName resolved = resolveName(host_, c.name, NameUse::kOpen);
    EXPECT_EQ(resolved.hostPath, c.hostPath);
    EXPECT_EQ(resolved.hostDirectory, c.hostDirectory);
    EXPECT_EQ(resolved.lastComponent, c.lastComponent);
    EXPECT_EQ(resolved.directoryExists, c.directoryExists);
  }
}

TEST_F(HostNamesTest, PrefersSpellingAsWrittenThenFirstInByteOrder) {
  // Made in this order, so the host lists them so; byte order puts "DATA" first.
  host_.makeDirectory("/lm/work/data");
  host_.makeDirectory("/lm/work/Data");
  host_.makeDirectory("/lm/work/DATA");
  EXPECT_EQ(resolveName(host_, "DaTa\\X", NameUse::kOpen).hostPath, "/lm/work/DATA/X");
  EXPECT_EQ(resolveName(host_, "Data\\X", NameUse::kOpen).hostPath, "/lm/work/Data/X");
  EXPECT_EQ(resolveName(host_, "data\\X", NameUse::kOpen).hostPath, "/lm/work/data/X");
}

TEST_F(HostNamesTest, TakesCurrentDirectoryAsItIs) {
  // The name rules apply to what the program is given, not to the host's directory.
  host_.setCurrentDirectory("/lm/Odd+Dir [1]");
  const ResolvedName resolved = resolveName(host_, "list", NameUse::kOpen);
  EXPECT_EQ(resolved.canonical, "C:\\LM\\ODD+DIR [1]\\LIST");
  EXPECT_EQ(resolved.hostPath, "/lm/Odd+Dir [1]/list");
  EXPECT_EQ(resolveName(host_, "..\\WORK\\GAVO.DAT", NameUse::kOpen).hostPath,
            "/lm/work/gavo.dat");
}

TEST_F(HostNamesTest, LengthLimitIsTheHostPathLimit) {
  const std::string longest = "\\" + std::string(PATH_MAX - 2, 'x');  // host path PATH_MAX - 1
  EXPECT_EQ(errorOf([&] { resolveName(host_, longest, NameUse::kOpen); }), 0);
  EXPECT_EQ(errorOf([&] { resolveName(host_, longest + "x", NameUse::kOpen); }), 64);
}

TEST_F(HostNamesTest, RaisesWithPlaceOfCall) {
  const CallSite site = CallSite::current();
  try {
    resolveName(host_, "D:X", NameUse::kOpen, site);
    FAIL() << "no error raised";
  } catch (const RunTimeError& raised) {
    EXPECT_EQ(raised.place(), ErrorPlace::of(site));
  }
}

}  // namespace
}  // namespace ravlin
