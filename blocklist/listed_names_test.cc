#include "blocklist/listed_names.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "blocklist/entry_lines.h"
#include "testing/fake_host.h"
#include "testing/new_text_files.h"
#include "testing/run_time_errors.h"
#include "textio/text_file.h"

namespace ravlin {
namespace {

constexpr char kListPath[] = "\\LM\\WORK\\RAVLIN.BBS";
constexpr char kListHostPath[] = "/lm/work/RAVLIN.BBS";
constexpr int kOldList = 3;

// The old list's open, as the update makes it.
std::function<void()> openList(TextFiles& files) {
  return [&files] { files.openTextFile(kListPath, kOldList); };
}

// An answer of isListed: 1 listed, 0 not listed, or the negated number of the run-time
// error it raised.
using Answer = int;

Answer answerOf(auto&& ask) {
  bool listed = false;
  const int error = errorOf([&] { listed = ask(); });
  return error != 0 ? -error : listed ? 1 : 0;
}

// What an entry name reads back as once it is a line of a list: written as a line behind
// a pattern line, as the lists ravlin writes begin, then read as one item.
std::string readBack(FakeHost& host, std::string_view name) {
  TextFiles files(host);
  openNewFile(host, files, "\\LM\\WORK\\KEY.TMP", 4);
  files.writeLine(4, "*.EXE");
  files.writeLine(4, name);
  files.closeTextFile(4);
  files.openTextFile("\\LM\\WORK\\KEY.TMP", 4);
  files.readField(4);
  std::string key = files.readField(4);
  files.closeTextFile(4);
  return key;
}

// The already-listed test as the DOS program made it for every allfiles entry: the old
// list opened afresh and read item by item until an item equals the key or the list
// ends. Each scan has its own files, so a scan that failed leaves nothing open.
Answer freshScan(FakeHost& host, std::string_view entryLine) {
  const std::string key = readBack(host, entryName(entryLine));
  TextFiles files(host);
  return answerOf([&] {
    files.openTextFile(kListPath, kOldList);
    bool found = false;
    while (!found && !files.atEnd(kOldList)) found = files.readField(kOldList) == key;
    files.closeTextFile(kOldList);
    return found;
  });
}

// Random old lists and allfiles entries, from a small stock of names so that entries
// are often found, with the bytes that make items and lines differ.
class RandomBoard {
 public:
  explicit RandomBoard(unsigned seed) : random_(seed) {}

  std::string oldList() {
    std::string bytes;
    const int pieces = pick(0, 30);
    for (int i = 0; i < pieces; ++i) {
      const int roll = pick(0, 999);
      if (roll < 500) {
        // A name, mostly as a line of its own or ended by a comma.
        bytes += stockName();
        if (pick(0, 3) > 0) bytes += pick(0, 2) ? "\r\n" : ",";
      } else if (roll < 650) {
        bytes += stockName() + std::string(static_cast<std::size_t>(pick(1, 6)), ' ') + "\r\n";
      } else if (roll < 720) {
        bytes += "\r\n";
      } else if (roll < 770) {
        bytes += std::string(static_cast<std::size_t>(pick(1, 3)), ' ');
      } else if (roll < 810) {
        bytes += '\t';
      } else if (roll < 860) {
        bytes += '"';
      } else if (roll < 890) {
        bytes += '\n';
      } else if (roll < 915) {
        bytes += '\r';
      } else if (roll < 945) {
        bytes += std::string(1, '\0');
      } else if (roll < 955) {
        bytes += '\x1A';
      } else if (roll < 962) {
        // Items at and around the longest length: 32766 bytes fit, 32767 raise 5; a
        // quoted one counts its opening quote.
        const std::size_t length =
            TextFiles::kLongestValue - 2 + static_cast<std::size_t>(pick(0, 3));
        bytes += pick(0, 3) == 0 ? '"' + std::string(length - 1, 'q') : std::string(length, 'L');
      } else {
        bytes += ',';
      }
    }
    return bytes;
  }

