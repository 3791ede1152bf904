// Every failure that the text files and the name operations can meet, provoked through the
// fake host, with what must hold after each: the error's number; every file still open
// holds all that was written to it once the end has closed it; a file being read goes on
// reading where it stood; and no other file of the board is touched.
//
// The cases are one table; each names the failure row it provokes, and a last check counts
// the rows provoked against every row there is (the ones no host errno can express are
// listed with the reason).

#include <cerrno>
#include <climits>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "driver/program.h"
#include "platform/host.h"
#include "blocklist/list_files.h"
#include "driver/program_end.h"
#include "testing/fake_console.h"
#include "testing/fake_host.h"
#include "testing/run_time_errors.h"
#include "console/display.h"
#include "textio/text_file.h"

namespace ravlin {
namespace {

// Builds the CR LF lines that files are filled with and later compared against. A count of 2 with
// the stem "NEW" gives "NEW00\r\nNEW01\r\n". The number is padded to two digits only, so lines
// grow by a byte at 100, 1000 and 10000, which matters wherever a test works out sizes or offsets
// from them.
std::string numberedLines(std::string_view stem, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += std::string(stem) + (i < 10 ? "0" : "") + std::to_string(i) + "\r\n";
  }
  return text;
}

// --- The failure rows ------------------------------------------------------------------

struct FailureRow {
  // The key that ties a row to its cases. It is compared by its text with FaultCase::row, so a
  // reworded row must be reworded in its cases too.
  const char* name;
  // Empty when some case provokes the row; else why no host failure can.
  const char* notProvokable = "";
};

// The rows of the failure tables of the text files (open, read, write, close, and the
// hardware faults of any step) and of deleting, renaming and changing the directory.
const FailureRow kRows[] = {
    {"open: empty name"},
    {"open: name refused by the name rules"},
    {"open: relative name on a drive that does not exist"},
    {"any step: file number outside 1 to 255"},
    {"open: a file is open under the number"},
    {"open for writing: the name is that of an open file"},
    {"open: path not found"},
    {"open: access denied by a sharing or lock violation"},
    {"open: access denied otherwise"},
    {"open for reading: any other refusal"},
    {"open for writing: creating denied, no free directory entry"},
    {"open for writing: creating denied otherwise"},
    {"open for writing: any other refusal"},
    {"open: no memory left for the file", "no host call allocates the file's record"},
    {"reads and writes: no file open under the number"},
    {"reads: the file is open for writing"},
    {"atEnd: the file is open for writing"},
    {"writes: the file is open for reading"},
    {"reads: the end before the item or line"},
    {"reads: the text reaches 32767 bytes"},
    {"reads: the text does not fit in the string memory", "strings live on the heap"},
    {"readNumberField: the text is refused by parseNumber"},
    {"write-out: the host takes fewer bytes than handed"},
    {"read, write-out, close: the host reports a failure"},
    {"hardware: write-protected, sharing or lock violation"},
    {"hardware: a unit the system does not know"},
    {"hardware: drive not ready", "no errno stands for it"},
    {"hardware: medium not recognised", "no errno stands for it"},
    {"hardware: write fault", "no errno stands for it"},
    {"hardware: out of paper", "no errno stands for it"},
    {"hardware: character device not ready", "no errno stands for it"},
    {"hardware: any other fault"},
    {"delete: no match"},
    {"delete: the deletion fails otherwise"},
    {"delete: a match is open"},
    {"delete: the deletion is refused for lack of access"},
    {"delete: the name is refused"},
    {"rename: a wildcard in either name"},
    {"rename: either name is open"},
    {"rename: the old file does not exist"},
    {"rename: a directory of either path does not exist"},
    {"rename: access refused (new name exists, old may not be renamed)"},
    {"rename: the names lie on different drives"},
    {"rename: any other failure"},
    {"rename: a name is refused"},
    {"chdir: no such directory"},
};

// --- The board -------------------------------------------------------------------------

constexpr int kWitnessWriter = 10;
// The witnesses stay open through every case, so a case must pick other numbers for files of its
// own. The table uses 1 and 2 for that, and 7 as a number with nothing open.
constexpr int kWitnessReader = 11;
const std::string kWitnessPath = "/lm/work/WITNESS.OUT";
// The names are padded with blanks to 12 bytes. Tests compare this text byte for byte, so a change
// that trimmed or rewrote the old list would show.
const std::string kOldList = "*.EXE\r\nOLD.ZIP     \r\nKEEP.ZIP    \r\n";
const std::string kAllfiles = numberedLines("FILE.ZIP  listed ", 50);

// A board on the fake host with two witnesses open: a file being written (one block
// already handed to the host, the rest still in the block) and a file being read (its
// first line taken).
struct Board {
  // Every case gets a fresh board. Relative names in the cases resolve against the current
  // directory set here, so it comes before the first open, which uses one. What is put here is
  // also the state that a failing step must leave alone.
  Board() {
    host.setCurrentDirectory("/lm/work");
    host.put("/lm/work/GAVO.DAT", "WORK\r\nFILES\r\nALL.TXT\r\n 1 \r\nEXE\r\n");
    host.put("/lm/work/RAVLIN.BBS", kOldList);
    host.put("/lm/work/A.BBS", "a");
    host.put("/lm/work/B.BBS", "b");
    host.put("/lm/work/LOCKED.BBS", "locked\r\n");
    host.setReadOnly("/lm/work/LOCKED.BBS");
    host.makeDirectory("/lm/work/SUB");
    host.put("/lm/files/ALL.TXT", kAllfiles);
    host.put("/mnt/other/KEEP.TXT", "on another disk");
    // Puts /mnt/other on another device, so that a rename from the working directory into it fails
    // as one between file systems does.
    host.setSecondDevice("/mnt/other");
    files.openTextFile("WITNESS.OUT", kWitnessWriter, FileMode::kWriting);
    writeWitness();
    files.openTextFile("C:\\LM\\FILES\\ALL.TXT", kWitnessReader, FileMode::kReading);
    files.readLine(kWitnessReader);
  }

  // Writes 60 lines of 17 bytes, 1020 in all, and leaves the file open. What is still buffered
  // reaches the host later, so a failing step that dropped another file's buffer would leave the
  // witness short.
  void writeWitness() {
    for (int i = 0; i < 60; ++i) files.writeLine(kWitnessWriter, "witness line " + two(i));
  }
  static std::string two(int i) { return (i < 10 ? "0" : "") + std::to_string(i); }

