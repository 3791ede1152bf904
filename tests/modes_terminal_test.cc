// ravlin's modes on a real (pseudo-)terminal, its screen read through a terminal emulator.

#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "tests/binary_run.h"
#include "tests/terminal_harness.h"

namespace ravlin::testing_support {
namespace {

std::string entries(int count) {
  std::string allfiles = crlf({"header"});
  for (int i = 1; i <= count; ++i) allfiles += crlf({"FILE" + std::to_string(i) + ".ZIP"});
  return allfiles;
}

const std::string kReport = "[0-9A-F]{4}:[0-9A-F]{4}";

TEST(ModesOnTerminalTest, FullBuildScrollsTheWindowAndLeavesTheLastLineAlone) {
  Board board;
  board.put("GAVO.DAT", kGavo);
  board.put("FILES/ALL.TXT", entries(30));
  board.put("WORK/.keep", "");
  TerminalHarness harness(80, 25);
  harness.show("\x1b[25;1Hlast line of the screen\x1b[1;1H");
  harness.start({"W"}, board.root());
  ASSERT_EQ(0, harness.waitForExit()) << harness.screenText();

  // 30 lines from line 1 of a 24-line window: entries 8 to 30 on lines 1 to 23, the
  // cursor on the empty line 24 after the last line end.
  for (int line = 1; line <= 23; ++line) {
    EXPECT_EQ("Adding FILE" + std::to_string(line + 7) + ".ZIP", harness.row(line)) << line;
  }
  EXPECT_EQ("", harness.row(24));
  EXPECT_EQ("last line of the screen", harness.row(25));
  EXPECT_EQ(24, harness.terminal().cursorLine());
  EXPECT_TRUE(harness.terminal().cursorVisible());
  expectTerminalGivenBack(harness);
  EXPECT_EQ(crlf({"*.EXE"}), board.text("WORK/RAVLIN.BBS").substr(0, 7));
}

TEST(ModesOnTerminalTest, ErrorReportThenKeyPromptThenOneKeyEnds) {
  Board board;  // no GAVO.DAT
  TerminalHarness harness(80, 25);
  harness.show("$ ravlin U\r\n");
  harness.start({"U"}, board.root());
  ASSERT_TRUE(harness.waitForText("Hit any key to return to system")) << harness.screenText();
  EXPECT_EQ("$ ravlin U", harness.row(1));
  EXPECT_EQ("", harness.row(2));
  EXPECT_TRUE(std::regex_match(
      harness.row(3), std::regex("File not found in module QUARVELT at address " + kReport)))
      << harness.row(3);
  EXPECT_EQ("", harness.row(4));
  EXPECT_EQ("Hit any key to return to system", harness.row(5));
  EXPECT_TRUE(harness.running()) << "waits for a key";

  // A key typed during the prompt's pause is thrown away; the prompt needs a key after it.
  harness.type("x");
  EXPECT_EQ(-1, harness.waitForExit(600)) << "the early key was discarded";
  ASSERT_FALSE(harness.running());
}

// A window made narrow at the key prompt and wide again shows the report whole again.
TEST(ModesOnTerminalTest, ErrorReportIsWholeAgainAfterTheWindowWasNarrow) {
  Board board;  // no GAVO.DAT
  TerminalHarness harness(80, 25);
  harness.start({"U"}, board.root());
  ASSERT_TRUE(harness.waitForText("Hit any key to return to system")) << harness.screenText();
  const std::regex report("File not found in module QUARVELT at address " + kReport);
  ASSERT_TRUE(std::regex_match(harness.row(2), report)) << harness.screenText();
  harness.resizeWindow(20, 25);
  // The line blanked behind the run's back before it draws: only its drawing at the new
  // width shows the report again.
  harness.show("\x1b[2;1H\x1b[2K");
  ASSERT_TRUE(harness.waitUntil([](const VirtualTerminal& t) {
    return t.row(2) == "File not found in mo";
  })) << harness.screenText();
  harness.resizeWindow(80, 25);
  EXPECT_TRUE(harness.waitUntil([&](const VirtualTerminal& t) {
    return std::regex_match(t.row(2), report) && t.row(4) == "Hit any key to return to system";
  })) << harness.screenText();
  usleep(400 * 1000);
  harness.type("k");
  EXPECT_EQ(53, harness.waitForExit());
  expectTerminalGivenBack(harness);
}

TEST(ModesOnTerminalTest, KeyPromptEndsOnOneKeyTypedAfterIt) {
  Board board;  // no GAVO.DAT
  TerminalHarness harness(80, 25);
  harness.show("$ ravlin W\r\n");
  harness.start({"W"}, board.root());
  ASSERT_TRUE(harness.waitForText("Hit any key to return to system")) << harness.screenText();
  usleep(400 * 1000);  // past the prompt's pause
  harness.type("y");
  EXPECT_EQ(53, harness.waitForExit());
  EXPECT_EQ(6, harness.terminal().cursorLine());
  EXPECT_EQ(1, harness.terminal().cursorColumn());
  EXPECT_TRUE(harness.terminal().cursorVisible());
  expectTerminalGivenBack(harness);
}

TEST(ModesOnTerminalTest, UpdateClearsTheScreenAndWaitsForALine) {
  Board board;
  board.put("GAVO.DAT", kGavo);
  board.put("FILES/ALL.TXT", entries(2));
  board.put("WORK/RAVLIN.BBS", crlf({"FILE1.ZIP"}));
  TerminalHarness harness(80, 25);
  harness.show("old screen contents\r\n");
  harness.start({"U"}, board.root());
  ASSERT_TRUE(harness.waitForText("Adding the file FILE2.ZIP To the RAVLIN.BBS file!"))
      << harness.screenText();
  EXPECT_EQ("Adding the file FILE2.ZIP To the RAVLIN.BBS file!", harness.row(1));
  EXPECT_EQ("", harness.row(2)) << "the old screen was cleared";
  EXPECT_TRUE(harness.running());
  harness.type("anything\r");
  EXPECT_EQ(0, harness.waitForExit()) << harness.screenText();
  EXPECT_EQ("anything", harness.row(2));
  EXPECT_EQ(crlf({"*.EXE", "FILE2.ZIP", "FILE1.ZIP"}), board.text("WORK/RAVLIN.BBS"));
  expectTerminalGivenBack(harness);
}

}  // namespace
}  // namespace ravlin::testing_support

