// The update through the binary, on real files, with standard input and output redirected.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/binary_run.h"

namespace ravlin {
namespace {

using testing_support::Board;

// Gives the exact line printed for one added entry. Tests concatenate these in the order the names
// have in FILES/ALL.TXT, so comparing the whole output also checks the order of the additions.
std::string added(std::string_view name) {
  return "Adding the file " + std::string(name) + " To the RAVLIN.BBS file!\r\n";
}

// Each test gets a fresh fixture, so a test may overwrite or remove the files that SetUp puts down
// without affecting the others.
class UpdateTest : public testing::Test {
 protected:
  void SetUp() override {
    board_.put("GAVO.DAT", kGavo);
    // Only NEW1.ZIP, OLD1.ZIP and NEW2.ZIP count as entries here; the first line, the indented
    // line and the name that begins with a digit never reach the list.
    board_.put("FILES/ALL.TXT", crlf({"header line", "NEW1.ZIP", "OLD1.ZIP", "  continued",
                                      "9LIVES.ZIP", "NEW2.ZIP"}));
    board_.put("WORK/RAVLIN.BBS",
               crlf({"*.OLD", "OLD1.ZIP", "LONGERNAME.ZIP-extra", "  indented", "", "OLD2.ZIP"}));
  }
  Board board_;
};

// Of the old lines, "*.OLD", the indented one and the empty one are not carried over, and the rest
// are cut to 12 bytes: "LONGERNAME.ZIP-extra" becomes "LONGERNAME.Z". OLD1.ZIP is in both files
// and stays a single entry in its old place.
TEST_F(UpdateTest, AddsNewEntriesFirstThenCarriesTheOldEntriesOver) {
  const auto result = board_.run({"U"}, "typed and discarded\r\n");
  EXPECT_EQ(0, result.status);
  EXPECT_EQ(crlf({"*.EXE", "NEW1.ZIP", "NEW2.ZIP", "OLD1.ZIP", "LONGERNAME.Z", "OLD2.ZIP"}),
            board_.text("WORK/RAVLIN.BBS"));
  EXPECT_EQ(added("NEW1.ZIP") + added("NEW2.ZIP") + "typed and discarded\r\n", result.output);
  EXPECT_FALSE(board_.exists("WORK/TEMP.BBS"));
}

TEST_F(UpdateTest, EmptyOldListGetsEveryEntry) {
  board_.put("WORK/RAVLIN.BBS", "");
  // The switch is also taken in lower case with a slash, and input ending in a bare "\n" is still
  // echoed as "\r\n".
  const auto result = board_.run({"/u"}, "\n");
  EXPECT_EQ(0, result.status);
  EXPECT_EQ(crlf({"*.EXE", "NEW1.ZIP", "OLD1.ZIP", "NEW2.ZIP"}), board_.text("WORK/RAVLIN.BBS"));
  EXPECT_EQ(added("NEW1.ZIP") + added("OLD1.ZIP") + added("NEW2.ZIP") + "\r\n", result.output);
}

// Matching looks at the comma-separated items of an old line, while carrying over works on the
// line itself. NEW1.ZIP is therefore found as a second item although the carried line is cut to
// "OLD1.ZIP,NEW", and the quoted NEW2.ZIP counts as listed although its line is dropped.
TEST_F(UpdateTest, AnItemOfAnotherLineCountsAsListed) {
  board_.put("WORK/RAVLIN.BBS", crlf({"OLD1.ZIP,NEW1.ZIP", "\"NEW2.ZIP\""}));
  EXPECT_EQ(0, board_.run({"U"}, "\r\n").status);
  EXPECT_EQ(crlf({"*.EXE", "OLD1.ZIP,NEW"}), board_.text("WORK/RAVLIN.BBS"));
}

TEST_F(UpdateTest, NamesOfAnyLengthAreFoundOnTheNextRun) {
  board_.put("FILES/ALL.TXT",
             crlf({"header", "LONGNAME.ZIP  long", "A.ZIP        short", "TEST.ZIP      eight"}));
  ASSERT_EQ(0, board_.run({"W"}).status);
  const std::string built = board_.text("WORK/RAVLIN.BBS");
  // Entries are padded with blanks to 12 bytes, so "A.ZIP" is stored with seven behind it. The
  // update has to match such padded names, or it would add them again.
  EXPECT_EQ(crlf({"*.EXE", "LONGNAME.ZIP", "A.ZIP       ", "TEST.ZIP    "}), built);
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    const auto result = board_.run({"U"}, "\r\n");
    EXPECT_EQ(0, result.status);
    EXPECT_EQ("\r\n", result.output) << "nothing added";
    EXPECT_EQ(built, board_.text("WORK/RAVLIN.BBS"));
  }
}

TEST_F(UpdateTest, FailuresLeaveTheOldListWholeAndNoNewListBehind) {
  const std::string oldList = board_.text("WORK/RAVLIN.BBS");
  struct Case {
    const char* title;
    std::function<void()> arrange;
    std::string input;
    int status;
  };
  const Case cases[] = {
      {"input ends at the pause", [] {}, "", 62},
      {"read-only old list",
       [&] {
         std::filesystem::permissions(board_.root() / "WORK/RAVLIN.BBS",
                                      std::filesystem::perms::owner_write,
                                      std::filesystem::perm_options::remove);
       },
       "\r\n", 75},
  };
  // The cases share one board and run in order: the second relies on the first leaving the old
  // list whole, and the write permission it removes stays off afterwards.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    c.arrange();
    const auto result = board_.run({"U"}, c.input);
    EXPECT_EQ(c.status, result.status);
    EXPECT_EQ(oldList, board_.text("WORK/RAVLIN.BBS"));
    EXPECT_FALSE(board_.exists("WORK/TEMP.BBS")) << "the failed run removed its own";
  }
}