  // Every file on the host with its bytes, found by walking the directories.
  std::map<std::string, std::string> snapshot() {
    // Directories are kept under a path ending in "/", with a fixed text in place of bytes. A
    // directory that a step makes or removes thus shows as a difference, even an empty one.
    std::map<std::string, std::string> found;
    // Directories still to be listed. Each one found is pushed and popped later, so the walk needs
    // no recursion, and the result does not depend on its order because the map sorts the paths.
    std::vector<std::string> directories{"/"};
    while (!directories.empty()) {
      const std::string directory = directories.back();
      directories.pop_back();
      std::vector<HostDirectoryEntry> entries;
      if (host.listDirectory(directory, entries) != 0) {
        // Records the failure and goes on, so one directory that cannot be listed fails the test
        // but still leaves the rest of the tree to compare.
        ADD_FAILURE() << "cannot list " << directory;
        continue;
      }
      for (const auto& entry : entries) {
        // The root already ends in "/", so no second one is added: "/lm" and not "//lm". Other
        // directories get the separator, as in "/lm/work".
        const std::string path = (directory == "/" ? "/" : directory + "/") + entry.name;
        if (entry.isDirectory) {
          directories.push_back(path);
          found[path + "/"] = "<directory>";
        } else {
          found[path] = host.text(path);
        }
      }
    }
    return found;
  }

  // Counts what the host holds now, not what files still have buffered. A case that sets the
  // capacity from it must first sync the witness, or the witness's remaining bytes would need room
  // that was not counted.
  std::size_t bytesOnDisk() {
    std::size_t total = 0;
    for (const auto& [path, bytes] : snapshot()) {
      // Skips directory entries, whose map value is a marker and not bytes on the disk.
      if (path.back() != '/') total += bytes.size();
    }
    return total;
  }