namespace ravlin::testing_support {
namespace {

// Types keys and waits until a row of the screen reads `expected`, whole: a part of the
// row would also match while the keys are still being read. The terminal's rows come back
// without trailing blanks.
void typeAndSee(TerminalHarness& harness, std::string_view keys, std::string_view expected) {
  while (expected.ends_with(' ')) expected.remove_suffix(1);
  harness.type(keys);
  ASSERT_TRUE(harness.waitUntil([expected](const VirtualTerminal& t) {
    const auto rows = t.rows();
    return std::find(rows.begin(), rows.end(), expected) != rows.end();
  })) << "after "
      << testing::PrintToString(std::string(keys)) << "\n"
      << harness.screenText();
}

TEST(ModesOnTerminalTest, SetupTypedKeyByKeyWithEditing) {
  Board board;
  TerminalHarness harness(80, 25);
  harness.start({"S"}, board.root());
  const std::string q1 = " What is the work directory for Larkmoor? (C:\\LM\\WORK)? ";
  ASSERT_NO_FATAL_FAILURE(typeAndSee(harness, "", q1));
  // C:\LM\WURK, Home, overwrite the first letter, End, Backspace the K, Left twice and
  // fix the U: C:\LM\WORK.
  typeAndSee(harness, "x:\\LM\\WURK", q1 + "x:\\LM\\WURK");
  typeAndSee(harness, "\x1b[HC", q1 + "C:\\LM\\WURK");
  typeAndSee(harness, "\x1b[F\x7f", q1 + "C:\\LM\\WUR");
  typeAndSee(harness, "K\x1b[D\x1b[D\x1b[DO", q1 + "C:\\LM\\WORK");
  harness.type("\r");

  const std::string q2 = " What is the directory where your allfiles list resides?? ";
  ASSERT_NO_FATAL_FAILURE(typeAndSee(harness, "", q2));
  // FILES, Home, Ins, insert C:\LM\, Ctrl+End after a mistake, Esc clears all.
  typeAndSee(harness, "FILES\x1b[H\x1b[2~C:\\LM\\", q2 + "C:\\LM\\FILES");
  typeAndSee(harness,
             "\x1b[F"
             "JUNK",
             q2 + "C:\\LM\\FILESJUNK");
  typeAndSee(harness, "\x1b[D\x1b[D\x1b[D\x1b[D\x1b[1;5F", q2 + "C:\\LM\\FILES");
  // A lone Esc is told from the start of a sequence by a short wait: see it clear the line.
  ASSERT_NO_FATAL_FAILURE(typeAndSee(harness, "\x1b", q2));
  typeAndSee(harness, "C:\\LM\\FILES\r", " What is the name of your allfiles list?? ");
  typeAndSee(harness, "ALLFILES.TXT\r",
             " Do you have any special extensions you wish to lock out?? ");
  const std::string q5 = "How many different extensions do you wish to lock out?? ";
  typeAndSee(harness, "yes\r", q5);
  typeAndSee(harness, "two\r", "Redo from start");
  // The wrong answer's line, an empty line, "Redo from start", and the question again.
  const auto rows = harness.rows();
  const auto wrong = std::find(rows.begin(), rows.end(), q5 + "two");
  ASSERT_NE(rows.end(), wrong) << harness.screenText();
  EXPECT_EQ("", *(wrong + 1));
  EXPECT_EQ("Redo from start", *(wrong + 2));
  EXPECT_EQ(q5.substr(0, q5.size() - 1), *(wrong + 3));
  typeAndSee(harness, "1\r", "EXTENSION  1");
  typeAndSee(harness, "exe\r", "the RAVLIN program.");
  EXPECT_EQ(0, harness.waitForExit());

  EXPECT_EQ("", harness.row(1));
  EXPECT_EQ("", harness.row(2));
  EXPECT_EQ(" You have now completed the setup routine.  To run this", harness.row(3));
  EXPECT_EQ("program from now on use either /U or /W on the command Line to activate",
            harness.row(4));
  EXPECT_EQ("the RAVLIN program.", harness.row(5));
  EXPECT_EQ(crlf({"C:\\LM\\WORK", "C:\\LM\\FILES", "ALLFILES.TXT", " 1 ", "exe"}),
            board.text("GAVO.DAT"));
  expectTerminalGivenBack(harness);
}

TEST(ModesOnTerminalTest, CtrlCDuringSetupShowsBreakAndWritesNothing) {
  Board board;
  board.put("GAVO.DAT", crlf({"OLD"}));
  TerminalHarness harness(80, 25);
  harness.start({"S"}, board.root());
  const std::string q1 = " What is the work directory for Larkmoor? (C:\\LM\\WORK)? ";
  ASSERT_NO_FATAL_FAILURE(typeAndSee(harness, "", q1));
  typeAndSee(harness, "C:\\L", q1 + "C:\\L");
  harness.type("\x1b[D\x1b[D\x03");  // the break moves to the end of the entry first
  ASSERT_TRUE(harness.waitForText("Hit any key to return to system")) << harness.screenText();
  EXPECT_EQ(q1 + "C:\\L*Break*", harness.row(3));
  EXPECT_EQ("Hit any key to return to system", harness.row(4));
  usleep(400 * 1000);
  harness.type("k");
  EXPECT_EQ(130, harness.waitForExit());
  EXPECT_EQ(crlf({"OLD"}), board.text("GAVO.DAT"));
  expectTerminalGivenBack(harness);
  EXPECT_TRUE(harness.terminal().cursorVisible());
}

}  // namespace
}  // namespace ravlin::testing_support

