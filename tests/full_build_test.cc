// The full build through the binary, on real files, with standard input and output
// redirected.

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "tests/binary_run.h"

namespace ravlin {
namespace {

using testing_support::Board;

// Joins the lines of a configuration file in the order the cases below rely on: work directory,
// allfiles directory, allfiles name, extension count, then the extensions themselves.
std::string gavo(std::initializer_list<std::string_view> lines) { return crlf(lines); }

// The report of an error: its own line after a line end, and the place as two groups of
// four upper-case hexadecimal digits.
std::regex reportOf(const std::string& message) {
  // The message goes into the pattern unescaped, so it must hold no regex metacharacters; the
  // messages used here are letters and blanks. Callers use regex_match, which needs the whole
  // output to fit: an "Adding" line before the report fails the test.
  return std::regex("\r\n" + message +
                    " in module QUARVELT at address [0-9A-F]{4}:[0-9A-F]{4}\r\n");
}

class FullBuildTest : public testing::Test {
 protected:
  void SetUp() override {
    // The default has two extensions. A pattern is "*." and the extension as written, so ".COM"
    // with its own dot gives "*..COM" in the expected lists.
    board_.put("GAVO.DAT", gavo({"WORK", "FILES", "ALL.TXT", " 2 ", "EXE", ".COM"}));
    // The work directory has to exist before a run, because a build ends with 76 when it is
    // missing.
    board_.put("WORK/.keep", "");
  }
  Board board_;
};

// An entry line starts with an ASCII letter, and its name is the first 12 bytes, blanks included:
// "readme.txt  notes" gives "readme.txt" and two blanks. Lines that start with a blank, TAB,
// digit, "*" or byte E9h are passed over, and a repeated name is listed twice.
TEST_F(FullBuildTest, ListsTheNameOfEveryEntryLineAfterThePatterns) {
  board_.put("FILES/ALL.TXT", crlf({
                                  "HEADER.ZIP   the first line is skipped although an entry",
                                  "TELIX322.ZIP  398211  Telix",
                                  "   indented continuation",
                                  "",
                                  "\tTABBED.ZIP",
                                  "1STREAD.ME   rules of the board",
                                  "readme.txt  notes",
                                  "A.ZIP       9120",
                                  "LONGNAME.ZIP",
                                  "PKZIP204.EXE 2",
                                  "PKZIP204.EXE 2",
                                  "X",
                                  "*.OLD",
                                  "\xe9TE.ZIP",
                              }));
  const auto result = board_.run({"W"});
  EXPECT_EQ(0, result.status);
  EXPECT_EQ(crlf({"*.EXE", "*..COM", "TELIX322.ZIP", "readme.txt  ", "A.ZIP       ", "LONGNAME.ZIP",
                  "PKZIP204.EXE", "PKZIP204.EXE", "X"}),
            board_.text("WORK/RAVLIN.BBS"));
  // The screen shows the names with the same trailing blanks as the list, but neither the patterns
  // nor the skipped header.
  EXPECT_EQ(crlf({"Adding TELIX322.ZIP", "Adding readme.txt  ", "Adding A.ZIP       ",
                  "Adding LONGNAME.ZIP", "Adding PKZIP204.EXE", "Adding PKZIP204.EXE", "Adding X"}),
            result.output);
}

// Output to a file goes through a buffer of 64 KiB: whichever line meets its end (the
// first name 4 to 11 bytes long shifts where), every byte arrives once and in order.
TEST_F(FullBuildTest, OutputLosesNothingWhereItsBufferFills) {
  // Each step lengthens the first output line by one byte, from 13 to 20, and so moves every later
  // line against the buffer's end.
  for (std::size_t first = 4; first <= 11; ++first) {
    SCOPED_TRACE("first name of " + std::to_string(first) + " bytes");
    std::vector<std::string> lines{"HEADER", std::string(first, 'F')};
    for (int i = 0; lines.size() < 12000; ++i) {
      // Names run through 1 to 12 bytes and through the alphabet, so neighbouring lines differ and
      // a lost, doubled or swapped piece shows up in the comparison.
      lines.push_back(std::string(1 + i % 12, static_cast<char>('A' + i % 26)));
    }
    std::string allfiles;
    std::string expected;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      allfiles += lines[i] + "\r\n";
      if (i > 0) expected += "Adding " + lines[i] + "\r\n";
    }
    board_.put("FILES/ALL.TXT", allfiles);
    const auto result = board_.run({"W"});
    EXPECT_EQ(0, result.status);
    // Guards the test data itself: the lines come to about 186000 bytes, more than two full
    // buffers of 65536. With fewer names the buffer's end might not be met.
    ASSERT_GT(expected.size(), 2u * 64 * 1024);
    // Compares with == so that a failure prints the first differing offset instead of two strings
    // of this size.
    EXPECT_TRUE(result.output == expected)
        << "the output differs from byte "
        << std::mismatch(expected.begin(), expected.end(), result.output.begin(),
                         result.output.end())
                   .first -
               expected.begin();
  }
}

// A name of a letter and eleven TABs: on the screen the ninth TAB reaches the last
// column and the tenth begins the next line; the output has its line end there.
TEST_F(FullBuildTest, TabsThatCarryANamePastColumn80EndTheLineThere) {
  board_.put("FILES/ALL.TXT", crlf({"HEADER", "A\t\t\t\t\t\t\t\t\t\t\t", "B.ZIP"}));
  const auto result = board_.run({"W"});
  EXPECT_EQ(0, result.status);
  // "Adding A" fills 8 columns and nine TABs of 8 bring it to 80. The other two of the eleven TABs
  // follow the line end.
  EXPECT_EQ("Adding A" + std::string(9, '\t') + "\r\n\t\t\r\nAdding B.ZIP\r\n", result.output);
}

TEST_F(FullBuildTest, SkipsOnlyTheFirstItemOfTheAllfilesList) {
  struct Case {
    const char* title;
    std::string allfiles;
    std::string list;
  };
  // The first item can end before or after its line does. A comma ends it, so the rest of that
  // line is read as an entry and cut to 12 bytes, "BOARD.ZIP li"; a quoted item runs on over line
  // ends to its closing quote. With CR LF as the file's first line end, a lone LF is data and
  // counts as one of the 12 bytes.
  const Case cases[] = {
      {"comma in the first line", crlf({"Files,BOARD.ZIP listed below", "NEXT.ZIP"}),
       crlf({"*.EXE", "*..COM", "BOARD.ZIP li", "NEXT.ZIP"})},
      {"quote across line ends", "\"Header\r\nSKIPPED.ZIP still quoted\" TAIL.ZIP\r\nNEXT.ZIP\r\n",
       crlf({"*.EXE", "*..COM", "TAIL.ZIP", "NEXT.ZIP"})},
      {"first line alone", crlf({"ONLY.ZIP"}), crlf({"*.EXE", "*..COM"})},
      {"LF line ends make one line", "HEAD\r\nONE.ZIP\nTWO.ZIP\n",
       crlf({"*.EXE", "*..COM", "ONE.ZIP\nTWO."})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    board_.put("FILES/ALL.TXT", c.allfiles);
    // The slash and the lower-case letter select the same full build as "W".
    EXPECT_EQ(0, board_.run({"/w"}).status);
    EXPECT_EQ(c.list, board_.text("WORK/RAVLIN.BBS"));
  }
}

TEST_F(FullBuildTest, UsesTheExtensionsTheCountCallsFor) {
  struct Case {
    const char* title;
    std::string configuration;
    std::string list;
  };
  // A count of zero or less reads no extension, and 2.5 reads two. Nothing behind the last counted
  // extension is parsed, which is why an unclosed quote there is harmless.
  const Case cases[] = {
      {"no extension", gavo({"WORK", "FILES", "ALL.TXT", " 0 "}), ""},
      {"count 2.5 uses slots 1 and 2",
       gavo({"WORK", "FILES", "ALL.TXT", " 2.5 ", "EXE", "COM", "NOT.USED"}),
       crlf({"*.EXE", "*.COM"})},
      {"negative count", gavo({"WORK", "FILES", "ALL.TXT", "-5 "}), ""},
      {"one trailing backslash removed", gavo({"WORK\\", "FILES\\", "ALL.TXT", " 1 ", "zip"}),
       crlf({"*.zip"})},
      {"lines after the last extension do no harm",
       gavo({"WORK", "FILES", "ALL.TXT", " 1 ", "ARJ", "\"unclosed", ",,,"}), crlf({"*.ARJ"})},
  };
  // A header alone leaves no entries, so each list holds just the patterns.
  board_.put("FILES/ALL.TXT", crlf({"header"}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    board_.put("GAVO.DAT", c.configuration);
    EXPECT_EQ(0, board_.run({"W"}).status);
    EXPECT_EQ(c.list, board_.text("WORK/RAVLIN.BBS"));
  }
}

TEST_F(FullBuildTest, FailuresAreReportedWithTheirNumberAndLeaveTheOldList) {
  const std::string oldList = crlf({"*.EXE", "OLD.ZIP"});
  struct Case {
    const char* title;
    // A function rather than file contents, since some cases remove a file; it runs after the loop
    // has restored the board.
    std::function<void()> arrange;
    int status;
    const char* message;
  };
  // Near neighbours end differently: 21 is a readable number without a slot (9), while 1E39
  // already fails as a number (6); a missing file is 53, a missing directory 76.
  const Case cases[] = {
      {"no configuration file", [&] { std::filesystem::remove(board_.root() / "GAVO.DAT"); }, 53,
       "File not found"},
      {"configuration ends early",
       [&] {
         board_.put("GAVO.DAT", gavo({"WORK", "FILES"}));
       },
       62, "Input past end of file"},
      {"more extensions than slots",
       [&] {
         board_.put("GAVO.DAT", gavo({"WORK", "FILES", "ALL.TXT", " 21 "}));
       },
       9, "Subscript out of range"},
      {"count too large",
       [&] {
         board_.put("GAVO.DAT", gavo({"WORK", "FILES", "ALL.TXT", "1E39"}));
       },
       6, "Overflow"},
      {"empty allfiles list", [&] { board_.put("FILES/ALL.TXT", ""); }, 62,
       "Input past end of file"},
      {"missing allfiles list", [&] { std::filesystem::remove(board_.root() / "FILES/ALL.TXT"); },
       53, "File not found"},
      {"missing allfiles directory",
       [&] {
         board_.put("GAVO.DAT", gavo({"WORK", "NOWHERE", "ALL.TXT", " 0 "}));
       },
       76, "Path not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // All cases share one board, so the files that the previous case changed or removed are put
    // back first. NEW.ZIP makes a build that wrongly succeeded differ from the old list.
    board_.put("GAVO.DAT", gavo({"WORK", "FILES", "ALL.TXT", " 2 ", "EXE", ".COM"}));
    board_.put("FILES/ALL.TXT", crlf({"header", "NEW.ZIP"}));
    board_.put("WORK/RAVLIN.BBS", oldList);
    c.arrange();
    const auto result = board_.run({"W"});
    EXPECT_EQ(c.status, result.status);
    EXPECT_TRUE(std::regex_match(result.output, reportOf(c.message))) << result.output;
    EXPECT_EQ(oldList, board_.text("WORK/RAVLIN.BBS"));
  }
}

TEST_F(FullBuildTest, MissingWorkDirectoryIs76) {
  board_.put("FILES/ALL.TXT", crlf({"header", "NEW.ZIP"}));
  // FILES and its list are present, so the 76 can come only from the work directory.
  board_.put("GAVO.DAT", gavo({"NOWORK", "FILES", "ALL.TXT", " 0 "}));
  const auto result = board_.run({"W"});
  EXPECT_EQ(76, result.status);
  EXPECT_TRUE(std::regex_match(result.output, reportOf("Path not found"))) << result.output;
}

TEST_F(FullBuildTest, TheSameFailureAlwaysShowsTheSamePlace) {
  std::filesystem::remove(board_.root() / "GAVO.DAT");
  const auto first = board_.run({"W"});
  // reportOf checks only the form of the address; comparing whole outputs also pins its digits,
  // across two runs and both modes.
  EXPECT_EQ(first.output, board_.run({"U"}).output) << "one call site, one place";
}

TEST(ModeDispatchTest, TailsWithoutAModeDoNothing) {
  // The board has no configuration, so a tail wrongly taken for a mode would end with 53 instead
  // of 0.
  Board board;
  for (const std::vector<std::string>& tail : std::vector<std::vector<std::string>>{
           {}, {"X"}, {"?"}, {"-U"}, {"//U"}, {"/", "U"}, {"\tW"}}) {
    SCOPED_TRACE(testing::PrintToString(tail));
    const auto result = board.run(tail);
    EXPECT_EQ(0, result.status);
    EXPECT_EQ("", result.output);
  }
  EXPECT_TRUE(std::filesystem::is_empty(board.root())) << "no file touched";
}

}  // namespace
}  // namespace ravlin
