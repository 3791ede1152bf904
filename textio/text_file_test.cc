/*
 * Exercises numbered text files with DOS line ends and numeric run-time errors, on a fake host
 * whose calls can be made to fail. A test puts raw bytes on the host or writes through a file
 * number, then compares the values read back or the bytes the host holds. Errors are compared as
 * the numbers errorOf returns, 0 when nothing was raised. Written bytes wait in a block before
 * they reach the host, so what a test sees depends on the order of writing, syncing and closing,
 * and a number must be closed before it is opened again.
 */
#include "textio/text_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "testing/fake_host.h"
#include "testing/new_text_files.h"
#include "testing/run_time_errors.h"
#include "testing/text_lines.h"

namespace ravlin {
namespace {

// GoogleTest builds a new fixture for each test, so files, open numbers and armed failures do not
// carry over from one test to the next.
class TextFileTest : public testing::Test {
 protected:
  // Names given to files_ are relative and resolve against this directory. put and text add the
  // same path by hand, so the three must change together.
  TextFileTest() { host_.setCurrentDirectory("/lm/work"); }

  // Goes straight to the host, past files_, so a test can lay down bytes that writeLine would not
  // produce, such as a lone CR or a missing last line end.
  void put(const std::string& name, std::string_view bytes) {
    host_.put("/lm/work/" + name, bytes);
  }
  std::string text(const std::string& name) const { return host_.text("/lm/work/" + name); }
  void openNew(std::string_view name, int number) { openNewFile(host_, files_, name, number); }