  // An entry line as readLine gives it: begins with a letter, holds no NUL, no end mark
  // and no CR other than one behind an LF.
  std::string entryLine() {
    std::string line;
    if (pick(0, 3) > 0) {
      line = stockName();
      if (!isEntryLine(line)) line = "B" + line;
    } else {
      line = std::string(1, static_cast<char>(pick(0, 1) ? 'A' + pick(0, 2) : 'a'));
      const int length = pick(0, 13);
      for (int i = 0; i < length; ++i) {
        static constexpr char kBytes[] = "AB.Z ,\"\t\n";
        line += kBytes[pick(0, sizeof kBytes - 2)];
        if (line.back() == '\n' && pick(0, 1)) line += '\r';
      }
    }
    line.resize(std::max<std::size_t>(line.size(), static_cast<std::size_t>(pick(0, 14))), ' ');
    if (pick(0, 1)) line += " 12345  01-02-93  description, \"quoted\"";
    return line;
  }

 private:
  int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  std::string stockName() {
    static const char* const kStock[] = {
        "A",          "AB",      "ABC",    "A.ZIP",           "TEST.ZIP", "LONGNAME.ZIP",
        "LONGNAME",   "TEST.ZI", "a.zip",  "AB CD",           "A\tB",     "NAME,LIST",
        "\"QUOTED\"", "Q\"X",    "A\n\rB", "LONGERNAME.ZIP-x"};
    if (pick(0, 4) == 0) {
      std::string name;
      for (int i = pick(1, 3); i > 0; --i) name += static_cast<char>('A' + pick(0, 1));
      return name;
    }
    return kStock[pick(0, sizeof kStock / sizeof kStock[0] - 1)];
  }