  // Declared before files, which is built on it: members are constructed in this order and
  // destroyed in reverse, so the host exists for the whole life of files.
  FakeHost host;
  TextFiles files{host};
};

// The paths whose bytes differ between two snapshots, or that only one holds, leaving out
// the ones a step may change.
std::vector<std::string> changedPaths(const std::map<std::string, std::string>& before,
                                      const std::map<std::string, std::string>& after,
                                      const std::set<std::string>& mayChange) {
  // The union of both sides, so that a path made by the step and a path lost by it are both looked
  // at. Being a set, it also gives the result in sorted order.
  std::set<std::string> paths;
  for (const auto& [path, bytes] : before) paths.insert(path);
  for (const auto& [path, bytes] : after) paths.insert(path);
  std::vector<std::string> changed;
  for (const auto& path : paths) {
    // A path that may change is left out whatever happened to it, so its bytes go unchecked here.
    // A case that cares about them compares them in its own check.
    if (mayChange.count(path)) continue;
    const auto was = before.find(path);
    const auto is = after.find(path);
    // The two end() tests come first because a path held by one snapshot only has no entry to
    // dereference in the other.
    if (was == before.end() || is == after.end() || was->second != is->second) {
      changed.push_back(path);
    }
  }
  return changed;
}

// One line of the table. The test runs provoke on a fresh board, expects the error number, then
// runs check, closes the files and compares the host with its earlier state. The last two fields
// have defaults, so a case that changes nothing and needs no further check stops after the number.
struct FaultCase {
  const char* row;   // a name of kRows
  const char* what;  // this case
  std::function<void(Board&)> provoke;
  int error;
  // The host paths the failing step may change (a directory ends in "/").
  std::set<std::string> touched = {};
  // Anything else that must hold afterwards.
  std::function<void(Board&)> check = {};
};

// Opens TEMP.BBS for writing and writes lines until the first block is written out.
// TEMP.BBS's lines fill one block and part of the next: lines of 14 bytes and more.
constexpr int kTempLines = static_cast<int>(TextFiles::kBlockSize / 14) + 40;
// Together with the count above, this keeps TEMP.BBS between one and two blocks. Lines of at least
// 14 bytes give more than a block, since the 40 extra lines add 560 bytes and the division loses
// at most 13. A line with a four-digit number takes 16 bytes, the bound used here. Cases that fail
// the second write, or expect one block plus a few bytes, depend on this.
static_assert(kTempLines * 16 < 2 * static_cast<int>(TextFiles::kBlockSize));

// Leaves the file open with its first block handed to the host and the rest buffered. A failure of
// the first write therefore comes out of a writeLine in the middle of the loop, and a failure of
// the last one only when the file is closed or synced.
void writeTemp(Board& b, int number = 1) {
  b.files.openTextFile("TEMP.BBS", number, FileMode::kWriting);
  for (int i = 0; i < kTempLines; ++i) b.files.writeLine(number, "TEMP line " + Board::two(i));
}

// The host path of the TEMP.BBS that the steps name relative to the working directory. The board
// has no such file at first, so a case that creates it must list this path as touched.
const std::string kTempPath = "/lm/work/TEMP.BBS";
const std::string kListPath = "/lm/work/RAVLIN.BBS";

// A failure planned on the host, then the step.
std::function<void(Board&)> hostFails(const char* operation, HostError error,
                                      std::function<void(Board&)> step,
                                      std::string path = {}) {
  // The plan is made inside the returned function, after the board is set up, so opening the
  // witnesses does not use it up. Captures are copies, because the function outlives this call,
  // but operation is a bare pointer and must point to a string that lasts, such as a literal.
  return [=](Board& b) {
    b.host.failOn(operation, 1, error, path);
    step(b);
  };
}

// Opens the old list under number 1. No case names the list as touched, so even a refused open for
// writing must leave its bytes as they were.
void openList(Board& b, FileMode mode) { b.files.openTextFile("RAVLIN.BBS", 1, mode); }
void openListForReading(Board& b) { openList(b, FileMode::kReading); }
void openListForWriting(Board& b) { openList(b, FileMode::kWriting); }
void openTempForWriting(Board& b) { b.files.openTextFile("TEMP.BBS", 1, FileMode::kWriting); }
void readList(Board& b) {
  openListForReading(b);
  b.files.readLine(1);
}
// Reaches the last write-out and the close itself. A failure planned for "close" comes after all
// bytes are handed over, while one planned for the second "write" loses the rest.
void closeTemp(Board& b) {
  writeTemp(b);
  b.files.closeTextFile(1);
}
// Needs a TEMP.BBS on the host, so its callers put one there first. Otherwise the step would fail
// for the missing old file (53) before the planned failure counted.
void renameTemp(Board& b) { renameFile(b.host, b.files, "TEMP.BBS", "NEW.BBS"); }
void deleteA(Board& b) { deleteFiles(b.host, b.files, "A.BBS"); }

// TEMP.BBS holds what was written to it: 40 lines.
void tempHoldsEverything(Board& b) {
  // Used where the close fails after the write-out: the error is raised, yet every line is on the
  // host.
  EXPECT_EQ(numberedLines("TEMP line ", kTempLines), b.host.text(kTempPath));
}

// Builds the table anew on each call. The number expected depends on the step as well as on the
// errno: EACCES is 75 for an open or a delete but 58 for a rename, and EIO is 57 for most steps
// but 76 for a change of directory. EROFS gives 70 in every step tried here. A new case should
// therefore name its step and not rely on the errno alone.
std::vector<FaultCase> faultCases() {
  // PATH_MAX counts the closing null byte, so a name of that many bytes is already one too long
  // for the host.
  const std::string longName(PATH_MAX, 'N');
  // Makes a step that reads prepared bytes under number 2. IN.TXT is put on the host by the step
  // itself, after the first snapshot, so each of these cases has to list it as touched. The inputs
  // show the reading rules: a 1A byte ends the file even with text behind it, a lone LF does not
  // end a line, and blanks alone are no number.
  const auto readFrom = [](std::string bytes, std::function<void(TextFiles&)> read) {
    return [=](Board& b) {
      b.host.put("/lm/work/IN.TXT", bytes);
      b.files.openTextFile("IN.TXT", 2, FileMode::kReading);
      read(b.files);
    };
  };
  const std::set<std::string> in = {"/lm/work/IN.TXT"};
  const std::set<std::string> temp = {kTempPath};
  const std::set<std::string> list = {kListPath};
  // As many bytes as the limit itself, which is already refused: reaching it raises 5, not just
  // passing it. For the digits of the numeric field the length is what counts, so they give 5 and
  // not the overflow's 6.
  const std::string longest(TextFiles::kLongestValue, 'v');
  return {
      // Opening.
      {"open: empty name", "reading", [](Board& b) {
         // An empty name has a number of its own, 52, and not the 64 of a name that breaks the
         // name rules.
         b.files.openTextFile("", 1, FileMode::kReading); }, 52},
      {"open: name refused by the name rules", "refused byte", [](Board& b) {
         b.files.openTextFile("RAV|LIN.BBS", 1, FileMode::kWriting); }, 64},
      {"open: name refused by the name rules", "above the root", [](Board& b) {
         // A ".." that climbs above the root is refused as a bad name (64). It is neither taken as
         // the root nor reported as a missing path (76).
         b.files.openTextFile("C:\\..\\X", 1, FileMode::kReading); }, 64},
      {"open: name refused by the name rules", "longer than the host takes", [=](Board& b) {
         // longName is a local of faultCases(), which has returned by the time this runs, so the
         // lambda holds a copy.
         b.files.openTextFile(longName, 1, FileMode::kWriting); }, 64},
      {"open: name refused by the name rules", "host: ENAMETOOLONG",
       hostFails("open-read", ENAMETOOLONG, openListForReading), 64},
      {"open: relative name on a drive that does not exist", "D:", [](Board& b) {
         // A drive that does not exist gives 68, ahead of any question about the file, although
         // RAVLIN.BBS does exist in the working directory.
         b.files.openTextFile("D:RAVLIN.BBS", 1, FileMode::kWriting); }, 68},
      {"any step: file number outside 1 to 255", "open 0", [](Board& b) {
         // The cases try 0, 256 and -1, just outside the range 1 to 255 and below zero. The name
         // is that of an existing file, so the number is the one thing wrong.
         b.files.openTextFile("RAVLIN.BBS", 0, FileMode::kReading); }, 52},
      {"any step: file number outside 1 to 255", "writeLine 256", [](Board& b) {
         b.files.writeLine(256, "x"); }, 52},
      {"any step: file number outside 1 to 255", "readNumberField -1", [](Board& b) {
         b.files.readNumberField(-1); }, 52},
      {"open: a file is open under the number", "the witness's number", [](Board& b) {
         // The refusal must leave the file already open under this number alone. The test's last
         // comparison shows it, since the witness still has to receive all its lines.
         b.files.openTextFile("RAVLIN.BBS", kWitnessWriter, FileMode::kReading); }, 55},
      {"open for writing: the name is that of an open file", "the file being read",
       [](Board& b) { b.files.openTextFile("..\\files\\all.txt", 1, FileMode::kWriting); }, 55},
      {"open for writing: the name is that of an open file", "the file being written",
       [](Board& b) { b.files.openTextFile("\\LM\\WORK\\witness.out", 1, FileMode::kWriting); },
       55},
      {"open: path not found", "reading", [](Board& b) {
         b.files.openTextFile("NODIR\\RAVLIN.BBS", 1, FileMode::kReading); }, 76},
      {"open: path not found", "writing", [](Board& b) {
         b.files.openTextFile("NODIR\\TEMP.BBS", 1, FileMode::kWriting); }, 76},
      {"open: path not found", "a file used as a directory", [](Board& b) {
         // A file in the place of a directory counts as a path not found (76), the same as a
         // directory that is missing.
         b.files.openTextFile("RAVLIN.BBS\\X", 1, FileMode::kWriting); }, 76},
      {"open: path not found", "host: ENOTDIR",
       hostFails("open-read", ENOTDIR, openListForReading), 76},
      {"open: access denied by a sharing or lock violation", "host: ETXTBSY",
       hostFails("open-write", ETXTBSY, openListForWriting), 70},
      {"open: access denied by a sharing or lock violation", "host: EBUSY",
       hostFails("open-read", EBUSY, openListForReading), 70},
      {"open: access denied otherwise", "read-only file", [](Board& b) {
         // The lower-case name finds LOCKED.BBS, so the refusal comes from the read-only mark and
         // not from a missing file.
         b.files.openTextFile("locked.bbs", 1, FileMode::kWriting); }, 75},
      {"open: access denied otherwise", "directory for writing", [](Board& b) {
         b.files.openTextFile("SUB", 1, FileMode::kWriting); }, 75},
      {"open: access denied otherwise", "directory for reading", [](Board& b) {
         // A directory opened for reading gives 75, while a name that does not exist gives 53.
         b.files.openTextFile("SUB", 1, FileMode::kReading); }, 75},
      {"open: access denied otherwise", "host: EACCES",
       hostFails("open-read", EACCES, openListForReading), 75},
      {"open: access denied otherwise", "host: EPERM",
       hostFails("open-write", EPERM, openListForWriting), 75},
      {"open for reading: any other refusal", "missing file", [](Board& b) {
         b.files.openTextFile("NONE.TXT", 1, FileMode::kReading); }, 53},
      {"open for reading: any other refusal", "host: EINVAL",
       hostFails("open-read", EINVAL, openListForReading), 53},
      {"open for writing: creating denied, no free directory entry", "host: EMFILE",
       hostFails("create", EMFILE, openTempForWriting), 67},
      {"open for writing: creating denied otherwise", "host: EACCES",
       hostFails("create", EACCES, openTempForWriting), 75},
      {"open for writing: any other refusal", "host: EMFILE",
       hostFails("open-write", EMFILE, openListForWriting), 67},
      {"open for writing: any other refusal", "host: ENFILE after the create",
       [](Board& b) {
         // The second open for writing is the one that follows the create. By then the new file
         // may already be on the host, which is why TEMP.BBS is listed as touched although the
         // open fails.
         b.host.failOn("open-write", 2, ENFILE);
         openTempForWriting(b);
       },
       67, temp},
      {"open for writing: any other refusal", "host: EINVAL",
       hostFails("open-write", EINVAL, openListForWriting), 67},

      // Reading and writing.
      {"reads and writes: no file open under the number", "readField", [](Board& b) {
         b.files.readField(7); }, 52},
      {"reads and writes: no file open under the number", "atEnd", [](Board& b) {
         b.files.atEnd(7); }, 52},
      {"reads and writes: no file open under the number", "writeNumberLine", [](Board& b) {
         b.files.writeNumberLine(7, 1.0f); }, 52},
      {"reads: the file is open for writing", "readLine", [](Board& b) {
         // Reading from a file open for writing gives 62, the number of reading past the end,
         // while atEnd on it and writing to a file open for reading both give 54.
         b.files.readLine(kWitnessWriter); }, 62},
      {"atEnd: the file is open for writing", "atEnd", [](Board& b) {
         b.files.atEnd(kWitnessWriter); }, 54},
      {"writes: the file is open for reading", "writeLine", [](Board& b) {
         b.files.writeLine(kWitnessReader, "x"); }, 54},
      {"reads: the end before the item or line", "readField behind the last item",
       readFrom("only\r\n", [](TextFiles& f) { f.readField(2); f.readField(2); }), 62, in},
      {"reads: the end before the item or line", "readNumberField of blanks",
       readFrom("   ", [](TextFiles& f) { f.readNumberField(2); }), 62, in},
      {"reads: the end before the item or line", "readLine behind an end mark",
       readFrom("a\r\n\x1A" "b\r\n", [](TextFiles& f) { f.readLine(2); f.readLine(2); }), 62,
       in},
      {"reads: the text reaches 32767 bytes", "unquoted field",
       readFrom(longest, [](TextFiles& f) { f.readField(2); }), 5, in},
      {"reads: the text reaches 32767 bytes", "numeric field",
       readFrom(std::string(TextFiles::kLongestValue, '1'),
                [](TextFiles& f) { f.readNumberField(2); }),
       5, in},
      {"reads: the text reaches 32767 bytes", "line of LF bytes",
       readFrom(std::string(TextFiles::kLongestValue, '\n'),
                [](TextFiles& f) { f.readLine(2); }),
       5, in},
      {"readNumberField: the text is refused by parseNumber", "overflow",
       readFrom(" 1E39 \r\n", [](TextFiles& f) { f.readNumberField(2); }), 6, in},
      {"readNumberField: the text is refused by parseNumber", "suffix",
       readFrom("1.5%\r\n", [](TextFiles& f) { f.readNumberField(2); }), 13, in},

      // Handing bytes to the host and taking them from it.
      {"write-out: the host takes fewer bytes than handed", "disk full at the first block",
       [](Board& b) {
         b.files.syncTextFile(kWitnessWriter);  // the witness needs no room at the end
         // Room for 300 bytes more. A block is larger than that (the assertion on kTempLines
         // cannot hold for 320 bytes or fewer), so the host takes only part of the first block.
         b.host.setCapacity(b.bytesOnDisk() + 300);
         writeTemp(b);
       },
       61, temp,
       [](Board& b) {
         // What the host took stays in the file: 21 whole lines of 14 bytes make 294, and the
         // first 6 bytes of the next line follow.
         EXPECT_EQ(numberedLines("TEMP line ", kTempLines).substr(0, 300),
                   b.host.text(kTempPath));
         // The file was closed, so its number is free again.
         b.files.openTextFile("TEMP.BBS", 1, FileMode::kReading);
         b.files.closeTextFile(1);
       }},
      {"write-out: the host takes fewer bytes than handed", "disk full at close",
       [](Board& b) {
         b.files.syncTextFile(kWitnessWriter);
         writeTemp(b);
         // Set after the lines are written, when the first block is already counted in
         // bytesOnDisk(). The 7 bytes of room are therefore met only by the write-out at close.
         b.host.setCapacity(b.bytesOnDisk() + 7);
         b.files.closeTextFile(1);
       },
       61, temp,
       [](Board& b) {
         EXPECT_EQ(numberedLines("TEMP line ", kTempLines).substr(0, TextFiles::kBlockSize + 7),
                   b.host.text(kTempPath));
       }},
      {"write-out: the host takes fewer bytes than handed", "host: ENOSPC",
       hostFails("write", ENOSPC, [](Board& b) { writeTemp(b); }, kTempPath), 61, temp,
       [](Board& b) { EXPECT_EQ("", b.host.text(kTempPath)); }},
      {"write-out: the host takes fewer bytes than handed", "host: EDQUOT at close",
       [](Board& b) {
         b.host.failOn("write", 2, EDQUOT, kTempPath);  // the first block goes through
         closeTemp(b);
       },
       61, temp,
       [](Board& b) {
         // Exactly one block remains. The failed write is the one for the rest of the text, and no
         // part of it may reach the file.
         EXPECT_EQ(numberedLines("TEMP line ", kTempLines).substr(0, TextFiles::kBlockSize),
                   b.host.text(kTempPath));
       }},
      {"read, write-out, close: the host reports a failure", "read: EINVAL",
       hostFails("read", EINVAL, readList), 75},
      {"read, write-out, close: the host reports a failure", "read: EBUSY",
       hostFails("read", EBUSY, readList), 70},
      {"read, write-out, close: the host reports a failure", "cut: EPERM",
       hostFails("truncate", EPERM, [](Board& b) { writeTemp(b); }), 75, temp},
      {"read, write-out, close: the host reports a failure", "close: EBADF",
       hostFails("close", EBADF, closeTemp, kTempPath), 75, temp, tempHoldsEverything},
      {"read, write-out, close: the host reports a failure", "close: ENOSPC",
       hostFails("close", ENOSPC, closeTemp, kTempPath), 61, temp, tempHoldsEverything},

      // Hardware faults, in every step that can meet them.
      {"hardware: write-protected, sharing or lock violation", "open-write: EROFS",
       hostFails("open-write", EROFS, openListForWriting), 70},
      {"hardware: write-protected, sharing or lock violation", "create: EROFS",
       hostFails("create", EROFS, openTempForWriting), 70},
      {"hardware: write-protected, sharing or lock violation", "cut: EROFS",
       hostFails("truncate", EROFS, [](Board& b) { writeTemp(b); }), 70, temp},
      {"hardware: write-protected, sharing or lock violation", "write: EROFS",
       hostFails("write", EROFS, [](Board& b) { writeTemp(b); }, kTempPath), 70, temp},
      {"hardware: write-protected, sharing or lock violation", "remove: EROFS",
       hostFails("remove", EROFS, deleteA), 70},
      {"hardware: write-protected, sharing or lock violation", "remove: EBUSY",
       hostFails("remove", EBUSY, deleteA), 70},
      {"hardware: write-protected, sharing or lock violation", "rename: EROFS",
       [](Board& b) {
         b.host.put(kTempPath, "new");
         b.host.failOn("rename", 1, EROFS);
         renameTemp(b);
       },
       70, temp},
      {"hardware: a unit the system does not know", "open-read: ENXIO",
       hostFails("open-read", ENXIO, openListForReading), 68},
      {"hardware: a unit the system does not know", "open-write: ENODEV",
       hostFails("open-write", ENODEV, openListForWriting), 68},
      {"hardware: a unit the system does not know", "read: ENXIO",
       hostFails("read", ENXIO, readList), 68},
      {"hardware: a unit the system does not know", "remove: ENODEV",
       hostFails("remove", ENODEV, deleteA), 68},
      {"hardware: any other fault", "open-read: EIO",
       hostFails("open-read", EIO, openListForReading), 57},
      {"hardware: any other fault", "create: EIO",
       hostFails("create", EIO, openTempForWriting), 57},
      {"hardware: any other fault", "read: EIO", hostFails("read", EIO, readList), 57},
      {"hardware: any other fault", "write: EIO",
       hostFails("write", EIO, [](Board& b) { writeTemp(b); }, kTempPath), 57, temp},
      {"hardware: any other fault", "close: EIO", hostFails("close", EIO, closeTemp, kTempPath),
       57, temp, tempHoldsEverything},
      {"hardware: any other fault", "sync: EIO",
       [](Board& b) {
         writeTemp(b);
         // Planned after the lines are written, so that the sync meets it. The sync hands over the
         // buffered rest first and asks the host to sync afterwards, so the text is whole in spite
         // of the error.
         b.host.failOn("sync", 1, EIO);
         b.files.syncTextFile(1);
       },
       57, temp,
       [](Board& b) {
         // Written out before the sync failed, then closed: nothing of it is lost.
         EXPECT_EQ(numberedLines("TEMP line ", kTempLines), b.host.text(kTempPath));
         // Closing the number again after the failed sync must raise nothing, so a caller can
         // close in its clean-up without knowing whether the file is still open.
         EXPECT_EQ(0, errorOf([&] { b.files.closeTextFile(1); }));
       }},
      {"hardware: any other fault", "remove: EIO", hostFails("remove", EIO, deleteA), 57},
      {"hardware: any other fault", "rename: EIO",
       [](Board& b) {
         // The old file has to exist for the rename to get as far as the host's failure. NEW.BBS
         // is not listed as touched, so the test also fails if it appears.
         b.host.put(kTempPath, "new");
         b.host.failOn("rename", 1, EIO);
         renameTemp(b);
       },
       57, temp},
      {"hardware: any other fault", "replacing the list: EIO",
       [](Board& b) {
         // Here the new name exists already, which a plain rename refuses with 58; replaceFile
         // goes through the host's "rename-replace" instead. Only TEMP.BBS is listed as touched,
         // so the old list must survive the failure unchanged.
         b.host.put(kTempPath, "new list");
         b.host.failOn("rename-replace", 1, EIO);
         replaceFile(b.host, b.files, "TEMP.BBS", "RAVLIN.BBS");
       },
       57, temp, [](Board& b) { EXPECT_EQ("new list", b.host.text(kTempPath)); }},
      {"hardware: any other fault", "getcwd: EIO",
       hostFails("getcwd", EIO, openListForReading), 57},

      // Deleting.
      {"delete: no match", "pattern", [](Board& b) { deleteFiles(b.host, b.files, "*.XYZ"); },
       53},
      {"delete: no match", "hidden or directory",
       [](Board& b) { deleteFiles(b.host, b.files, "SUB"); }, 53},
      {"delete: the deletion fails otherwise", "second of two matches: EINVAL",
       [](Board& b) {
         // The failure is tied to the path of B.BBS, so A.BBS is deleted normally before it. A
         // deletion by pattern is not undone when a later match fails, and the touched set names
         // A.BBS for that reason.
         b.host.failOn("remove", 1, EINVAL, "/lm/work/B.BBS");
         deleteFiles(b.host, b.files, "?.BBS");
       },
       53, {"/lm/work/A.BBS"},
       [](Board& b) {
         EXPECT_FALSE(b.host.exists("/lm/work/A.BBS")) << "deleted before the failure";
         EXPECT_EQ("b", b.host.text("/lm/work/B.BBS"));
       }},
      {"delete: a match is open", "the file being read", [](Board& b) {
         deleteFiles(b.host, b.files, "..\\FILES\\*.TXT"); }, 55},
      {"delete: a match is open", "the file being written", [](Board& b) {
         deleteFiles(b.host, b.files, "WITNESS.OUT"); }, 55},
      {"delete: the deletion is refused for lack of access", "read-only", [](Board& b) {
         // The pattern does find the file, so the number is 75 for the refusal and not 53 for no
         // match.
         deleteFiles(b.host, b.files, "LOCKED.*"); }, 75},
      {"delete: the deletion is refused for lack of access", "host: EACCES",
       hostFails("remove", EACCES, deleteA), 75},
      {"delete: the name is refused", "refused byte", [](Board& b) {
         deleteFiles(b.host, b.files, "A;B.BBS"); }, 64},
      {"delete: the name is refused", "other drive", [](Board& b) {
         // The missing drive is reported (68) before the pattern is matched against anything.
         deleteFiles(b.host, b.files, "E:\\*.*"); }, 68},

      // Renaming.
      {"rename: a wildcard in either name", "new name", [](Board& b) {
         renameFile(b.host, b.files, "RAVLIN.BBS", "RAVLIN.B?S"); }, 64},
      {"rename: either name is open", "old name being read", [](Board& b) {
         renameFile(b.host, b.files, "\\LM\\FILES\\ALL.TXT", "ALL.OLD"); }, 55},
      {"rename: either name is open", "new name being written", [](Board& b) {
         // Either name being open is enough for 55. It also wins over the 58 of a new name that
         // exists, which WITNESS.OUT does.
         renameFile(b.host, b.files, "RAVLIN.BBS", "WITNESS.OUT"); }, 55},
      {"rename: the old file does not exist", "missing", [](Board& b) {
         renameFile(b.host, b.files, "NONE.BBS", "NEW.BBS"); }, 53},
      {"rename: a directory of either path does not exist", "new path", [](Board& b) {
         renameFile(b.host, b.files, "RAVLIN.BBS", "NODIR\\RAVLIN.BBS"); }, 76},
      {"rename: a directory of either path does not exist", "host: ENOTDIR",
       hostFails("rename", ENOTDIR, [](Board& b) {
         renameFile(b.host, b.files, "RAVLIN.BBS", "NEW.BBS"); }), 76},
      {"rename: access refused (new name exists, old may not be renamed)", "exists",
       [](Board& b) { renameFile(b.host, b.files, "A.BBS", "b.bbs"); }, 58},
      {"rename: access refused (new name exists, old may not be renamed)", "host: EACCES",
       hostFails("rename", EACCES, [](Board& b) {
         // The same errno gives 75 when opening or deleting. A rename reports it as 58, the number
         // it also uses when the new name exists.
         renameFile(b.host, b.files, "RAVLIN.BBS", "NEW.BBS"); }), 58},
      {"rename: the names lie on different drives", "another file system", [](Board& b) {
         renameFile(b.host, b.files, "RAVLIN.BBS", "\\MNT\\OTHER\\RAVLIN.BBS"); }, 74},
      {"rename: any other failure", "host: EMLINK",
       hostFails("rename", EMLINK, [](Board& b) {
         // EMLINK stands for an errno with no meaning of its own in a rename, which ends up as 5.
         renameFile(b.host, b.files, "RAVLIN.BBS", "NEW.BBS"); }), 5},
      {"rename: a name is refused", "other drive", [](Board& b) {
         renameFile(b.host, b.files, "RAVLIN.BBS", "Z:NEW.BBS"); }, 68},
      {"rename: a name is refused", "refused byte", [](Board& b) {
         renameFile(b.host, b.files, "RAV=LIN.BBS", "NEW.BBS"); }, 64},

      // Changing the directory.
      {"chdir: no such directory", "missing",
       [](Board& b) { changeDirectory(b.host, "NODIR"); }, 76},
      {"chdir: no such directory", "host: EIO",
       hostFails("chdir", EIO, [](Board& b) { changeDirectory(b.host, "SUB"); }), 76,
       {},
       [](Board& b) {
         // A failed change must leave the current directory as it was, or later relative names
         // would resolve somewhere else.
         std::string current;
         b.host.currentDirectory(current);
         EXPECT_EQ("/lm/work", current);
       }},
  };
}

TEST(FaultInjectionTest, EveryFailureRaisesItsNumberLosesNothingAndTouchesNothingElse) {
  // Each case runs on its own board, so planned failures, capacity and open files do not carry
  // over to the next. The trace names row and case, because all of them share the same
  // expectations below.
  for (const FaultCase& c : faultCases()) {
    SCOPED_TRACE(std::string(c.row) + " / " + c.what);
    Board b;
    // Taken after the board is set up and before the step, so whatever the step or its preparation
    // puts on the host counts as a change.
    const auto before = b.snapshot();
    const std::string lineBefore = b.files.readLine(kWitnessReader);

    // errorOf turns the raised error into its number, 0 for none, so a step that wrongly succeeds
    // fails here too.
    EXPECT_EQ(c.error, errorOf([&] { c.provoke(b); }));

    // The file being read goes on where it stood.
    EXPECT_EQ("FILE.ZIP  listed 02", b.files.readLine(kWitnessReader));
    EXPECT_EQ("FILE.ZIP  listed 01", lineBefore);
    // Runs before the files are closed, so a check sees what the failing step itself left on the
    // host and not what the closing adds.
    if (c.check) c.check(b);
    // The end closes what is still open; that goes well, since nothing fails any more.
    EXPECT_EQ(0, errorOf([&] { b.files.closeAllTextFiles(); }));
    // A file whose write-out or close failed must give its host handle back as well, or it would
    // be counted here.
    EXPECT_EQ(0u, b.host.openHandleCount());
    EXPECT_EQ(numberedLines("witness line ", 60), b.host.text(kWitnessPath));

    // The witness is written whatever the failure; the rest must be as it was.
    auto expected = before;
    // Only part of the witness may have been on the host when the first snapshot was taken, so its
    // entry is replaced by the full text before comparing.
    expected[kWitnessPath] = numberedLines("witness line ", 60);
    EXPECT_EQ(std::vector<std::string>{}, changedPaths(expected, b.snapshot(), c.touched));
  }
}

// Keeps kRows and the cases in step in both directions, without running any case: it only compares
// their names.
TEST(FaultInjectionTest, EveryFailureRowIsProvoked) {
  std::set<std::string> provoked;
  for (const FaultCase& c : faultCases()) provoked.insert(c.row);
  std::set<std::string> known;
  int provokable = 0;
  for (const FailureRow& row : kRows) {
    known.insert(row.name);
    const bool canBeProvoked = std::string_view(row.notProvokable).empty();
    provokable += canBeProvoked ? 1 : 0;
    // Holds both ways: a row that can be provoked needs at least one case, and a row that gives a
    // reason must have none. Several cases for one row count once, because provoked is a set.
    EXPECT_EQ(canBeProvoked, provoked.count(row.name) == 1) << row.name;
  }
  // Catches a case whose row name is misspelt or no longer in the table. Without this it would run
  // but count for no row.
  for (const auto& row : provoked) EXPECT_EQ(1u, known.count(row)) << "unknown row " << row;
  RecordProperty("rows", static_cast<int>(std::size(kRows)));
  RecordProperty("rowsProvoked", static_cast<int>(provoked.size()));
  std::cout << "failure rows provoked: " << provoked.size() << " of " << std::size(kRows)
            << " (" << provokable << " expressible through the host)\n";
}

// --- The end sequence ------------------------------------------------------------------

// Three files written and left open when the program ends; the end closes them.
class EndSequenceFaultTest : public testing::Test {
 protected:
  EndSequenceFaultTest() {
    host_.setCurrentDirectory("/lm/work");
    host_.put("/lm/work/RAVLIN.BBS", kOldList);
    console_.setTerminal(false, false);
    // The files are closed as a step of the end, so a failure while closing them is met and
    // reported by the end sequence. The lambda holds this, which is valid because end_ is a member
    // of the same fixture.
    end_.addEndStep([this] { files_.closeAllTextFiles(); });
    for (int number = 1; number <= 3; ++number) {
      files_.openTextFile(nameOf(number), number, FileMode::kWriting);
      // Number n gets 20 + 30 n lines: all three have blocks handed over and a rest.
      for (int i = 0; i < linesOf(number); ++i) files_.writeLine(number, lineOf(number, i));
    }
  }