  // Declared before files_, which is built from it: members are constructed in this order and
  // destroyed in reverse.
  FakeHost host_;
  TextFiles files_{host_};
};

// --- Reading: one table of byte inputs against a script of reads ----------------------

enum class Read { kField, kLine, kNumber, kAtEnd };

// One read and its outcome. The steps of a case share one open file, so each starts where the one
// before it stopped.
struct Step {
  Read read;
  // Variants compare equal only when they hold the same alternative, so error 62 never matches a
  // value. The type written in the table therefore matters: 3.0f is a number read while 3 would be
  // an error, and text is wrapped in S because a bare literal may convert to bool under the older
  // variant rules.
  std::variant<std::string, float, bool, int> expected;  // int: an error number
};

struct ReadCase {
  const char* title;
  // A std::string rather than a char pointer, so that a case can hold NUL bytes by giving its
  // length.
  std::string bytes;
  std::vector<Step> steps;
};

// Lines longer than many a buffer; the edges of the read block have tests of their own.
const std::string kLong(512, 'x');

// A failed read leaves the file open: in the first case the line read after the failed field read
// again gives 62, past the end, and not the 52 of a free number.
TEST_F(TextFileTest, ReadsItemsAndLinesAsTheConventionsSay) {
  using S = std::string;
  // Literals are split behind \x1A where a hex digit follows, since "\x1Acd" would be read as one
  // long escape. In the DOS cases an LF alone is kept by a line read but dropped by a field read:
  // "3\n4\n" gives the number 34. A leading TAB is skipped and a trailing one kept; a quote behind
  // a TAB is dropped without shielding the comma, so "a,b" splits there. In the long CR LF case
  // the CR is byte 512 and the LF byte 513.
  const ReadCase cases[] = {
      {"empty file", "", {{Read::kAtEnd, true}, {Read::kField, 62}, {Read::kLine, 62}}},
      {"empty file, line", "", {{Read::kLine, 62}}},
      {"only blanks, field", "   ", {{Read::kField, 62}}},
      {"only blanks, line", "   ", {{Read::kLine, S("   ")}, {Read::kAtEnd, true}}},
      {"no line end", "abc", {{Read::kLine, S("abc")}, {Read::kAtEnd, true}}},
      {"end mark",
       S("abc\r\n\x1Axyz"),
       {{Read::kLine, S("abc")}, {Read::kAtEnd, true}, {Read::kLine, 62}}},
      {"end mark inside a line",
       S("ab\x1A"
         "cd\r\n"),
       {{Read::kLine, S("ab")}, {Read::kAtEnd, true}}},
      {"lone CR",
       "ab\rcd\r\n",
       {{Read::kLine, S("ab")}, {Read::kLine, S("cd")}, {Read::kAtEnd, true}}},
      // A file whose first line end is an LF alone was written on Linux: each such LF
      // reads as CR LF. One whose first line end is a CR reads by the DOS rules.
      {"Linux file, lines",
       "ab\ncd\n",
       {{Read::kLine, S("ab")}, {Read::kLine, S("cd")}, {Read::kAtEnd, true}}},
      {"Linux file, fields",
       "ab\ncd\n",
       {{Read::kField, S("ab")}, {Read::kField, S("cd")}, {Read::kAtEnd, true}}},
      {"Linux file with a CR LF line",
       "ab\ncd\r\nef\n",
       {{Read::kLine, S("ab")}, {Read::kLine, S("cd")}, {Read::kLine, S("ef")}}},
      {"Linux file, LF CR",
       "ab\n\rcd\n",
       {{Read::kLine, S("ab")}, {Read::kLine, S("")}, {Read::kLine, S("cd")}}},
      {"DOS file, LF only lines",
       "x\r\nab\ncd\n",
       {{Read::kLine, S("x")}, {Read::kLine, S("ab\ncd\n")}, {Read::kAtEnd, true}}},
      {"DOS file, LF only field",
       "x\rab\ncd\n",
       {{Read::kField, S("x")}, {Read::kField, S("abcd")}, {Read::kAtEnd, true}}},
      {"DOS file, LF CR, line",
       "x\r\nab\n\rcd\r\n",
       {{Read::kLine, S("x")}, {Read::kLine, S("ab\n\rcd")}, {Read::kAtEnd, true}}},
      {"DOS file, LF CR, field",
       "x\r\nab\n\rcd\r\n",
       {{Read::kField, S("x")}, {Read::kField, S("abcd")}, {Read::kAtEnd, true}}},
      {"an end mark before any line end",
       "ab\x1A\ncd\n",
       {{Read::kLine, S("ab")}, {Read::kAtEnd, true}}},
      {"comma then line", "a,b\r\n", {{Read::kField, S("a")}, {Read::kLine, S("b")}}},
      {"quoted with comma",
       "  \"x, y\"  ,z\r\n",
       {{Read::kField, S("x, y")}, {Read::kField, S("z")}}},
      {"text behind a quote",
       "\"abc\"def\r\n",
       {{Read::kField, S("abc")}, {Read::kField, S("def")}}},
      {"quote across lines",
       "\"a\r\nb\"\r\nc",
       {{Read::kField, S("a\r\nb")}, {Read::kLine, S("c")}, {Read::kAtEnd, true}}},
      {"unclosed quote", "\"abc\r\ndef", {{Read::kField, S("abc\r\ndef")}, {Read::kAtEnd, true}}},
      {"blanks around", "  name  \r\n", {{Read::kField, S("name")}, {Read::kAtEnd, true}}},
      {"TABs around", "\tname\t\r\n", {{Read::kField, S("name\t")}}},
      {"TAB before a quote", "\t\"a,b\"\r\n", {{Read::kField, S("a")}, {Read::kField, S("b\"")}}},
      {"empty line", "\r\nx", {{Read::kField, S("")}, {Read::kLine, S("x")}}},
      {"NUL bytes", S("a\0b\r\n\"c\0d\"", 10), {{Read::kLine, S("ab")}, {Read::kField, S("cd")}}},
      {"NUL bytes, field", S("a\0b\r\n", 5), {{Read::kField, S("ab")}, {Read::kAtEnd, true}}},
      {"number with blanks", " 3 \r\n", {{Read::kNumber, 3.0f}, {Read::kAtEnd, true}}},
      {"numbers by comma", "3,4", {{Read::kNumber, 3.0f}, {Read::kNumber, 4.0f}}},
      {"numbers by blank", "3 4", {{Read::kNumber, 3.0f}, {Read::kNumber, 4.0f}}},
      {"number, empty line", "\r\n", {{Read::kNumber, 0.0f}, {Read::kAtEnd, true}}},
      {"numbers on Linux lines", "3\n4\n", {{Read::kNumber, 3.0f}, {Read::kNumber, 4.0f}}},
      {"number over LF bytes of a DOS file",
       "0\r\n3\n4\n",
       {{Read::kNumber, 0.0f}, {Read::kNumber, 34.0f}}},
      {"number then field", " 2.5 \r\nEXE\r\n", {{Read::kNumber, 2.5f}, {Read::kField, S("EXE")}}},
      {"number overflow", "1E39\r\n", {{Read::kNumber, 6}}},
      // Long lines and items.
      {"long line, CR LF",
       kLong.substr(1) + "\r\nnext",
       {{Read::kLine, kLong.substr(1)}, {Read::kLine, S("next")}}},
      {"long line, lone CR", kLong + "y\rz", {{Read::kLine, kLong + "y"}, {Read::kLine, S("z")}}},
      {"end mark behind a long line",
       kLong + "\x1A"
               "after",
       {{Read::kLine, kLong}, {Read::kAtEnd, true}}},
      {"long item",
       kLong.substr(4) + ",abcdefgh\r\n",
       {{Read::kField, kLong.substr(4)}, {Read::kField, S("abcdefgh")}}},
  };
  // Numbers the file names, IN1, IN2 and so on, so that no case reads bytes left by another.
  int round = 0;
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.title);
    const std::string name = "IN" + std::to_string(++round);
    put(name, c.bytes);
    files_.openTextFile(name, 2);
    for (const Step& step : c.steps) {
      std::variant<std::string, float, bool, int> got;
      // The lambda assigns got only if the read returns; a raised error skips the assignment and
      // comes back as a number.
      const int error = errorOf([&] {
        switch (step.read) {
          case Read::kField:
            got = files_.readField(2);
            break;
          case Read::kLine:
            got = lineOf(files_, 2);
            break;
          case Read::kNumber:
            got = files_.readNumberField(2);
            break;
          case Read::kAtEnd:
            got = files_.atEnd(2);
            break;
        }
      });
      // Without this, a read that raised would leave got as the empty string it starts with and
      // pass for an expected S("").
      if (error) got = error;
      // The message shows the position in Read: 0 field, 1 line, 2 number, 3 atEnd.
      EXPECT_EQ(step.expected, got) << "at read " << static_cast<int>(step.read);
    }
    // Frees number 2 for the next case; opening under a number in use raises 55.
    files_.closeTextFile(2);
  }
}

