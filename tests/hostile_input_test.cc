// Hostile input through the binary: an allfiles list of one endless line, files of NUL
// bytes and of random bytes, an unclosed quote, an end mark in the middle, odd extension
// counts and directory values with commas and quotes. Each run ends with the list the
// conventions give or with a clear error report, and nothing is lost: the configuration and
// the allfiles list are never changed, and the old list stays whole whenever the run fails.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <string>

#include "runtime/run_time_error.h"
#include "testing/text_lines.h"
#include "tests/binary_run.h"

namespace ravlin {
namespace {

using testing_support::Board;
using testing_support::endsWithReport;
using testing_support::RunResult;
using testing_support::tail;

const std::string kOldList = crlf({"*.EXE", "OLD.ZIP", "KEEP.ZIP"});

// The output ends with the error report of `number`, on a line of its own.
bool endsWithReport(const std::string& output, int number) {
  return endsWithReport(output, errorMessage(number));
}

class HostileInputTest : public testing::Test {
 protected:
  void SetUp() override {
    board_.put("GAVO.DAT", kGavo);
    board_.put("WORK/RAVLIN.BBS", kOldList);
  }

  // Runs the mode and checks the end: the status, the report when it is an error, and
  // that the configuration and the allfiles list are as they were.
  RunResult run(const std::string& mode, int status) {
    const std::string gavo = board_.text("GAVO.DAT");
    const std::string allfiles = board_.text("FILES/ALL.TXT");
    RunResult result = board_.run({mode}, "\r\n");
    EXPECT_EQ(status, result.status) << tail(result.output);
    if (status != 0) {
      EXPECT_TRUE(endsWithReport(result.output, status)) << tail(result.output);
    }
    EXPECT_EQ(gavo, board_.text("GAVO.DAT"));
    EXPECT_EQ(allfiles, board_.text("FILES/ALL.TXT"));
    return result;
  }

  // Writes `count` bytes `fill` behind `head` without holding them in memory.
  void putLarge(const std::string& relative, const std::string& head, char fill,
                std::size_t count) {
    std::ofstream out(board_.root() / relative, std::ios::binary | std::ios::trunc);
    out << head;
    const std::string chunk(1 << 20, fill);
    for (std::size_t left = count; left > 0;) {
      const std::size_t now = std::min(left, chunk.size());
      out.write(chunk.data(), static_cast<std::streamsize>(now));
      left -= now;
    }
  }

