// The reading rules where the list modes meet them in real files: the longest value in the
// allfiles list and in GAVO.DAT, and a list whose entry names hold LF bytes read back by the
// next update.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/binary_run.h"

namespace ravlin {
namespace {

using testing_support::Board;
using testing_support::endsWithReport;
using testing_support::tail;

// A value read stays shorter than 32767 bytes: an entry line of 32766 bytes makes an entry,
// one of 32767 ends the full build with 5 and leaves the old list; the same for an
// extension in GAVO.DAT. Each long value lies whole in the block that is read, behind a
// shorter one.
TEST(LongestValueTest, ValuesOf32767BytesEndTheRunWith5InTheAllfilesListAndInGavoDat) {
  const std::string oldList = crlf({"*.EXE", "OLD.ZIP"});
  const struct {
    const char* title;
    std::string gavo;
    std::string allfiles;
    int status;
    std::string list;  // when the run ends 0
  } cases[] = {
      {"allfiles entry line of 32766 bytes", kGavo,
       allfilesOf({"A.ZIP", std::string(32766, 'B'), "C.ZIP"}), 0,
       crlf({"*.EXE", "A.ZIP", "BBBBBBBBBBBB", "C.ZIP"})},
      {"allfiles entry line of 32767 bytes", kGavo,
       allfilesOf({"A.ZIP", std::string(32767, 'B'), "C.ZIP"}), 5, ""},
      {"extension of 32766 bytes",
       crlf({"WORK", "FILES", "ALL.TXT", " 1 ", std::string(32766, 'E')}), allfilesOf({"A.ZIP"}), 0,
       crlf({"*." + std::string(32766, 'E'), "A.ZIP"})},
      {"extension of 32767 bytes",
       crlf({"WORK", "FILES", "ALL.TXT", " 1 ", std::string(32767, 'E')}), allfilesOf({"A.ZIP"}), 5,
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    Board board;
    board.put("GAVO.DAT", c.gavo);
    board.put("FILES/ALL.TXT", c.allfiles);
    board.put("WORK/RAVLIN.BBS", oldList);
    const auto result = board.run({"W"});
    EXPECT_EQ(c.status, result.status) << tail(result.output);
    if (c.status == 0) {
      EXPECT_EQ(c.list, board.text("WORK/RAVLIN.BBS"));
    } else {
      EXPECT_TRUE(endsWithReport(result.output, "Illegal function call")) << tail(result.output);
      EXPECT_EQ(oldList, board.text("WORK/RAVLIN.BBS"));
    }
    EXPECT_FALSE(board.exists("WORK/TEMP.BBS"));
  }
}

// Entry names that hold an LF, from a DOS allfiles list, on a board with no extension: the
// list the full build writes reads back as the DOS file it is, so updates in a row find
// every entry listed and leave the list as it was. A name with an LF as the list's first
// line is written as it reads back, without the LF; a later one keeps its bytes.
TEST(ListReadBackTest, NamesHoldingAnLfLeaveTheListUnchangedByUpdatesInARow) {
  const std::string gavo = crlf({"WORK", "FILES", "ALL.TXT", " 0 "});
  const struct {
    const char* title;
    std::string allfiles;
    std::string list;  // after the full build and after each update
  } cases[] = {
      {"the first entry holds an LF",
       allfilesOf({"AB\nCD.ZIP    first", "EF.ZIP      second", "GH\nIJ.ZIP    third"}),
       crlf({"ABCD.ZIP   ", "EF.ZIP      ", "GH\nIJ.ZIP   "})},
      {"a later entry holds an LF", allfilesOf({"EF.ZIP      first", "GH\nIJ.ZIP    second"}),
       crlf({"EF.ZIP      ", "GH\nIJ.ZIP   "})},
      {"the first entry holds LF CR", allfilesOf({"AB\n\rCD.ZIP   first", "EF.ZIP"}),
       crlf({"ABCD.ZIP  ", "EF.ZIP"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    Board board;
    board.put("GAVO.DAT", gavo);
    board.put("FILES/ALL.TXT", c.allfiles);
    std::filesystem::create_directories(board.root() / "WORK");
    const auto build = board.run({"W"});
    ASSERT_EQ(0, build.status) << tail(build.output);
    EXPECT_EQ(c.list, board.text("WORK/RAVLIN.BBS"));
    for (int run = 1; run <= 2; ++run) {
      SCOPED_TRACE("update " + std::to_string(run));
      const auto update = board.run({"U"}, "\r\n");
      ASSERT_EQ(0, update.status) << tail(update.output);
      EXPECT_EQ(std::string::npos, update.output.find("Adding the file")) << update.output;
      EXPECT_EQ(c.list, board.text("WORK/RAVLIN.BBS"));
    }
  }
}

// The update that writes such a name first (a new entry on a list of other entries) writes
// it as the full build does, and the next update finds it listed.
TEST(ListReadBackTest, AnUpdateWritingANameWithAnLfFirstWritesItAsItReadsBack) {
  Board board;
  board.put("GAVO.DAT", crlf({"WORK", "FILES", "ALL.TXT", " 0 "}));
  board.put("WORK/RAVLIN.BBS", crlf({"OLD.ZIP"}));
  board.put("FILES/ALL.TXT", allfilesOf({"AB\nCD.ZIP    new", "OLD.ZIP     old"}));
  const std::string expected = crlf({"ABCD.ZIP   ", "OLD.ZIP"});
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("update " + std::to_string(run));
    const auto update = board.run({"U"}, "\r\n");
    ASSERT_EQ(0, update.status) << tail(update.output);
    EXPECT_EQ(expected, board.text("WORK/RAVLIN.BBS"));
  }
}

}  // namespace
}  // namespace ravlin