TEST_F(TextFileTest, ValuesReachingTheLongestLengthRaise5) {
  // The longest length that still reads; one character more reaches kLongestValue and raises 5.
  const std::size_t longest = TextFiles::kLongestValue - 1;
  put("LONG", std::string(longest, 'a') + "\r\n" + std::string(longest + 1, 'b') + "\r\n");
  files_.openTextFile("LONG", 2);
  EXPECT_EQ(longest, lineOf(files_, 2).size());
  EXPECT_EQ(5, errorOf([&] { lineOf(files_, 2); }));
  files_.closeTextFile(2);
  // The text between the quotes has the length that has just passed as a line, yet the item raises
  // 5. With its two quotes it takes kLongestValue + 1 bytes.
  put("LONGITEM", "\"" + std::string(longest, 'q') + "\"");
  files_.openTextFile("LONGITEM", 2);
  EXPECT_EQ(5, errorOf([&] { files_.readField(2); }));
}

// --- Writing ------------------------------------------------------------------------

TEST_F(TextFileTest, WritesLinesUnchangedWithCrLf) {
  openNew("OUT", 1);
  files_.writeLine(1, "");
  files_.writeLine(1, std::string(300, 'z'));
  // The length 8 keeps the trailing NUL. The end mark, TAB, comma and quote mean something to the
  // reader, but writeLine neither escapes them nor stops at them.
  files_.writeLine(1, std::string("a\x1A\tb,\"c\0", 8));
  files_.writeNumberLine(1, 2.5f);
  files_.writeNumberLine(1, -1.0f);
  files_.closeTextFile(1);
  // The second literal is 10 bytes long: the 8 written plus CR LF. Numbers end in a blank and have
  // a blank in the place of the minus sign, hence " 2.5 " but "-1 ".
  EXPECT_EQ("\r\n" + std::string(300, 'z') + "\r\n" + std::string("a\x1A\tb,\"c\0\r\n", 10) +
                " 2.5 \r\n-1 \r\n",
            text("OUT"));
}

