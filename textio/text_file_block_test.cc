// Reading in large blocks: the edges of the read block, the block size a reader of a file
// being written keeps, and the scans' runs against a byte-by-byte reading of the rules.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <variant>
#include <vector>

#include "testing/fake_host.h"
#include "testing/new_text_files.h"
#include "testing/run_time_errors.h"
#include "testing/text_lines.h"
#include "textio/item_text.h"
#include "textio/text_file.h"

namespace ravlin {
namespace {

constexpr std::size_t kRead = TextFiles::kReadBlockSize;

enum class Read { kField, kLine, kAtEnd };

// A string, true/false for atEnd, or an error number.
using Result = std::variant<std::string, bool, int>;

Result resultOf(auto&& read) {
  Result result;
  const int error = errorOf([&] { result = read(); });
  return error != 0 ? Result(error) : result;
}

Result readOnce(TextFiles& files, int number, Read read) {
  switch (read) {
    case Read::kField:
      return resultOf([&] { return Result(files.readField(number)); });
    case Read::kLine:
      return resultOf([&] { return Result(lineOf(files, number)); });
    case Read::kAtEnd:
      return resultOf([&] { return Result(files.atEnd(number)); });
  }
  return 0;
}

// A result in a few words: long texts by their length and their ends.
std::string describe(const Result& result) {
  if (const auto* text = std::get_if<std::string>(&result)) {
    if (text->size() <= 40) return testing::PrintToString(*text);
    return std::to_string(text->size()) + " bytes " + testing::PrintToString(text->substr(0, 8)) +
           "..." + testing::PrintToString(text->substr(text->size() - 8));
  }
  if (const auto* flag = std::get_if<bool>(&result)) return *flag ? "true" : "false";
  return "error " + std::to_string(std::get<int>(result));
}

std::string describe(const std::vector<Result>& results) {
  std::string text;
  for (const Result& result : results) text += describe(result) + "; ";
  return text;
}

// Whole lines of 'f' that take exactly `length` bytes (at least 2), line ends included.
std::vector<std::string> fillerLines(std::size_t length) {
  std::vector<std::string> lines;
  for (; length > 1002; length -= 1000) lines.push_back(std::string(998, 'f'));
  lines.push_back(std::string(length - 2, 'f'));
  return lines;
}

class TextFileReadBlockTest : public testing::Test {
 protected:
  TextFileReadBlockTest() { host_.setCurrentDirectory("/lm/work"); }

  std::vector<Result> readAll(const std::string& bytes, const std::vector<Read>& reads) {
    host_.put("/lm/work/IN", bytes);
    files_.openTextFile("IN", 2);
    std::vector<Result> results;
    results.reserve(reads.size());
    for (Read read : reads) results.push_back(readOnce(files_, 2, read));
    files_.closeTextFile(2);
    return results;
  }