  Board board_;
};

TEST_F(HostileInputTest, LineOf100MegabytesIsIllegalFunctionCallAndWritesNothingElse) {
  std::filesystem::create_directories(board_.root() / "FILES");
  constexpr std::size_t kHundredMegabytes = 100u << 20;
  struct Case {
    const char* title;
    std::string head;
  };
  const Case cases[] = {
      {"as the first item", ""},
      {"behind the first line", "Larkmoor all files\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    putLarge("FILES/ALL.TXT", c.head, 'A', kHundredMegabytes);

    // Both modes fail and leave the old list as it was, and no new list behind.
    for (const char* mode : {"W", "U"}) {
      SCOPED_TRACE(mode);
      board_.put("WORK/RAVLIN.BBS", kOldList);
      run(mode, 5);
      EXPECT_EQ(kOldList, board_.text("WORK/RAVLIN.BBS"));
      EXPECT_FALSE(board_.exists("WORK/TEMP.BBS"));
    }
  }
  std::filesystem::remove(board_.root() / "FILES/ALL.TXT");
}

TEST_F(HostileInputTest, FilesOfNulBytes) {
  const std::string nuls(100000, '\0');
  // The allfiles list: its first item takes every byte (NUL bytes are dropped), so no
  // line is left for entries.
  board_.put("FILES/ALL.TXT", nuls);
  run("W", 0);
  EXPECT_EQ(crlf({"*.EXE"}), board_.text("WORK/RAVLIN.BBS"));

  // The old list: no item equals a name, and no line of it is an entry.
  board_.put("FILES/ALL.TXT", crlf({"header", "NEW.ZIP"}));
  board_.put("WORK/RAVLIN.BBS", nuls);
  run("U", 0);
  EXPECT_EQ(crlf({"*.EXE", "NEW.ZIP"}), board_.text("WORK/RAVLIN.BBS"));
  EXPECT_FALSE(board_.exists("WORK/TEMP.BBS"));

  // The configuration: the first value takes every byte, the second finds the end.
  board_.put("WORK/RAVLIN.BBS", kOldList);
  board_.put("GAVO.DAT", nuls);
  run("W", 62);
  EXPECT_EQ(kOldList, board_.text("WORK/RAVLIN.BBS"));
}

// The entry names that the conventions give for an allfiles list of `header` CR LF and then
// `bytes` (no NUL among them): lines end at a CR that does not follow an LF of the line, an
// LF behind that CR belongs to the line end, and the end mark 1Ah ends the file.
std::string listOf(const std::string& bytes) {
  std::string list = crlf({"*.EXE"});
  const std::string text = bytes.substr(0, bytes.find('\x1A'));
  std::size_t at = 0;
  while (at < text.size()) {
    std::string line;
    while (at < text.size() && !(text[at] == '\r' && (line.empty() || line.back() != '\n'))) {
      line += text[at++];
    }
    if (at < text.size()) ++at;                      // the CR
    if (at < text.size() && text[at] == '\n') ++at;  // and the LF behind it
    const unsigned char first = line.empty() ? 0 : static_cast<unsigned char>(line[0]);
    if ((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z')) {
      list += line.substr(0, 12) + "\r\n";
    }
  }
  return list;
}

TEST_F(HostileInputTest, RandomBytes) {
  std::mt19937 random(19891223);
  std::uniform_int_distribution<int> byte(1, 255);
  const auto randomBytes = [&](std::size_t count) {
    std::string bytes(count, ' ');
    for (char& c : bytes) c = static_cast<char>(byte(random));
    return bytes;
  };

  for (int trial = 0; trial < 5; ++trial) {
    SCOPED_TRACE("allfiles " + std::to_string(trial));
    const std::string bytes = randomBytes(100000);
    board_.put("FILES/ALL.TXT", "Larkmoor\r\n" + bytes);
    run("W", 0);
    EXPECT_EQ(listOf(bytes), board_.text("WORK/RAVLIN.BBS"));
  }

  // Random bytes as the count and the extensions, or as the old list: a clear end either
  // way, and the old list whole when the run fails.
  board_.put("FILES/ALL.TXT", crlf({"header", "NEW.ZIP"}));
  std::map<int, int> ends;  // exit status: runs
  for (int trial = 0; trial < 20; ++trial) {
    SCOPED_TRACE("configuration " + std::to_string(trial));
    // Every other run has a count, so that the extensions are random items.
    const std::string count = trial % 2 ? crlf({" " + std::to_string(trial) + " "}) : "";
    board_.put("GAVO.DAT", crlf({"WORK", "FILES", "ALL.TXT"}) + count + randomBytes(2000));
    board_.put("WORK/RAVLIN.BBS", kOldList);
    for (const char* mode : {"W", "U"}) {
      const RunResult result = board_.run({mode}, "\r\n");
      ASSERT_LT(result.status, 128) << "ended by a signal";
      if (result.status != 0) {
        EXPECT_TRUE(endsWithReport(result.output, result.status)) << tail(result.output);
        EXPECT_EQ(kOldList, board_.text("WORK/RAVLIN.BBS"));
      }
      ++ends[result.status];
      board_.put("WORK/RAVLIN.BBS", kOldList);
    }
  }
  for (const auto& [status, runs] : ends) std::printf("status %d: %d runs\n", status, runs);
  board_.put("GAVO.DAT", kGavo);
  for (int trial = 0; trial < 5; ++trial) {
    SCOPED_TRACE("old list " + std::to_string(trial));
    const std::string old = randomBytes(20000);
    board_.put("WORK/RAVLIN.BBS", old);
    run("U", 0);
    // No item of the old list is NEW.ZIP; every entry line of it is carried over, its line
    // ends as a Linux file's when its first is an LF alone.
    EXPECT_EQ(crlf({"*.EXE", "NEW.ZIP"}) + listOf(asDosBytes(old)).substr(crlf({"*.EXE"}).size()),
              board_.text("WORK/RAVLIN.BBS"));
  }
}

TEST_F(HostileInputTest, UnclosedQuotesAndEndMarks) {
  struct Case {
    const char* title;
    const char* mode;
    std::map<std::string, std::string> files;
    int status;
    std::optional<std::string> list;  // none: the old list, unchanged
  };
  const std::string unclosed = "\"Larkmoor files\r\nA.ZIP\r\nB.ZIP\r\n";
  const Case cases[] = {
      {"quote never closed in the allfiles list",
       "W",
       {{"FILES/ALL.TXT", unclosed}},
       0,
       crlf({"*.EXE"})},
      {"quote never closed, update",
       "U",
       {{"FILES/ALL.TXT", unclosed}},
       0,
       crlf({"*.EXE", "OLD.ZIP", "KEEP.ZIP"})},
      {"quote never closed over 40000 bytes",
       "W",
       {{"FILES/ALL.TXT", "\"" + std::string(40000, 'q') + "\r\nA.ZIP\r\n"}},
       5,
       std::nullopt},
      {"quote never closed in the configuration",
       "W",
       {{"GAVO.DAT", "\"" + kGavo}, {"FILES/ALL.TXT", crlf({"h", "A.ZIP"})}},
       62,
       std::nullopt},
      {"end mark in the allfiles list",
       "W",
       {{"FILES/ALL.TXT",
         "HEAD\r\nA.ZIP\r\n\x1A"
         "B.ZIP\r\n"}},
       0,
       crlf({"*.EXE", "A.ZIP"})},
      {"end mark inside an allfiles line",
       "W",
       {{"FILES/ALL.TXT", "HEAD\r\nLONGNAME\x1A.ZIP\r\nB.ZIP\r\n"}},
       0,
       crlf({"*.EXE", "LONGNAME"})},
      {"end mark in the old list",
       "U",
       {{"FILES/ALL.TXT", crlf({"HEAD"})},
        {"WORK/RAVLIN.BBS", "*.EXE\r\nOLD.ZIP\r\n\x1AHIDDEN.ZIP\r\n"}},
       0,
       crlf({"*.EXE", "OLD.ZIP"})},
      {"end mark before the extensions",
       "W",
       {{"GAVO.DAT", crlf({"WORK", "FILES", "ALL.TXT", " 1 "}) + "\x1A"
                                                                 "EXE\r\n"},
        {"FILES/ALL.TXT", crlf({"h", "A.ZIP"})}},
       62,
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    board_.put("GAVO.DAT", kGavo);
    board_.put("WORK/RAVLIN.BBS", kOldList);
    for (const auto& [name, bytes] : c.files) board_.put(name, bytes);
    const std::string old = board_.text("WORK/RAVLIN.BBS");
    run(c.mode, c.status);
    EXPECT_EQ(c.list.value_or(old), board_.text("WORK/RAVLIN.BBS"));
  }
}

TEST_F(HostileInputTest, ExtensionCounts) {
  struct Case {
    const char* title;
    const char* mode;
    std::string count;
    int status;
    std::optional<std::string> list;  // none: the old list, unchanged
  };
  const Case cases[] = {
      {"1E30 slots", "W", "1E30 ", 9, std::nullopt},
      {"1E30 slots, update", "U", "1E30 ", 9, std::nullopt},
      {"negative, update", "U", "-5 ", 0, crlf({"NEW.ZIP", "OLD.ZIP", "KEEP.ZIP"})},
      {"2.5, update", "U", " 2.5 ", 0, crlf({"*.EXE", "*.COM", "NEW.ZIP", "OLD.ZIP", "KEEP.ZIP"})},
      {"not a number", "W", "many", 0, crlf({"NEW.ZIP", "OLD.ZIP     "})},
      {"not a number, update", "U", "many", 0, crlf({"NEW.ZIP", "OLD.ZIP", "KEEP.ZIP"})},
  };
  // OLD.ZIP is in the old list already; an update does not add it again.
  board_.put("FILES/ALL.TXT", crlf({"header", "NEW.ZIP", "OLD.ZIP     1234"}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    board_.put("GAVO.DAT", crlf({"WORK", "FILES", "ALL.TXT", c.count, "EXE", "COM", "ARJ"}));
    board_.put("WORK/RAVLIN.BBS", kOldList);
    run(c.mode, c.status);
    EXPECT_EQ(c.list.value_or(kOldList), board_.text("WORK/RAVLIN.BBS"));
    if (c.status != 0) {
      EXPECT_FALSE(board_.exists("WORK/TEMP.BBS")) << "no list file touched";
    }
  }
}

TEST_F(HostileInputTest, DirectoryValuesWithCommasAndQuotes) {
  struct Case {
    const char* title;
    std::string workLine;
    std::string allfilesLine;
    int status;
  };
  const Case cases[] = {
      // The comma ends the first value: the values after it move up by one, and the
      // allfiles list is looked for in EXTRA\FILES.
      {"comma in the work directory", "WORK,EXTRA", "FILES", 76},
      {"quoted comma in the work directory", "\"WORK,QUOTED\"", "FILES", 64},
      {"quote inside the work directory", "WO\"RK", "FILES", 64},
      {"quoted comma in the allfiles directory", "WORK", "\"FI,LES\"", 64},
      {"quoted blanks kept", "\"  WORK  \"", "FILES", 76},
  };
  board_.put("FILES/ALL.TXT", crlf({"header", "NEW.ZIP"}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    board_.put("GAVO.DAT", crlf({c.workLine, c.allfilesLine, "ALL.TXT", " 1 ", "EXE"}));
    for (const char* mode : {"W", "U"}) {
      SCOPED_TRACE(mode);
      run(mode, c.status);
      EXPECT_EQ(kOldList, board_.text("WORK/RAVLIN.BBS"));
      // No directory or file is made under a name taken apart from the values.
      std::set<std::string> names;
      for (const auto& entry : std::filesystem::directory_iterator(board_.root())) {
        names.insert(entry.path().filename().string());
      }
      EXPECT_EQ((std::set<std::string>{"FILES", "GAVO.DAT", "WORK"}), names);
      std::filesystem::remove(board_.root() / "WORK/TEMP.BBS");
    }
  }
  // A quoted value that names the directory works as the bare one does.
  board_.put("GAVO.DAT", crlf({"\"WORK\"", "\"FILES\"", "ALL.TXT", " 1 ", "EXE"}));
  run("W", 0);
  EXPECT_EQ(crlf({"*.EXE", "NEW.ZIP"}), board_.text("WORK/RAVLIN.BBS"));
}

}  // namespace
}  // namespace ravlin