TEST_F(TextFileTest, NumberLineReadsBackAsItsPrintedForm) {
  openNew("NUM", 1);
  for (float value : {0.0f, 3.0f, 2.5f, -12345678.0f, 1.0f / 30.0f})
    files_.writeNumberLine(1, value);
  files_.closeTextFile(1);
  files_.openTextFile("NUM", 1);
  // The printed form has seven significant digits, so precision is lost on the way: -12345678
  // comes back as -12345680, and 1/30, held as about 0.033333335, as 3.333334E-02.
  for (float expected : {0.0f, 3.0f, 2.5f, -12345680.0f, 3.333334E-02f}) {
    EXPECT_EQ(expected, files_.readNumberField(1));
  }
  EXPECT_TRUE(files_.atEnd(1));
}

// The length a file had when it was opened, whatever has been read of it since.
TEST_F(TextFileTest, TellsTheLengthAFileHadWhenOpened) {
  std::string lines;
  // Each line is 8 characters and CR LF, 10 bytes, so 10000 of them make the 100000 expected
  // below.
  for (int i = 0; i < 10000; ++i) lines += "LINE.ZIP\r\n";
  put("LIST", lines);
  files_.openTextFile("LIST", 1);
  EXPECT_EQ(100000u, files_.sizeWhenOpened(1));
  std::string buffer;
  files_.readLine(1, buffer);
  // Asked again after a read, to show that the answer does not shrink to what is left.
  EXPECT_EQ(100000u, files_.sizeWhenOpened(1));
  put("EMPTY", "");
  files_.openTextFile("EMPTY", 2);
  EXPECT_EQ(0u, files_.sizeWhenOpened(2));
  EXPECT_EQ(52, errorOf([&] { files_.sizeWhenOpened(3); }));
}

// The file a new one takes the place of keeps its bytes, whatever was written out, until
// the new one is put in its place; a new file closed without a byte leaves it empty.
TEST_F(TextFileTest, ExistingFileKeepsItsBytesUntilItsSuccessorIsPutInPlace) {
  put("OLD", "old contents\r\n");
  openSuccessor(host_, files_, "OLD.TMP", "OLD", 1);
  files_.writeLine(1, "new");
  // Together with the 5 bytes of "new" and its line end this is more than a block, so bytes reach
  // the host before the close. OLD must still be untouched then, as they belong to OLD.TMP.
  files_.writeLine(1, std::string(TextFiles::kBlockSize, 'n'));  // a block written out
  EXPECT_EQ("old contents\r\n", text("OLD"));
  // Sync, close, then put in place: the new bytes are handed over before the name OLD changes
  // hands, so a failure in either step leaves the old file as it was.
  files_.syncTextFile(1);
  files_.closeTextFile(1);
  EXPECT_EQ("old contents\r\n", text("OLD"));
  putInPlace(host_, files_, "OLD.TMP", "OLD");
  EXPECT_EQ("new\r\n" + std::string(TextFiles::kBlockSize, 'n') + "\r\n", text("OLD"));
  EXPECT_FALSE(host_.exists("/lm/work/OLD.TMP"));

  // Same steps without a write: OLD ends up empty rather than keeping its former bytes.
  openSuccessor(host_, files_, "OLD.TMP", "OLD", 1);
  files_.closeTextFile(1);
  putInPlace(host_, files_, "OLD.TMP", "OLD");
  EXPECT_EQ("", text("OLD"));
}

