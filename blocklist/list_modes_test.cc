// The list modes run through the program's entry on the fake host, where the order of the
// host calls and the current directory can be seen.

#include "blocklist/list_modes.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "driver/program.h"
#include "testing/fake_console.h"
#include "testing/fake_host.h"

namespace ravlin {
namespace {

std::string lines(std::initializer_list<std::string_view> all) {
  std::string text;
  for (auto line : all) (text += line) += "\r\n";
  return text;
}

class ListModesTest : public testing::Test {
 protected:
  ListModesTest() {
    host_.setCurrentDirectory("/lm/ravlin");
    host_.put("/lm/ravlin/GAVO.DAT", lines({"WORK", "C:\\LM\\FILES", "ALLFILES.TXT", " 1 ", "EXE"}));
    host_.put("/lm/files/ALLFILES.TXT", lines({"header", "NEW.ZIP", "OLD.ZIP"}));
    host_.put("/lm/ravlin/WORK/RAVLIN.BBS", lines({"*.EXE", "OLD.ZIP"}));
    console_.setTerminal(false, false);
  }

  int run(std::string_view tail, std::string_view input = "\r\n") {
    console_.addInput(input);
    host_.clearLog();
    return runProgram({std::string(tail)}, host_, console_);
  }

  // Where in the log the first line starting with `entry` stands.
  std::ptrdiff_t placeOf(std::string_view entry) const {
    const auto& log = host_.log();
    const auto found = std::find_if(log.begin(), log.end(),
                                    [&](const std::string& line) { return line.starts_with(entry); });
    return found == log.end() ? -1 : found - log.begin();
  }

  FakeHost host_;
  FakeConsole console_;
};

TEST_F(ListModesTest, FullBuildReadsTheFirstItemBeforeTheListIsOpenedForWriting) {
  ASSERT_EQ(0, run("W"));
  const auto firstRead = placeOf("read /lm/files/ALLFILES.TXT");
  const auto listOpened = placeOf("open-write /lm/ravlin/WORK/RAVLIN.BBS");
  ASSERT_NE(-1, firstRead);
  ASSERT_NE(-1, listOpened);
  EXPECT_LT(firstRead, listOpened);
  EXPECT_EQ(lines({"*.EXE", "NEW.ZIP", "OLD.ZIP"}), host_.text("/lm/ravlin/WORK/RAVLIN.BBS"));
}

TEST_F(ListModesTest, TooManyExtensionsTouchNoListFile) {
  host_.put("/lm/ravlin/GAVO.DAT", lines({"WORK", "C:\\LM\\FILES", "ALLFILES.TXT", " 25 "}));
  for (const char* tail : {"W", "U"}) {
    SCOPED_TRACE(tail);
    EXPECT_EQ(9, run(tail));
    for (const auto& line : host_.log()) {
      EXPECT_EQ(std::string::npos, line.find("WORK")) << line;
      EXPECT_EQ(std::string::npos, line.find("ALLFILES")) << line;
    }
  }
}

TEST_F(ListModesTest, UpdateReadsTheOldListOnceForAllEntriesAndOnceToCopyIt) {
  std::string allfiles = lines({"header"});
  std::string oldList;
  for (int i = 0; i < 500; ++i) {
    allfiles += lines({"F" + std::to_string(i) + ".ZIP"});
    if (i % 2 == 0) oldList += lines({"F" + std::to_string(i) + ".ZIP"});
  }
  host_.put("/lm/files/ALLFILES.TXT", allfiles);
  host_.put("/lm/ravlin/WORK/RAVLIN.BBS", oldList);
  ASSERT_EQ(0, run("U"));
  EXPECT_EQ(2u, host_.logOf(HostCall::kOpenForReading).size() - 2) << "GAVO.DAT, the allfiles list, and the old "
                                                         "list twice";
  const std::string list = host_.text("/lm/ravlin/WORK/RAVLIN.BBS");
  EXPECT_TRUE(list.starts_with(lines({"*.EXE", "F1.ZIP", "F3.ZIP"})));
  EXPECT_TRUE(list.ends_with(oldList));
  EXPECT_EQ(1u + 500u, static_cast<std::size_t>(std::count(list.begin(), list.end(), '\n')));
}

TEST_F(ListModesTest, UpdateReplacesTheListThenMakesTheWorkDirectoryCurrent) {
  ASSERT_EQ(0, run("U"));
  EXPECT_EQ(lines({"*.EXE", "NEW.ZIP", "OLD.ZIP"}), host_.text("/lm/ravlin/WORK/RAVLIN.BBS"));
  EXPECT_FALSE(host_.exists("/lm/ravlin/WORK/TEMP.BBS"));
  std::string current;
  host_.currentDirectory(current);
  EXPECT_EQ("/lm/ravlin/WORK", current);
  // The relative list paths were used before the change of directory.
  EXPECT_LT(placeOf("rename-replace /lm/ravlin/WORK/TEMP.BBS /lm/ravlin/WORK/RAVLIN.BBS"),
            placeOf("chdir"));
  EXPECT_LT(placeOf("sync /lm/ravlin/WORK/TEMP.BBS"), placeOf("rename-replace"));
  EXPECT_EQ("Adding the file NEW.ZIP To the RAVLIN.BBS file!\r\n\r\n", console_.output());
}

TEST_F(ListModesTest, EmptyWorkDirectoryNamesTheRoot) {
  host_.put("/lm/ravlin/GAVO.DAT", lines({"\\", "C:\\LM\\FILES", "ALLFILES.TXT", " 0 "}));
  host_.put("/RAVLIN.BBS", lines({"OLD.ZIP"}));
  ASSERT_EQ(0, run("U"));
  EXPECT_EQ(lines({"NEW.ZIP", "OLD.ZIP"}), host_.text("/RAVLIN.BBS"));
  EXPECT_FALSE(host_.exists("/TEMP.BBS"));
  std::string current;
  host_.currentDirectory(current);
  EXPECT_EQ("/lm/ravlin", current) << "an empty path changes nothing";
}

TEST_F(ListModesTest, CrashDuringTheReplacementLeavesAWholeList) {
  const std::string oldList = host_.text("/lm/ravlin/WORK/RAVLIN.BBS");
  host_.failOn(HostCall::kSyncDirectory, 1, EIO);  // the run ends right after the atomic rename
  EXPECT_EQ(57, run("U"));
  host_.crash();
  EXPECT_EQ(lines({"*.EXE", "NEW.ZIP", "OLD.ZIP"}), host_.text("/lm/ravlin/WORK/RAVLIN.BBS"));

  host_.put("/lm/ravlin/WORK/RAVLIN.BBS", oldList);
  host_.failOn(HostCall::kRenameReplacing, 1, EIO);
  EXPECT_EQ(57, run("U"));
  host_.crash();
  EXPECT_EQ(oldList, host_.text("/lm/ravlin/WORK/RAVLIN.BBS"));
  EXPECT_EQ(lines({"*.EXE", "NEW.ZIP", "OLD.ZIP"}), host_.text("/lm/ravlin/WORK/TEMP.BBS"))
      << "the new list was on the disk before the rename";
}

}  // namespace
}  // namespace ravlin