  static std::string nameOf(int number) { return "OUT" + std::to_string(number) + ".TXT"; }
  static std::string pathOf(int number) { return "/lm/work/" + nameOf(number); }
  static int linesOf(int number) { return 20 + 30 * number; }
  static std::string lineOf(int number, int i) {
    return "file " + std::to_string(number) + " line " + std::to_string(i);
  }
  // The whole text a file should hold once it is closed. The line lengths give 790, 1270 and 1760
  // bytes for files 1, 2 and 3.
  static std::string everything(int number) {
    std::string text;
    for (int i = 0; i < linesOf(number); ++i) text += lineOf(number, i) + "\r\n";
    return text;
  }
  // Stops before the address, so that a report is found whatever place it names. The leading line
  // break ties the match to the start of a line.
  static std::string reportLine(const std::string& message) {
    return "\r\n" + message + " in module QUARVELT at address ";
  }
  std::size_t count(const std::string& what) const {
    std::size_t found = 0;
    // Each search starts one byte after the last find, which ends the loop at npos and counts
    // every place the text begins.
    for (auto at = console_.output().find(what); at != std::string::npos;
         at = console_.output().find(what, at + 1)) {
      ++found;
    }
    return found;
  }

  // The order of these members matters: display_ is built on console_, files_ on host_, and end_
  // on both display_ and console_. Each must be declared after what it refers to.
  FakeHost host_;
  FakeConsole console_;
  Display display_{console_};
  TextFiles files_{host_};
  ProgramEnd end_{display_, console_};
};

TEST_F(EndSequenceFaultTest, FailedCloseIsReportedAndTheOtherFilesAreClosedWhole) {
  // Planned after the fixture has written its lines, so the write that fails is the one for what
  // file 2 still has buffered when the end closes it.
  host_.failOn("write", 1, ENOSPC, pathOf(2));
  const std::string written2 = host_.text(pathOf(2));  // the blocks handed over before
  end_.fatalError(error::kFileNotFound, ErrorPlace{0x1A2B, 0x02D9});
  EXPECT_EQ(1u, count(reportLine("File not found")));
  EXPECT_EQ(1u, count(reportLine("Disk full")));
  // The error that ended the program is reported before those met while ending it.
  EXPECT_LT(console_.output().find("File not found"), console_.output().find("Disk full"));
  EXPECT_EQ(everything(1), host_.text(pathOf(1)));
  EXPECT_EQ(written2, host_.text(pathOf(2))) << "the rest of its block is lost, no more";
  // File 3 comes after the failing file, so this shows that the end goes on past the error.
  EXPECT_EQ(everything(3), host_.text(pathOf(3)));
  EXPECT_EQ(kOldList, host_.text("/lm/work/RAVLIN.BBS"));
  EXPECT_EQ(0u, host_.openHandleCount());
}

TEST_F(EndSequenceFaultTest, DiskTakingPartOfTheLastWriteOutKeepsWhatItTook) {
  // Room for the rests of files 1 and 2 and 100 bytes of file 3's; file 3 closes last.
  std::size_t onDisk = kOldList.size();
  // Together with the old list, these are all the bytes on the host so far; the capacity below is
  // counted from them.
  for (int number = 1; number <= 3; ++number) onDisk += host_.text(pathOf(number)).size();
  const std::size_t rests = everything(1).size() + everything(2).size() -
                            host_.text(pathOf(1)).size() - host_.text(pathOf(2)).size();
  // What file 3 already has on the host plus the 100 bytes left for it. The test needs file 3 to
  // have more than 100 bytes still buffered, or nothing would be cut short and no error reported.
  const std::size_t kept3 = host_.text(pathOf(3)).size() + 100;
  host_.setCapacity(onDisk + rests + 100);
  end_.endProgram();
  EXPECT_EQ(1u, count(reportLine("Disk full")));
  EXPECT_EQ(everything(1), host_.text(pathOf(1)));
  EXPECT_EQ(everything(2), host_.text(pathOf(2)));
  EXPECT_EQ(everything(3).substr(0, kept3), host_.text(pathOf(3)));
  EXPECT_EQ(0u, host_.openHandleCount());
}

TEST_F(EndSequenceFaultTest, EachFailureOfTheEndIsReportedOnceAndTheSequenceGoesOn) {
  host_.failOn("write", 1, EIO, pathOf(1));
  // Fails the close of file 2 and not its write-out, so its bytes are all handed over first. File
  // 1 fails one step earlier, at the write, and its text is not compared.
  host_.failOn("close", 1, EROFS, pathOf(2));
  // There is no error before the end here, so the two reports come from closing the files alone.
  end_.endProgram();
  EXPECT_EQ(1u, count(reportLine("Device I/O error")));
  EXPECT_EQ(1u, count(reportLine("Permission denied")));
  // The reports follow the order in which the files are closed, 1 before 2.
  EXPECT_LT(console_.output().find("Device I/O error"),
            console_.output().find("Permission denied"));
  EXPECT_EQ(everything(2), host_.text(pathOf(2))) << "written out before its close failed";
  EXPECT_EQ(everything(3), host_.text(pathOf(3)));
  EXPECT_EQ(0u, host_.openHandleCount());
}

TEST_F(EndSequenceFaultTest, KeyPromptFollowsOnceAfterEveryReportOfTheEnd) {
  // A console of its own, with the terminal left on, because the fixture's is switched off. The
  // fixture's end_ is not run; a new one gets the same closing step for the same files.
  FakeConsole terminal;
  // Has to be queued before the Display is built, which asks for the cursor and reads the answer.
  // The reply means row 5, column 1.
  terminal.addInput("\x1b[5;1R");  // where the cursor stands, asked at start
  terminal.addInput("k");
  Display display(terminal);
  ProgramEnd end(display, terminal);
  end.addEndStep([this] { files_.closeAllTextFiles(); });
  host_.failOn("write", 1, ENOSPC, pathOf(1));
  // The second failure comes from the last file, so a prompt shown after the first report would
  // stand before this one and fail the order check below.
  host_.failOn("write", 1, ENOSPC, pathOf(3));
  end.fatalError(error::kFileNotFound, ErrorPlace{1, 2});
  const std::string& shown = terminal.output();
  const auto prompt = shown.find("Hit any key to return to system");
  ASSERT_NE(std::string::npos, prompt);
  EXPECT_EQ(std::string::npos, shown.find("Hit any key", prompt + 1));
  // rfind takes the last report, so both have to come before the prompt.
  EXPECT_LT(shown.rfind("Disk full"), prompt);
  EXPECT_EQ(0u, terminal.inputLeft()) << "one key awaited";
  EXPECT_EQ(everything(2), host_.text(pathOf(2)));
}

// A whole update run on the fake host: the allfiles list fails to be read in the middle of
// the first pass, and then the end's closing of the new list fails too. Both are reported,
// in that order; every file is closed; the new list keeps all that was written to it; the
// old list is untouched.
TEST(RunFaultTest, FailureWhileTheEndClosesTheNewListIsReportedAfterTheFirst) {
  FakeHost host;
  host.setCurrentDirectory("/lm/work");
  host.put("/lm/work/GAVO.DAT", "\\LM\\WORK\r\n\\LM\\FILES\r\nALL.TXT\r\n 1 \r\nEXE\r\n");
  host.put("/lm/work/RAVLIN.BBS", kOldList);
  // More than any block the host is asked for at once, so that the list is read in parts.
  host.put("/lm/files/ALL.TXT", numberedLines("NEW", 20000));
  // The list is 188,900 bytes long, so it takes more than one read. The first succeeds and gives
  // names to add, and the second fails while the new list is open and partly written.
  host.failOn("read", 2, EIO, "/lm/files/ALL.TXT");
  // Tied to the new list's path, so closing any other file does not set it off. It is met only
  // when the end closes the list after the read error.
  host.failOn("close", 1, EROFS, kTempPath);
  FakeConsole console;
  console.setTerminal(false, false);
  console.addInput("\r\n");

  const int status = runProgram({"U"}, host, console);
  const std::string& output = console.output();
  const auto ioError = output.find("\r\nDevice I/O error in module QUARVELT at address ");
  const auto denied = output.find("\r\nPermission denied in module QUARVELT at address ");
  ASSERT_NE(std::string::npos, ioError) << output.substr(output.size() - 300);
  ASSERT_NE(std::string::npos, denied) << output.substr(output.size() - 300);
  EXPECT_LT(ioError, denied);
  // Either error may give the exit status. The test fixes the order of the reports but not which
  // number wins.
  EXPECT_TRUE(status == error::kDeviceIoError || status == error::kPermissionDenied) << status;
  EXPECT_EQ(0u, host.openHandleCount());
  // The run stopped before the new list could take the old one's place.
  EXPECT_EQ(kOldList, host.text("/lm/work/RAVLIN.BBS"));

  // The new list: the pattern, then whole lines of the names added before the failure,
  // each of which the screen reported.
  const std::string temp = host.text(kTempPath);
  // The first line is the skipped first item.
  const std::string whole = "*.EXE\r\n" + numberedLines("NEW", 20000).substr(7);
  // More than the pattern line must be there, so at least one name was added. The search for the
  // last line below also relies on it, since it needs an earlier line end to find.
  ASSERT_GT(temp.size(), std::string("*.EXE\r\n").size());
  // Compares only as many bytes as the new list has: it may stop early, but what is there must be
  // the start of the complete list, with nothing missing or out of order.
  EXPECT_TRUE(whole.compare(0, temp.size(), temp) == 0)
      << "the new list is not the start of the whole one: " << temp.substr(0, 40);
  EXPECT_EQ("\r\n", temp.substr(temp.size() - 2)) << "no line cut off";
  // The search starts at size - 3 to pass over the final CR LF and find the one before it. For
  // "*.EXE\r\nNEW01\r\n", 14 bytes, it starts at 11 and finds 5, so the last line begins at 7 and
  // its name is the 5 bytes "NEW01".
  const std::size_t lastStart = temp.rfind("\r\n", temp.size() - 3) + 2;
  const std::string lastName = temp.substr(lastStart, temp.size() - 2 - lastStart);
  EXPECT_NE(std::string::npos,
            output.find("Adding the file " + lastName + " To the RAVLIN.BBS file!"))
      << "what the screen reported is in the file";
}

}  // namespace
}  // namespace ravlin