TEST_F(TextFileTest, HandsBytesToTheHostABlockAtATime) {
  openNew("BLOCKS", 1);
  // Opened while the file is still empty, and under a name in another case, which finds BLOCKS all
  // the same.
  files_.openTextFile("blocks", 2);                        // a reader of the same file
  const std::string line(TextFiles::kBlockSize - 2, 'b');  // with CR LF: one whole block
  files_.writeLine(1, line);
  EXPECT_EQ("", text("BLOCKS")) << "a full block waits for the next byte";
  // The first byte of this line pushes the full block out; "c" and its line end stay behind, which
  // is why the reader is at the end after one line.
  files_.writeLine(1, "c");
  EXPECT_EQ(line + "\r\n", text("BLOCKS"));
  EXPECT_EQ(line, lineOf(files_, 2)) << "the reader sees what was written out";
  EXPECT_TRUE(files_.atEnd(2));
  files_.closeTextFile(1);
  EXPECT_EQ(line + "\r\nc\r\n", text("BLOCKS"));
  // One write for the full block and one at the close for the 3 bytes "c", CR, LF. Handing over
  // each line by itself would also make two here, but the empty text expected above rules that
  // out.
  EXPECT_EQ(2u, host_.logOf(HostCall::kWrite).size());
}

// --- Refusals -----------------------------------------------------------------------

TEST_F(TextFileTest, RefusesWrongNumbersAndModes) {
  put("IN", "x\r\n");
  // The table below relies on this state: number 2 reads IN, number 1 writes OUT, 3 and 4 are
  // free.
  files_.openTextFile("IN", 2);
  openNew("OUT", 1);
  struct Refusal {
    const char* title;
    std::function<void()> step;
    int error;
  };
  // Files are matched by the path they resolve to, not by spelling: "C:\\LM\\WORK\\in" and
  // "../work/out" are the open IN and OUT, and raise 55. The wrong mode gives 62 when an output
  // file is read but 54 when an input file is written; atEnd on an output file also gives 54.
  const Refusal refusals[] = {
      {"empty name", [&] { files_.openTextFile("", 3); }, 52},
      {"number 0", [&] { files_.openTextFile("IN", 0); }, 52},
      {"number 256", [&] { files_.openTextFile("IN", 256); }, 52},
      {"number in use", [&] { files_.openTextFile("IN", 1); }, 55},
      {"writing a file open for reading", [&] { openNew("C:\\LM\\WORK\\in", 3); }, 55},
      {"writing a file open for writing", [&] { openNew("../work/out", 3); }, 55},
      {"writing in the place of a file open for reading",
       [&] { openSuccessor(host_, files_, "IN.TMP", "in", 3); }, 55},
      {"writing a new file under a number in use", [&] { openNew("NEW", 2); }, 55},
      {"wildcard", [&] { files_.openTextFile("A*.BBS", 3); }, 64},
      {"other drive", [&] { files_.openTextFile("D:X", 3); }, 68},
      {"read from a free number", [&] { lineOf(files_, 4); }, 52},
      {"write to a free number", [&] { files_.writeLine(4, "x"); }, 52},
      {"atEnd of a free number", [&] { files_.atEnd(4); }, 52},
      {"atEnd of a file written", [&] { files_.atEnd(1); }, 54},
      {"writeLine to a file read", [&] { files_.writeLine(2, "x"); }, 54},
      {"writeNumberLine to a file read", [&] { files_.writeNumberLine(2, 1.0f); }, 54},
      {"readLine of a file written", [&] { lineOf(files_, 1); }, 62},
      {"readField of a file written", [&] { files_.readField(1); }, 62},
      {"readNumberField of a file written", [&] { files_.readNumberField(1); }, 62},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.title);
    EXPECT_EQ(r.error, errorOf(r.step));
  }
  // Also shows that none of the refused opens above left number 3 taken.
  files_.openTextFile("OUT", 3);  // reading a file being written is allowed
  files_.closeTextFile(9);        // a free number: nothing happens
}

// One failure to arm on the host: hostError is the errno value the call reports, error the
// run-time error that must come of it.
struct HostFailure {
  const char* title;
  HostCall call;
  int hostError;
  bool writing;
  int error;
};

// Names for the writing column, so that the rows of the tables say which way a file is opened.
constexpr bool kReads = false;
constexpr bool kWrites = true;