TEST_F(UpdateTest, MissingOldListIs53AtTheFirstEntry) {
  std::filesystem::remove(board_.root() / "WORK/RAVLIN.BBS");
  const auto result = board_.run({"U"}, "\r\n");
  EXPECT_EQ(53, result.status);
  // The match spans the whole output, so it also proves that no entry was announced before the
  // error. Only the form of the address is checked.
  EXPECT_TRUE(std::regex_match(
      result.output,
      std::regex("\r\nFile not found in module QUARVELT at address [0-9A-F]{4}:[0-9A-F]{4}\r\n")))
      << result.output;
  EXPECT_FALSE(board_.exists("WORK/RAVLIN.BBS"));
  EXPECT_FALSE(board_.exists("WORK/TEMP.BBS"));
}

}  // namespace
}  // namespace ravlin

namespace ravlin {
namespace {

// Names that agree in their first 8 or 11 bytes and differ only behind them, as the
// files of one package or one series do: each is listed only by itself. Half of them
// are in the old list; the other half are new and are added, every one.
TEST_F(UpdateTest, NamesThatDifferOnlyInTheirLastBytesAreToldApart) {
  struct Case {
    const char* what;
    std::vector<std::string> names;  // of 12 bytes each
  };
  std::vector<std::string> ofEightBytes;
  for (char a = 'A'; a <= 'Z'; ++a) {
    for (char b = 'A'; b <= 'Z'; ++b) ofEightBytes.push_back(std::string("GAMEPACK.Z") + a + b);
  }
  std::vector<std::string> ofElevenBytes;
  for (char a = 'A'; a <= 'Z'; ++a) {
    // Upper and lower case alternate, so the even-odd split below puts "GAMEPACK.ZIA" in the old
    // list and leaves "GAMEPACK.ZIa" as new. A comparison that ignores case would fail here.
    ofElevenBytes.push_back(std::string("GAMEPACK.ZI") + a);
    ofElevenBytes.push_back(std::string("GAMEPACK.ZI") + static_cast<char>(a - 'A' + 'a'));
  }
  const Case cases[] = {{"the first 8 bytes alike", ofEightBytes},
                        {"the first 11 bytes alike", ofElevenBytes}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string oldList;
    std::string allfiles = crlf({"header line"});
    std::string newNames;
    std::string output;
    for (std::size_t i = 0; i < c.names.size(); ++i) {
      allfiles += crlf({c.names[i] + "  1234  a file"});
      // Even positions go to the old list and odd ones are expected as additions, so neighbours
      // differing in the last byte fall on opposite sides: of the 676 names in the first case,
      // "GAMEPACK.ZAA" is old and "GAMEPACK.ZAB" is new.
      if (i % 2 == 0) {
        oldList += crlf({c.names[i]});
      } else {
        newNames += crlf({c.names[i]});
        output += added(c.names[i]);
      }
    }
    board_.put("WORK/RAVLIN.BBS", oldList);
    board_.put("FILES/ALL.TXT", allfiles);
    const auto result = board_.run({"U"}, "\r\n");
    EXPECT_EQ(0, result.status);
    EXPECT_EQ(output + "\r\n", result.output);
    std::string list = crlf({"*.EXE"});
    list += newNames;
    list += oldList;
    EXPECT_EQ(list, board_.text("WORK/RAVLIN.BBS"));
  }
}

}  // namespace
}  // namespace ravlin