namespace ravlin::testing_support {
namespace {

// A terminal window resized while ravlin writes or waits: the run goes on, nothing lost.
TEST(ModesOnTerminalTest, ResizedWindowDuringOutputAndLineEditing) {
  Board board;
  board.put("GAVO.DAT", kGavo);
  board.put("FILES/ALL.TXT", entries(60000));
  board.put("WORK/.keep", "");
  {
    TerminalHarness harness(80, 25);
    harness.start({"W"}, board.root());
    ASSERT_TRUE(harness.waitForText("Adding FILE")) << harness.screenText();
    for (int i = 0; i < 5; ++i) harness.resizeWindow(i % 2 ? 80 : 120, i % 2 ? 25 : 40);
    EXPECT_EQ(0, harness.waitForExit(20000));
    const std::string list = board.text("WORK/RAVLIN.BBS");
    EXPECT_EQ(60001, std::count(list.begin(), list.end(), '\n'));
    EXPECT_TRUE(list.ends_with("FILE60000.ZI\r\n")) << "names are 12 bytes";
    expectTerminalGivenBack(harness);
  }
  {
    TerminalHarness harness(80, 25);
    harness.start({"S"}, board.root());
    ASSERT_TRUE(harness.waitForText("(C:\\LM\\WORK)?")) << harness.screenText();
    harness.type("C:\\LM");
    harness.resizeWindow(100, 30);
    harness.type("\\WORK\r");
    ASSERT_TRUE(harness.waitForText("resides??")) << harness.screenText();
    harness.resizeWindow(60, 20);
    harness.type("FILES\rALL.TXT\rno\r");
    EXPECT_EQ(0, harness.waitForExit()) << harness.screenText();
    EXPECT_EQ(crlf({"C:\\LM\\WORK", "FILES", "ALL.TXT", " 0 "}), board.text("GAVO.DAT"));
  }
}

}  // namespace
}  // namespace ravlin::testing_support