TEST_F(TextFileTest, MapsTheHostsRefusalsAtOpen) {
  put("THERE", "x");
  // The same errno can map differently by direction: EINVAL gives 53 when opening for reading and
  // 67 when making a new file. NEW does not exist, so the kRemoveName rows also need the removal
  // to be asked for without a look whether there is anything to remove.
  const HostFailure failures[] = {
      {"read: access denied", HostCall::kOpenForReading, EACCES, kReads, 75},
      {"read: read-only file system", HostCall::kOpenForReading, EROFS, kReads, 70},
      {"read: busy", HostCall::kOpenForReading, EBUSY, kReads, 70},
      {"read: no handle left", HostCall::kOpenForReading, EMFILE, kReads, 67},
      {"read: I/O error", HostCall::kOpenForReading, EIO, kReads, 57},
      {"read: other", HostCall::kOpenForReading, EINVAL, kReads, 53},
      {"read: too many links", HostCall::kOpenForReading, ELOOP, kReads, 53},
      {"read: name too long", HostCall::kOpenForReading, ENAMETOOLONG, kReads, 64},
      {"read: not a directory on the way", HostCall::kOpenForReading, ENOTDIR, kReads, 76},
      {"read: device gone", HostCall::kOpenForReading, ENXIO, kReads, 68},
      // Opening for writing makes a new file, where whatever had the name is removed.
      {"write: access denied", HostCall::kCreateNew, EACCES, kWrites, 75},
      {"write: read-only file system", HostCall::kCreateNew, EROFS, kWrites, 70},
      {"write: no handle left", HostCall::kCreateNew, ENFILE, kWrites, 67},
      {"write: other", HostCall::kCreateNew, EINVAL, kWrites, 67},
      {"write: too many links", HostCall::kCreateNew, ELOOP, kWrites, 67},
      {"write: no permission", HostCall::kCreateNew, EPERM, kWrites, 75},
      {"write: a directory", HostCall::kCreateNew, EISDIR, kWrites, 75},
      {"write: text busy", HostCall::kCreateNew, ETXTBSY, kWrites, 70},
      {"write: no such device", HostCall::kCreateNew, ENODEV, kWrites, 68},
      {"write: the name taken meanwhile", HostCall::kCreateNew, EEXIST, kWrites, 75},
      {"write: the old name not removed, denied", HostCall::kRemoveName, EACCES, kWrites, 75},
      {"write: the old name not removed, read-only file system", HostCall::kRemoveName, EROFS,
       kWrites, 70},
      {"write: the old name not removed, busy", HostCall::kRemoveName, EBUSY, kWrites, 70},
      {"write: the old name not removed, I/O error", HostCall::kRemoveName, EIO, kWrites, 57},
      {"write: the old name not removed, other", HostCall::kRemoveName, EINVAL, kWrites, 67},
  };
  for (const HostFailure& f : failures) {
    SCOPED_TRACE(f.title);
    host_.failOn(f.call, 1, f.hostError);
    EXPECT_EQ(f.error, errorOf([&] {
                if (f.writing) {
                  openNew("NEW", 1);
                } else {
                  files_.openTextFile("THERE", 1);
                }
              }));
    // Does nothing after the expected refusal, since the number is free. Should an open succeed by
    // mistake, this keeps the next case from failing with 55 as well.
    files_.closeTextFile(1);
  }
  EXPECT_EQ("x", text("THERE"));
  EXPECT_FALSE(host_.exists("/lm/work/NEW")) << "no new file is left by a refused one";
  EXPECT_EQ(0u, host_.openHandleCount());
}