  std::mt19937 random_;
};

TEST(ListedNamesTest, AnswersAndFailsAsAFreshScanOfTheOldListForEveryEntry) {
  int found = 0;
  int notFound = 0;
  int tooLong = 0;
  int pastEnd = 0;
  for (unsigned seed = 1; seed <= 3000; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    RandomBoard board(seed);
    FakeHost host;
    host.put(kListHostPath, board.oldList());
    TextFiles files(host);
    ListedNames listed(files, openList(files), kOldList);
    for (int call = 1; call <= 12; ++call) {
      const std::string line = board.entryLine();
      const Answer expected = freshScan(host, line);
      const Answer answer = answerOf([&] { return listed.isListed(line); });
      if (answer != expected) {
        ADD_FAILURE() << "call " << call << " for " << testing::PrintToString(line) << ": "
                      << answer << " where a fresh scan gives " << expected << "\nold list "
                      << testing::PrintToString(host.text(kListHostPath).substr(0, 300));
        break;
      }
      found += answer == 1;
      notFound += answer == 0;
      tooLong += answer == -5;
      pastEnd += answer == -62;
      // An error ends the run: no question follows it.
      if (answer < 0) break;
    }
  }
  // Every kind of answer came up often, so the comparison covered each of them.
  EXPECT_GT(found, 2000) << found;
  EXPECT_GT(notFound, 2000) << notFound;
  EXPECT_GT(tooLong, 150) << tooLong;
  EXPECT_GT(pastEnd, 50) << pastEnd;
}

TEST(ListedNamesTest, MissingOldListIs53AtEveryEntry) {
  FakeHost host;
  host.makeDirectory("/lm/work");
  TextFiles files(host);
  ListedNames listed(files, openList(files), kOldList);
  for (const char* line : {"A.ZIP        1", "TEST.ZIP     2"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(-53, freshScan(host, line));
    EXPECT_EQ(-53, answerOf([&] { return listed.isListed(line); }));
  }
}

TEST(ListedNamesTest, FindsNamesOfEveryLengthThatABuildWrote) {
  // The lines a full build writes for these entries, and what else an old list holds.
  FakeHost host;
  host.put(kListHostPath,
           "*.EXE\r\nLONGNAME.ZIP\r\nA.ZIP       \r\nTEST.ZIP    \r\n"
           "OLD1.ZIP,NEW1.ZIP\r\n  INDENT.ZIP\r\n");
  TextFiles files(host);
  ListedNames listed(files, openList(files), kOldList);
  const struct {
    const char* line;
    bool listed;
  } cases[] = {
      {"LONGNAME.ZIP  77012  05-05-96  Long-name tools", true},
      {"A.ZIP           9120  07-07-91  Tiny text viewer", true},
      {"TEST.ZIP        1024  10-10-90  Test upload", true},
      {"NEW1.ZIP       100", true},  // an item of another line
      {"INDENT.ZIP     100", true},  // leading blanks are not part of an item
      {"OLD1.ZIP,NEW1.ZIP", true},   // its name reads back as OLD1.ZIP
      {"TEST.ZI      1", false},
      {"LONGNAME     1", false},
      {"A.ZIP2       1", false},
      {"test.zip     1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(freshScan(host, c.line), c.listed ? 1 : 0) << "the fresh scan";
    EXPECT_EQ(c.listed, listed.isListed(c.line));
  }
}

// Questions about the entries of a file, each looking ahead in it for the next entry:
// lines that are no entry, a last line without a line end and an old list in another
// order than the entries change no answer.
TEST(ListedNamesTest, LookingAheadInTheEntriesFileChangesNoAnswer) {
  FakeHost host;
  std::string oldList = "*.EXE\r\n";
  std::string allfiles = "Larkmoor: all files\r\n";
  std::vector<std::pair<std::string, bool>> entries;
  for (int i = 0; i < 3000; ++i) {
    const std::string name = "F" + std::to_string(i * 7919 % 3001) + ".ZIP";
    const bool listed = i % 5 != 0;
    entries.emplace_back(name, listed);
    allfiles += name + std::string(13 - name.size(), ' ') + "1234  a file\r\n";
    if (i % 4 == 0) allfiles += i % 8 == 0 ? "\r\n" : "   its description goes on\r\n";
  }
  allfiles += "LAST.ZIP     9";  // no line end
  entries.emplace_back("LAST.ZIP", true);
  for (std::size_t i = entries.size(); i-- > 0;) {  // the other way round
    if (entries[i].second) oldList += entries[i].first + "\r\n";
  }
  host.put(kListHostPath, oldList);
  host.put("/lm/work/ALLFILES.TXT", allfiles);
  TextFiles files(host);
  files.openTextFile("\\LM\\WORK\\ALLFILES.TXT", 2);
  std::string buffer;
  files.readLine(2, buffer);
  ListedNames listed(files, openList(files), kOldList, 2);
  std::size_t asked = 0;
  while (!files.atEnd(2)) {
    const std::string line(files.readLine(2, buffer));
    if (!isEntryLine(line)) continue;
    ASSERT_LT(asked, entries.size());
    EXPECT_EQ(entries[asked].second, listed.isListed(line)) << line;
    ++asked;
  }
  EXPECT_EQ(entries.size(), asked);
}

TEST(ListedNamesTest, ReadsTheOldListOnceAtTheFirstEntry) {
  FakeHost host;
  host.put(kListHostPath, "A.ZIP\r\nB.ZIP\r\n");
  TextFiles files(host);
  ListedNames listed(files, openList(files), kOldList);
  EXPECT_TRUE(host.logOf(HostCall::kOpenForReading).empty())
      << "nothing is read before the first entry";
  EXPECT_TRUE(listed.isListed("B.ZIP        2"));
  EXPECT_FALSE(listed.isListed("C.ZIP        3"));
  EXPECT_TRUE(listed.isListed("A.ZIP        1"));
  EXPECT_EQ(std::vector<std::string>{std::string("open-read ") + kListHostPath},
            host.logOf(HostCall::kOpenForReading));
  EXPECT_EQ(1u, host.openHandleCount()) << "the old list stays open for the copy";
  EXPECT_TRUE(files.atEnd(kOldList)) << "read to its end";
}

}  // namespace
}  // namespace ravlin