  FakeHost host_;
  TextFiles files_{host_};
};

TEST_F(TextFileReadBlockTest, ReadsAcrossTheEdgesOfTheReadBlock) {
  using S = std::string;
  const S longest(TextFiles::kLongestValue - 1, 'L');
  const struct {
    const char* title;
    std::size_t before;  // bytes of the tail that lie before the block's edge
    std::string tail;
    std::vector<Read> reads;
    std::vector<Result> expected;
  } cases[] = {
      {"CR last in a block, LF first in the next",
       5,
       "abcd\r\nnext",
       {Read::kLine, Read::kLine, Read::kAtEnd},
       {S("abcd"), S("next"), true}},
      {"line end just before the edge",
       5,
       "abc\r\nz",
       {Read::kLine, Read::kLine},
       {S("abc"), S("z")}},
      {"line across the edge",
       4,
       "abcdefgh\r\nz",
       {Read::kLine, Read::kLine},
       {S("abcdefgh"), S("z")}},
      {"LF last in a block, CR first in the next",
       3,
       "ab\n\rcd\r\n",
       {Read::kLine, Read::kAtEnd},
       {S("ab\n\rcd"), true}},
      {"end mark first in a block",
       5,
       "abc\r\n\x1A"
       "after",
       {Read::kLine, Read::kAtEnd, Read::kLine},
       {S("abc"), true, 62}},
      {"end mark last in a block",
       3,
       "ab\x1A"
       "after",
       {Read::kLine, Read::kAtEnd},
       {S("ab"), true}},
      {"NUL last in a block", 3, S("ab\0cd\r\n", 7), {Read::kLine}, {S("abcd")}},
      {"NUL first in a block", 2, S("ab\0cd\r\n", 7), {Read::kLine}, {S("abcd")}},
      {"item across the edge",
       4,
       "abcdefgh,ijk\r\n",
       {Read::kField, Read::kField},
       {S("abcdefgh"), S("ijk")}},
      {"quoted item across the edge",
       3,
       "\"ab,cd\"  ,z\r\n",
       {Read::kField, Read::kField},
       {S("ab,cd"), S("z")}},
      {"comma first in a block", 4, "abcd,b", {Read::kField, Read::kField}, {S("abcd"), S("b")}},
      {"blanks behind a quoted item up to the edge",
       7,
       "\"a\"    \r\nb",
       {Read::kField, Read::kLine},
       {S("a"), S("b")}},
      {"LF CR inside an item at the edge",
       3,
       "ab\n\rcd\r\nz",
       {Read::kField, Read::kLine},
       {S("abcd"), S("z")}},
      {"the longest item across the edge",
       100,
       longest + "\r\nz",
       {Read::kField, Read::kLine},
       {longest, S("z")}},
      {"one byte more across the edge", 100, longest + "M\r\n", {Read::kField}, {5}},
      {"the longest line across the edge",
       100,
       longest + "\r\nz",
       {Read::kLine, Read::kLine},
       {longest, S("z")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    const std::vector<std::string> filler = fillerLines(kRead - c.before);
    std::string bytes;
    std::vector<Read> reads;
    std::vector<Result> expected;
    for (const std::string& line : filler) {
      bytes += line + "\r\n";
      reads.push_back(Read::kLine);
      expected.push_back(line);
    }
    bytes += c.tail;
    reads.insert(reads.end(), c.reads.begin(), c.reads.end());
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    const std::vector<Result> got = readAll(bytes, reads);
    EXPECT_TRUE(got == expected) << describe(got) << "\nwhere the rules give\n"
                                 << describe(expected);
  }
}

TEST_F(TextFileReadBlockTest, OtherFilesAreFetchedInReadBlocks) {
  std::string bytes;
  for (const std::string& line : fillerLines(kRead + 10)) bytes += line + "\r\n";
  host_.put("/lm/work/BIG", bytes);
  files_.openTextFile("BIG", 2);
  while (!files_.atEnd(2)) lineOf(files_, 2);
  // A full block, the last 10 bytes, and the read that meets the end.
  const std::string asked = "read /lm/work/BIG " + std::to_string(kRead);
  EXPECT_EQ((std::vector<std::string>{asked, asked, asked}), host_.logOf(HostCall::kRead));
}

TEST_F(TextFileReadBlockTest, AReaderOfAFileBeingWrittenSeesEachWriteOutAsItComes) {
  // Lines of 1024 bytes with their line ends: a block holds a whole number of them.
  const std::string line(1022, 'n');
  const std::size_t linesPerBlock = TextFiles::kBlockSize / (line.size() + 2);
  const auto numbered = [&](std::size_t i) { return std::to_string(10000 + i) + line.substr(5); };
  openNewFile(host_, files_, "LIST", 1);
  files_.openTextFile("list", 2);
  // One block written out, and the first line of the next waiting in the block.
  for (std::size_t i = 0; i <= linesPerBlock; ++i) files_.writeLine(1, numbered(i));
  EXPECT_EQ(numbered(0), lineOf(files_, 2));
  // A second block written out after the reader's fetch: its next fetch sees it.
  for (std::size_t i = linesPerBlock + 1; i < 3 * linesPerBlock; ++i) {
    files_.writeLine(1, numbered(i));
  }
  for (std::size_t i = 1; i < 2 * linesPerBlock; ++i) EXPECT_EQ(numbered(i), lineOf(files_, 2));
  EXPECT_TRUE(files_.atEnd(2)) << "the third block is not written out yet";
  const std::string asked = "read /lm/work/LIST " + std::to_string(TextFiles::kBlockSize);
  EXPECT_EQ((std::vector<std::string>{asked, asked, asked}), host_.logOf(HostCall::kRead));
  files_.closeTextFile(1);
  files_.closeTextFile(2);
  EXPECT_EQ(3 * TextFiles::kBlockSize, host_.text("/lm/work/LIST").size());
}

// A value stays shorter than 32767 bytes also where the quick takes meet it: a line or an
// item that lies whole in the block, with its line end and the byte behind it. (The first
// read after a fetch goes byte by byte, so each long value stands behind a short one.)
TEST_F(TextFileReadBlockTest, ValuesLyingWholeInTheBlockStayShorterThan32767Bytes) {
  using S = std::string;
  const S longest(32766, 'v');
  const S tooLong(32767, 'v');
  const S blanked = S(32760, 'v') + S(7, ' ');  // 32767 bytes with its trailing blanks
  const struct {
    const char* title;
    std::string bytes;
    std::vector<Read> reads;
    std::vector<Result> expected;
  } cases[] = {
      {"line of 32766 bytes",
       "a\r\n" + longest + "\r\nz\r\n",
       {Read::kLine, Read::kLine, Read::kLine},
       {S("a"), longest, S("z")}},
      {"line of 32767 bytes",
       "a\r\n" + tooLong + "\r\nz\r\n",
       {Read::kLine, Read::kLine},
       {S("a"), 5}},
      {"line of 32767 bytes, CR alone",
       "a\r" + tooLong + "\rz\r",
       {Read::kLine, Read::kLine},
       {S("a"), 5}},
      {"item of 32766 bytes",
       "a\r\n" + longest + "\r\nz\r\n",
       {Read::kField, Read::kField, Read::kField},
       {S("a"), longest, S("z")}},
      {"item of 32767 bytes",
       "a\r\n" + tooLong + "\r\nz\r\n",
       {Read::kField, Read::kField},
       {S("a"), 5}},
      {"item of 32767 bytes behind a comma",
       "a," + tooLong + "\r\nz\r\n",
       {Read::kField, Read::kField},
       {S("a"), 5}},
      {"item of 32767 bytes with trailing blanks",
       "a\r\n" + blanked + "\r\nz\r\n",
       {Read::kField, Read::kField},
       {S("a"), 5}},
      {"item of 32766 bytes read as a line",
       "a\r\n" + longest + "\r\nz\r\n",
       {Read::kField, Read::kLine, Read::kField},
       {S("a"), longest, S("z")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    const std::vector<Result> got = readAll(c.bytes, c.reads);
    EXPECT_TRUE(got == c.expected) << describe(got) << "\nwhere the rules give\n"
                                   << describe(c.expected);
  }
}

// A Linux file is fetched in reads of the read block's size, as any other file: each LF
// becomes CR LF in the block, which grows once to hold that, and never again.
TEST_F(TextFileReadBlockTest, ALinuxFileIsFetchedInReadBlocksOfOneSize) {
  std::string bytes;
  std::vector<std::string> lines;
  for (int i = 0; bytes.size() < 5 * kRead; ++i) {
    lines.push_back("F" + std::to_string(100000 + i) + ".ZIP  a file made on Linux");
    bytes += lines.back() + "\n";
  }
  host_.put("/lm/work/LINUX", bytes);
  files_.openTextFile("LINUX", 2);
  for (const std::string& line : lines) ASSERT_EQ(line, lineOf(files_, 2));
  EXPECT_TRUE(files_.atEnd(2));
  files_.closeTextFile(2);
  const std::vector<std::string> reads = host_.logOf(HostCall::kRead);
  // The whole blocks, the rest, and the read that meets the end.
  ASSERT_EQ(bytes.size() / kRead + 2, reads.size());
  for (const std::string& read : reads) EXPECT_EQ("read /lm/work/LINUX 65536", read);
}

// In a Linux file a CR LF stays one line end where the CR is the last byte of a fetch and
// the LF the first of the next.
TEST_F(TextFileReadBlockTest, ALinuxFilesCrLfAcrossTheFetchEdgeIsOneLineEnd) {
  std::string bytes;
  std::vector<Result> expected;
  for (int i = 0; i < 65; ++i) {
    bytes += std::string(999, 'f') + "\n";
    expected.push_back(std::string(999, 'f'));
  }
  bytes += std::string(532, 'g') + "\n";
  expected.push_back(std::string(532, 'g'));
  ASSERT_EQ(kRead - 3, bytes.size());
  bytes += "ab\r\ncd\n";  // the CR is the fetch's last byte
  expected.insert(expected.end(), {std::string("ab"), std::string("cd"), true});
  std::vector<Read> reads(expected.size() - 1, Read::kLine);
  reads.push_back(Read::kAtEnd);
  const std::vector<Result> got = readAll(bytes, reads);
  EXPECT_TRUE(got == expected) << describe(std::vector<Result>(got.end() - 4, got.end()));
}

// --- The rules read byte by byte ----------------------------------------------------

// A file read one byte at a time, exactly as the reading rules put it.
class RuleReader {
 public:
  explicit RuleReader(const std::string& bytes) : bytes_(asDosBytes(bytes)) {}

  Result field() {
    int c;
    do {
      c = take();
    } while (c == ' ');
    if (c == kEnd) return 62;
    std::string text;
    bool behindDelimiter = false;
    if (c == '"') {
      text = "\"";
      for (c = take(); c != kEnd && c != '"'; c = take()) {
        if (c != 0 && !gather(text, c)) return 5;
      }
      if (c == kEnd) return takeItemText(text).value;
      behindDelimiter = true;
    } else {
      bool afterLf = false;
      for (;; c = take()) {
        if (c == kEnd || c == ',') return takeItemText(text).value;
        if (c == '\r' && !afterLf) break;
        if (c == '\r' || c == 0) {
          if (c == '\r') afterLf = false;
          continue;
        }
        if (c == '\n') {
          afterLf = true;
          continue;
        }
        afterLf = false;
        if (!gather(text, c)) return 5;
      }
    }
    if (behindDelimiter) {
      do {
        c = take();
      } while (c == ' ');
      if (c == kEnd || c == ',') return takeItemText(text).value;
      if (c != '\r') {
        --position_;
        return takeItemText(text).value;
      }
    }
    c = take();
    if (c != kEnd && c != '\n') --position_;
    return takeItemText(text).value;
  }

  Result line() {
    int c = take();
    if (c == kEnd) return 62;
    std::string text;
    bool afterLf = false;
    for (; c != kEnd; c = take()) {
      if (c == '\r' && !afterLf) {
        c = take();
        if (c != kEnd && c != '\n') --position_;
        break;
      }
      if (c == 0) continue;
      if (!gather(text, c)) return 5;
      afterLf = c == '\n';
    }
    return text;
  }

  Result atEnd() {
    if (take() == kEnd) return true;
    --position_;
    return false;
  }

 private:
  static constexpr int kEnd = -1;

  int take() {
    if (ended_ || position_ == bytes_.size() || bytes_[position_] == '\x1A') {
      ended_ = true;
      return kEnd;
    }
    return static_cast<unsigned char>(bytes_[position_++]);
  }

  static bool gather(std::string& text, int c) {
    text.push_back(static_cast<char>(c));
    return text.size() < TextFiles::kLongestValue;
  }

  std::string bytes_;
  std::size_t position_ = 0;
  bool ended_ = false;
};

// A file of mostly plain text with the bytes of `others` that end runs, ending near an
// edge of the block; now and then a stretch around the longest value's length, or an end
// mark.
std::string randomFile(std::mt19937& random, std::string_view others) {
  auto pick = [&](int high) { return std::uniform_int_distribution<int>(0, high)(random); };
  std::string bytes;
  const std::size_t length =
      kRead * static_cast<std::size_t>(1 + pick(1)) - 300 + static_cast<std::size_t>(pick(600));
  while (bytes.size() < length) {
    if (pick(999) < 700) {
      bytes += static_cast<char>('A' + pick(25));
    } else {
      bytes += others[static_cast<std::size_t>(pick(static_cast<int>(others.size()) - 1))];
    }
  }
  if (pick(4) == 0) {
    const std::string stretch(TextFiles::kLongestValue - 2 + static_cast<std::size_t>(pick(2)),
                              'L');
    bytes.insert(static_cast<std::size_t>(pick(static_cast<int>(bytes.size()))), stretch);
  }
  if (pick(3) == 0) {
    bytes[bytes.size() - 1 - static_cast<std::size_t>(pick(static_cast<int>(bytes.size() / 4)))] =
        '\x1A';
  }
  return bytes;
}

TEST_F(TextFileReadBlockTest, AgreesWithTheRulesReadByteByByte) {
  static constexpr char kBytes[] = {'a', 'b', ' ', ',', '"', '\r', '\n', '\0', '\t', '.'};
  int compared = 0;
  int usedUp = 0;
  for (unsigned seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    auto pick = [&](int high) { return std::uniform_int_distribution<int>(0, high)(random); };
    const std::string bytes = randomFile(random, std::string_view(kBytes, sizeof kBytes));
    host_.put("/lm/work/RANDOM", bytes);
    files_.openTextFile("RANDOM", 2);
    RuleReader rules(bytes);
    for (int step = 0; step < 40000; ++step) {
      const Read read = static_cast<Read>(pick(2));
      const Result expected = read == Read::kField  ? rules.field()
                              : read == Read::kLine ? rules.line()
                                                    : rules.atEnd();
      const Result got = readOnce(files_, 2, read);
      if (got != expected) {
        ADD_FAILURE() << "step " << step << ", read " << static_cast<int>(read) << ": "
                      << describe(got) << " where the rules give " << describe(expected);
        break;
      }
      ++compared;
      if (got == Result(62)) {  // the file is used up
        ++usedUp;
        break;
      }
    }
    files_.closeTextFile(2);
  }
  EXPECT_GT(compared, 1000000);
  EXPECT_GT(usedUp, 250) << "the reads went through to the end";
}

// A loop over every line to the end, as the list modes read their files, gives the lines
// the rules give: those that lie whole in the block and those the line scan gathers
// (across the block's edge, behind an LF, holding a NUL, running past 32766 bytes).
TEST_F(TextFileReadBlockTest, EachLineToTheEndAgreesWithTheRulesReadByteByByte) {
  // Files with NULs, in which most lines go through the line scan, and files without.
  static constexpr std::string_view kOthers[] = {{"\r\n\0\t ", 5}, "\r\r\n\t "};
  int lines = 0;
  for (unsigned seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const std::string bytes = randomFile(random, kOthers[seed % 2]);
    RuleReader rules(bytes);
    std::vector<Result> expected;
    while (rules.atEnd() == Result(false)) {
      expected.push_back(rules.line());
      if (std::holds_alternative<int>(expected.back())) break;
    }
    host_.put("/lm/work/RANDOM", bytes);
    files_.openTextFile("RANDOM", 2);
    std::vector<Result> got;
    std::string buffer;
    const int error = errorOf([&] {
      files_.forEachLine(2, buffer,
                         [&](std::string_view line) { got.emplace_back(std::string(line)); });
    });
    if (error != 0) got.emplace_back(error);
    files_.closeTextFile(2);
    ASSERT_EQ(expected.size(), got.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      ASSERT_TRUE(got[i] == expected[i]) << "line " << i << ": " << describe(got[i])
                                         << " where the rules give " << describe(expected[i]);
    }
    lines += static_cast<int>(got.size());
  }
  EXPECT_GT(lines, 200000);
}

}  // namespace
}  // namespace ravlin