TEST_F(TextFileTest, MissingFilesAndDirectories) {
  // A missing file in a directory that exists gives 53; a missing directory on the way gives 76,
  // for reading and writing alike.
  EXPECT_EQ(53, errorOf([&] { files_.openTextFile("NONE", 1); }));
  EXPECT_EQ(76, errorOf([&] { files_.openTextFile("NODIR\\X", 1); }));
  EXPECT_EQ(76, errorOf([&] { openNew("NODIR\\X", 1); }));
  EXPECT_EQ(76, errorOf([&] { openNew("THERE\\X", 1); })) << "a file used as a directory";
  host_.failOn(HostCall::kCreateNew, 1, EACCES);
  EXPECT_EQ(75, errorOf([&] { openNew("NEW", 1); }));
  host_.failOn(HostCall::kCreateNew, 1, ENOSPC);
  EXPECT_EQ(61, errorOf([&] { openNew("NEW", 1); }));
  host_.failOn(HostCall::kCreateNew, 1, EMFILE);
  EXPECT_EQ(67, errorOf([&] { openNew("NEW", 1); }));
  // Creating fails with ENOENT only when a directory of the path is missing.
  const std::pair<HostError, int> creates[] = {
      {ENOENT, 76}, {EDQUOT, 61}, {EROFS, 70}, {ELOOP, 67}, {EIO, 57}};
  for (const auto& [hostError, error] : creates) {
    SCOPED_TRACE(hostError);
    host_.failOn(HostCall::kCreateNew, 1, hostError);
    EXPECT_EQ(error, errorOf([&] { openNew("NEW", 1); }));
  }
  EXPECT_FALSE(host_.exists("/lm/work/NEW"));

  // Succeeds under the number of the failed attempts, so none of them kept it.
  openNew("new", 1);  // a created file keeps its case
  files_.closeTextFile(1);
  EXPECT_EQ("", host_.text("/lm/work/new"));
}

// The check a mode makes of the file it is to replace, and the new file's making itself.
TEST_F(TextFileTest, ReadOnlyFilesAndDirectoriesAreNotOpenedForWriting) {
  put("LOCKED", "keep\r\n");
  host_.setReadOnly("/lm/work/LOCKED");
  host_.makeDirectory("/lm/work/SUB");
  // Only asks whether the file may be replaced and opens nothing. A name that does not exist
  // passes with 0, as there is nothing to protect.
  EXPECT_EQ(75, errorOf([&] { checkForWriting(host_, files_, "LOCKED"); }));
  EXPECT_EQ(75, errorOf([&] { openSuccessor(host_, files_, "LOCKED.TMP", "locked", 1); }));
  EXPECT_EQ(75, errorOf([&] { checkForWriting(host_, files_, "SUB"); }));
  EXPECT_EQ(75, errorOf([&] { openNew("SUB", 1); }));
  EXPECT_EQ(0, errorOf([&] { checkForWriting(host_, files_, "MISSING"); }));
  // The refusal came before the temporary file was made, or it was cleared away; either way
  // nothing is left beside LOCKED.
  EXPECT_FALSE(host_.exists("/lm/work/LOCKED.TMP"));
  // Making a new file removes what had the name, so this guards against a directory being removed
  // with it.
  EXPECT_TRUE(host_.statusOf("/lm/work/SUB").isDirectory);
  EXPECT_EQ("keep\r\n", text("LOCKED"));
  files_.openTextFile("LOCKED", 1);
  EXPECT_EQ("keep", lineOf(files_, 1));
}

TEST_F(TextFileTest, ShortWriteOutClosesTheFileKeepingWhatWasTakenAndRaises61) {
  put("OTHER", "12345");
  // Room for the first block and 188 bytes of the second.
  host_.setCapacity(5 + TextFiles::kBlockSize + 188);
  openNew("OUT", 1);
  const std::string line(TextFiles::kBlockSize - 2, 'w');
  files_.writeLine(1, line);
  // Pushes out the first block, which fits, and fills the second, which then waits. The shortage
  // shows only when "more" pushes that one out and the host takes 188 bytes of it.
  files_.writeLine(1, line);
  EXPECT_EQ(61, errorOf([&] { files_.writeLine(1, "more"); }));
  EXPECT_EQ(TextFiles::kBlockSize + 188, text("OUT").size());
  EXPECT_EQ(0u, host_.openHandleCount()) << "the file was closed";
  files_.openTextFile("OUT", 1);  // and its number is free
  EXPECT_EQ(line, lineOf(files_, 1));
}

TEST_F(TextFileTest, TransferFailuresRaiseTheirErrors) {
  put("IN", std::string(2000, 'r'));
  // The mapping differs from the one at open: EINVAL gives 75 here, against 53 or 67 there, and
  // ENOENT on a read gives 75 too, not a missing file's 53.
  const HostFailure failures[] = {
      {"read: I/O error", HostCall::kRead, EIO, kReads, 57},
      {"read: other", HostCall::kRead, EINVAL, kReads, 75},
      {"read: bad handle", HostCall::kRead, EBADF, kReads, 75},
      {"read: no such file", HostCall::kRead, ENOENT, kReads, 75},
      {"read: busy", HostCall::kRead, EBUSY, kReads, 70},
      {"write: I/O error", HostCall::kWrite, EIO, kWrites, 57},
      {"write: read-only file system", HostCall::kWrite, EROFS, kWrites, 70},
      {"write: disk full", HostCall::kWrite, ENOSPC, kWrites, 61},
      {"write: other", HostCall::kWrite, EINVAL, kWrites, 75},
      {"write: no permission", HostCall::kWrite, EPERM, kWrites, 75},
      {"sync: I/O error", HostCall::kSync, EIO, kWrites, 57},
      {"close", HostCall::kClose, EIO, kWrites, 57},
  };
  for (const HostFailure& f : failures) {
    SCOPED_TRACE(f.title);
    host_.failOn(f.call, 1, f.hostError);
    const int error = errorOf([&] {
      if (!f.writing) {
        files_.openTextFile("IN", 2);
        lineOf(files_, 2);
      } else {
        openNew("OUT", 2);
        // Far less than a block, so no write reaches the host yet; a kWrite failure is raised by a
        // later step, which is why the whole sequence runs inside errorOf.
        files_.writeLine(2, "x");
        files_.syncTextFile(2);
        files_.closeTextFile(2);
      }
    });
    EXPECT_EQ(f.error, error);
    // A failed step skips the rest of the lambda and may leave number 2 open. Freeing it here lets
    // the next case use it.
    files_.closeAllTextFiles();
  }
  EXPECT_EQ(0u, host_.openHandleCount());
}

TEST_F(TextFileTest, CloseAllAfterAFailureLeavesEveryFileWithWhatWasWrittenToIt) {
  openNew("ONE", 1);
  openNew("TWO", 2);
  // The lines alternate between the two files, so bytes kept in a block shared by mistake would
  // show up in the wrong file.
  for (int i = 0; i < 100; ++i) {
    files_.writeLine(1, "line " + std::to_string(i));
    files_.writeLine(2, "other " + std::to_string(i));
  }
  // Failing to open a third file must not disturb the two being written, whose last bytes may
  // still be waiting.
  EXPECT_EQ(53, errorOf([&] { files_.openTextFile("MISSING", 3); }));
  files_.closeAllTextFiles();
  std::string one, two;
  for (int i = 0; i < 100; ++i) {
    one += "line " + std::to_string(i) + "\r\n";
    two += "other " + std::to_string(i) + "\r\n";
  }
  EXPECT_EQ(one, text("ONE"));
  EXPECT_EQ(two, text("TWO"));
}

TEST_F(TextFileTest, CloseAllStopsAtAFailedWriteOutWithTheOthersStillOpen) {
  openNew("ONE", 1);
  openNew("TWO", 2);
  files_.writeLine(1, "one");
  files_.writeLine(2, "two");
  // Armed for ONE alone. Both short lines are still waiting in their blocks, so the write that
  // fails is the one made by closeAllTextFiles.
  host_.failOn(HostCall::kWrite, 1, ENOSPC, "/lm/work/ONE");
  EXPECT_EQ(61, errorOf([&] { files_.closeAllTextFiles(); }));
  // The handle left is TWO's: ONE was closed despite its failure, and the error ended the round
  // before TWO had its turn.
  EXPECT_EQ(1u, host_.openHandleCount());
  // A second call carries on with what is still open, so TWO loses nothing by the failure of ONE.
  files_.closeAllTextFiles();
  EXPECT_EQ("two\r\n", text("TWO"));
  EXPECT_EQ(0u, host_.openHandleCount());
}

}  // namespace
}  // namespace ravlin
