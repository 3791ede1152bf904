// Every failure that the text files and the list's replacement can meet, provoked through
// the fake host, with what must hold after each: the error's number; every file still open
// holds all that was written to it once the end has closed it; a file being read goes on
// reading where it stood; and no other file of the board is touched.
//
// The cases are one table; each names the failure row it provokes, and a last check counts
// the rows provoked against every row there is (the ones no host errno can express are
// listed with the reason). Which number each errno gives in each step is the table of
// textio/host_errors_test.cc; here each step meets the failures that its row names.

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "blocklist/list_files.h"
#include "platform/host.h"
#include "testing/board_fixtures.h"
#include "testing/fake_host.h"
#include "testing/new_text_files.h"
#include "testing/run_time_errors.h"
#include "testing/text_lines.h"
#include "textio/text_file.h"

namespace ravlin {
namespace {

// --- The failure rows ------------------------------------------------------------------

struct FailureRow {
  // Cases refer to a row by this text, compared as a whole string, so a change of wording here has
  // to be made in the cases as well.
  const char* name;
  // Empty when some case provokes the row; else why no host failure can.
  const char* notProvokable = "";
};

// The rows of the failure tables of the text files (open, read, write, close, and the
// hardware faults of any step), of the list's replacement (what deleting the old list and
// renaming the new one checked) and of changing the directory.
const FailureRow kRows[] = {
    {"open: empty name"},
    {"open: name refused by the name rules"},
    {"open: relative name on a drive that does not exist"},
    {"any step: file number outside 1 to 255"},
    {"open: a file is open under the number"},
    {"open for writing: the name is that of an open file"},
    {"open: path not found"},
    {"open: a directory on the way cannot be listed to find a name without regard to case"},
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
    {"replacement: no old list"},
    {"replacement: the old list cannot be looked at"},
    {"replacement: either list is open"},
    {"replacement: the old list is read-only or refused for lack of access"},
    {"replacement: the new list does not exist"},
    {"replacement: a directory of the new list's path does not exist"},
    {"replacement: access refused (the name is taken, or the new list may not be renamed)"},
    {"replacement: the names lie on different drives"},
    {"replacement: any other failure of the rename"},
    {"replacement: a name is refused"},
    {"chdir: no such directory"},
};

// --- The board -------------------------------------------------------------------------

constexpr int kWitnessWriter = 10;
// The two witness numbers lie apart from 1, 2 and 7, which the cases use for their own files. A
// case that names 10 or 11 does so to collide with a witness.
constexpr int kWitnessReader = 11;
// The host's spelling of the file that the board opens as WITNESS.OUT, relative to the current
// directory /lm/work.
const std::string kWitnessPath = "/lm/work/WITNESS.OUT";
// One pattern line and two names padded with blanks to 12 bytes. Cases that fail to replace the
// list leave its path out of `touched`, so these bytes have to survive them.
const std::string kOldList = "*.EXE\r\nOLD.ZIP     \r\nKEEP.ZIP    \r\n";
// Fifty lines numbered from 00, far more than the three that the test takes, so the reading
// witness does not come to its end.
const std::string kAllfiles = numberedLines("FILE.ZIP  listed ", 50);

// A board on the fake host with two witnesses open: a file being written (one block
// already handed to the host, the rest still in the block) and a file being read (its
// first line taken).
struct Board {
  // The host's files and current directory have to be in place before the witnesses are opened,
  // since WITNESS.OUT is a relative name and ALL.TXT has to exist to be read. A case plans its
  // failures later, when it runs, so none of them can hit this setup.
  Board() {
    host.setCurrentDirectory("/lm/work");
    host.put("/lm/work/GAVO.DAT", kGavo);
    host.put("/lm/work/RAVLIN.BBS", kOldList);
    host.put("/lm/work/LOCKED.BBS", "locked\r\n");
    host.setReadOnly("/lm/work/LOCKED.BBS");
    host.makeDirectory("/lm/work/SUB");
    host.put("/lm/files/ALL.TXT", kAllfiles);
    // The cases do not name this file, but it is in every snapshot, so a stray change on the
    // second device would show up as well.
    host.put("/mnt/other/KEEP.TXT", "on another disk");
    host.setSecondDevice("/mnt/other");
    openNewFile(host, files, "WITNESS.OUT", kWitnessWriter);
    writeWitness();
    files.openTextFile("C:\\LM\\FILES\\ALL.TXT", kWitnessReader);
    lineOf(files, kWitnessReader);
  }

  // The text has to equal numberedLines("witness line ", 60), which the test compares with the
  // file once everything is closed.
  void writeWitness() {
    for (int i = 0; i < 60; ++i) files.writeLine(kWitnessWriter, "witness line " + two(i));
  }
  // Pads to at least two digits and cuts nothing off: 7 gives "07", 42 gives "42" and 100 gives
  // "100". TEMP.BBS's lines therefore grow by a byte when their numbers reach three digits.
  static std::string two(int i) { return (i < 10 ? "0" : "") + std::to_string(i); }

  std::map<std::string, std::string> snapshot() { return host.snapshot(); }

  // The base for setCapacity in the cases that fill the disk: this total plus 300 leaves room for
  // 300 more bytes. Bytes still held in a text file's block are not in it, so the moment of the
  // call matters.
  std::size_t bytesOnDisk() {
    std::size_t total = 0;
    for (const auto& [path, bytes] : snapshot()) {
      // A key that ends in "/" stands for a directory and adds nothing to the total.
      if (path.back() != '/') total += bytes.size();
    }
    return total;
  }

  // Has to stay declared before `files`, which is built on it: members are constructed in this
  // order and destroyed in reverse, so the host is there for the whole life of the text files.
  FakeHost host;
  TextFiles files{host};
};

// The paths whose bytes differ between two snapshots, or that only one holds, leaving out
// the ones a step may change.
std::vector<std::string> changedPaths(const std::map<std::string, std::string>& before,
                                      const std::map<std::string, std::string>& after,
                                      const std::set<std::string>& mayChange) {
  // The union of both key sets is needed to see a path that was created, which only `after` holds,
  // as well as one that was removed, which only `before` holds. Being a set, it also gives the
  // result in sorted order without duplicates.
  std::set<std::string> paths;
  for (const auto& [path, bytes] : before) paths.insert(path);
  for (const auto& [path, bytes] : after) paths.insert(path);
  std::vector<std::string> changed;
  for (const auto& path : paths) {
    // Paths are matched whole, not by prefix: naming "/lm/work/" would excuse that directory's own
    // entry and not the files in it.
    if (mayChange.count(path)) continue;
    const auto was = before.find(path);
    const auto is = after.find(path);
    // The two tests for a missing path come first, because the iterators may only be followed when
    // both found something.
    if (was == before.end() || is == after.end() || was->second != is->second) {
      changed.push_back(path);
    }
  }
  return changed;
}

// One failure and what must hold after it. The test runs `provoke` on a fresh board, compares the
// number raised with `error`, runs `check` if there is one, and lastly compares the board with its
// snapshot, leaving out `touched`. The last two members have defaults, so a case without them
// allows no path to change.
struct FaultCase {
  const char* row;   // a name of kRows
  const char* what;  // this case
  std::function<void(Board&)> provoke;
  // The number that errorOf has to report for `provoke`; 0 would stand for a step that raised
  // nothing.
  int error;
  // The host paths the failing step may change (a directory ends in "/").
  std::set<std::string> touched = {};
  // Anything else that must hold afterwards.
  std::function<void(Board&)> check = {};
};

// Opens TEMP.BBS for writing, as a new file, and writes lines until the first block is
// written out.
// TEMP.BBS's lines fill one block and part of the next: lines of 14 bytes and more.
constexpr int kTempLines = static_cast<int>(TextFiles::kBlockSize / 14) + 40;
// Makes sure that the text ends inside the second block, so one block is written while the lines
// are added and the rest at the close. At 14 bytes or more a line the count passes one block; at
// 16, the length with a four-digit number, it must stay below two. That holds for blocks from
// about 750 bytes up.
static_assert(kTempLines * 16 < 2 * static_cast<int>(TextFiles::kBlockSize));

// Leaves the file open with the last part of its text not yet handed to the host, which the cases
// that fail at the close or the sync rely on.
void writeTemp(Board& b, int number = 1) {
  openNewFile(b.host, b.files, "TEMP.BBS", number);
  for (int i = 0; i < kTempLines; ++i) b.files.writeLine(number, "TEMP line " + Board::two(i));
}

// The same files as the relative names TEMP.BBS and RAVLIN.BBS that the steps use, spelled as the
// host knows them, for planning failures and for looking at the bytes.
const std::string kTempPath = "/lm/work/TEMP.BBS";
const std::string kListPath = "/lm/work/RAVLIN.BBS";

// A failure planned on the host, then the step.
std::function<void(Board&)> hostFails(HostCall call, HostError error,
                                      const std::function<void(Board&)>& step,
                                      const std::string& path = {}) {
  // Captures by value, which copies the step and the path: the function is kept in the table and
  // runs long after the arguments are gone.
  return [=](Board& b) {
    // Planned when the case runs, after the board has opened its witnesses, so the 1 means the
    // first such call from here on and not one made during setup.
    b.host.failOn(call, 1, error, path);
    step(b);
  };
}

// Spelled exactly as the host has it. The cases about listing a directory write "ravlin.bbs"
// instead, since a name in another case has to be searched for.
void openListForReading(Board& b) { b.files.openTextFile("RAVLIN.BBS", 1); }
// The list's new list opened as the full build opens it: the list checked, then TEMP.BBS
// made new beside it with the list's identity.
void openSuccessorOfList(Board& b) { openSuccessor(b.host, b.files, "TEMP.BBS", "RAVLIN.BBS", 1); }
// Unlike the successor of the list, this file takes over no identity, so the cases that fail to
// change the owner or the permissions have to use the function above.
void openTempForWriting(Board& b) { openNewFile(b.host, b.files, "TEMP.BBS", 1); }
// The name is copied into the function, which matters for `longName`: it is a local of
// faultCases() and is gone when the case runs.
std::function<void(Board&)> openNew(const std::string& name) {
  return [=](Board& b) { openNewFile(b.host, b.files, name, 1); };
}
// For refusals that come from the check itself: its cases allow no path to change, so finding a
// read-only file or a directory must not create or alter anything.
std::function<void(Board&)> checkForWritingOf(const std::string& name) {
  return [=](Board& b) { checkForWriting(b.host, b.files, name); };
}
// Opens and then takes a line, so that a failure planned for the first host read is met within the
// step, whichever of the two calls does the reading.
void readList(Board& b) {
  openListForReading(b);
  lineOf(b.files, 1);
}
// The close is part of the step because it hands over the rest of the text. A failure planned for
// the second write, or for the host's close, is met there and not while the lines are added.
void closeTemp(Board& b) {
  writeTemp(b);
  b.files.closeTextFile(1);
}
// The new list is put on the host directly, not written through the text files, so no number holds
// it open and the replacement is the only thing that can fail. As this happens after the snapshot,
// cases that use the step have to name TEMP.BBS in `touched`.
void replaceTheList(Board& b) {
  b.host.put(kTempPath, "new list");
  replaceByNames(b.host, b.files, "TEMP.BBS", "RAVLIN.BBS");
}
// Looking at the old list is the status of its name in the held directory.
std::function<void(Board&)> lookAtListFails(HostError error) {
  return [=](Board& b) {
    // The path ties the failure to the old list, so that looking at the status of another name
    // does not use it up.
    b.host.failOn(HostCall::kLinkStatus, 1, error, kListPath);
    replaceTheList(b);
  };
}
// The old list must survive a refused rename: cases built with this allow only TEMP.BBS to change,
// so a RAVLIN.BBS that was deleted beforehand would be reported.
std::function<void(Board&)> renameFails(HostError error) {
  return hostFails(HostCall::kRenameReplacing, error, replaceTheList);
}

// TEMP.BBS holds what was written to it: 40 lines.
void tempHoldsEverything(Board& b) {
  // For failures that the host reports only at its close: by then the rest of the text has been
  // written, so the error must not cost any of it.
  EXPECT_EQ(numberedLines("TEMP line ", kTempLines), b.host.text(kTempPath));
}

// Builds the whole table anew at each call. The functions in it hold copies of the locals below,
// so the table may be used after this returns, and each case gets its board from the test instead
// of sharing one.
std::vector<FaultCase> faultCases() {
  // PATH_MAX counts the closing null byte, so a name of that many letters is already one too long,
  // even before the current directory is put in front of it.
  const std::string longName(PATH_MAX, 'N');
  // Makes a case of an input and a read: the bytes become IN.TXT, which is opened under number 2
  // for the read to use. Both arguments are copied into the function returned.
  const auto readFrom = [](const std::string& bytes, const std::function<void(TextFiles&)>& read) {
    return [=](Board& b) {
      b.host.put("/lm/work/IN.TXT", bytes);
      b.files.openTextFile("IN.TXT", 2);
      read(b.files);
    };
  };
  // IN.TXT is put on the host within the step, after the snapshot, so it counts as a new path and
  // each case built with readFrom has to allow it.
  const std::set<std::string> in = {"/lm/work/IN.TXT"};
  // For cases in which TEMP.BBS comes into being before the failure. Where a case leaves it out,
  // the refusal has to come before the file is made, or leave none behind.
  const std::set<std::string> temp = {kTempPath};
  const std::set<std::string> list = {kListPath};
  // Exactly the limit and not one byte more: the cases expect error 5 when a text reaches this
  // length, not only when it passes it.
  const std::string longest(TextFiles::kLongestValue, 'v');
  return {
      // Opening.
      {"open: empty name", "reading", [](Board& b) { b.files.openTextFile("", 1); }, 52},
      {"open: name refused by the name rules", "refused byte", openNew("RAV|LIN.BBS"), 64},
      {"open: name refused by the name rules", "above the root",
       [](Board& b) { b.files.openTextFile("C:\\..\\X", 1); }, 64},
      {"open: name refused by the name rules", "longer than the host takes", openNew(longName), 64},
      {"open: name refused by the name rules", "host: ENAMETOOLONG",
       hostFails(HostCall::kOpenForReading, ENAMETOOLONG, openListForReading), 64},
      {"open: relative name on a drive that does not exist", "D:", openNew("D:RAVLIN.BBS"), 68},
      {"any step: file number outside 1 to 255", "open 0",
       [](Board& b) { b.files.openTextFile("RAVLIN.BBS", 0); }, 52},
      {"any step: file number outside 1 to 255", "writeLine 256",
       [](Board& b) { b.files.writeLine(256, "x"); }, 52},
      {"any step: file number outside 1 to 255", "readNumberField -1",
       [](Board& b) { b.files.readNumberField(-1); }, 52},
      {"open: a file is open under the number", "the witness's number",
       [](Board& b) { b.files.openTextFile("RAVLIN.BBS", kWitnessWriter); }, 55},
      {"open for writing: the name is that of an open file", "the file being read",
       openNew("..\\files\\all.txt"), 55},
      {"open for writing: the name is that of an open file", "the file being written",
       openNew("\\LM\\WORK\\witness.out"), 55},
      {"open for writing: the name is that of an open file", "replacing the file being read",
       [](Board& b) { openSuccessor(b.host, b.files, "ALL.TMP", "..\\files\\all.txt", 1); }, 55},
      {"open for writing: the name is that of an open file",
       "the same file by another name",
       [](Board& b) {
         // A second name for the file that the reading witness holds, so comparing the spelled
         // paths would not find the clash. The link is made after the snapshot and is therefore
         // allowed below; TEMP.BBS is not, so the refusal must leave no new file.
         b.host.link("/lm/files/ALL.TXT", "/lm/work/ALL.BBS");
         openSuccessor(b.host, b.files, "TEMP.BBS", "ALL.BBS", 1);
       },
       55,
       {"/lm/work/ALL.BBS"}},
      {"open: path not found", "reading",
       [](Board& b) { b.files.openTextFile("NODIR\\RAVLIN.BBS", 1); }, 76},
      {"open: path not found", "writing", openNew("NODIR\\TEMP.BBS"), 76},
      {"open: path not found", "a file used as a directory", openNew("RAVLIN.BBS\\X"), 76},
      {"open: path not found", "host: ENOTDIR",
       hostFails(HostCall::kOpenForReading, ENOTDIR, openListForReading), 76},
      {"open: a directory on the way cannot be listed to find a name without regard to case",
       "no descriptor left: EMFILE",
       hostFails(HostCall::kList, EMFILE, [](Board& b) { b.files.openTextFile("ravlin.bbs", 1); }),
       67},
      {"open: a directory on the way cannot be listed to find a name without regard to case",
       "none left in the system: ENFILE", hostFails(HostCall::kList, ENFILE, openNew("sub\\X")),
       67},
      {"open: a directory on the way cannot be listed to find a name without regard to case",
       "no memory: ENOMEM",
       hostFails(HostCall::kList, ENOMEM, [](Board& b) { b.files.openTextFile("ravlin.bbs", 1); }),
       7},
      {"open: a directory on the way cannot be listed to find a name without regard to case",
       "no read access: EACCES",
       hostFails(
           HostCall::kList, EACCES, [](Board& b) { b.files.openTextFile("..\\FILES\\all.txt", 1); },
           "/lm/files"),
       75},
      {"open: access denied by a sharing or lock violation", "host: ETXTBSY",
       hostFails(HostCall::kCreateNew, ETXTBSY, openSuccessorOfList), 70},
      {"open: access denied by a sharing or lock violation", "host: EBUSY",
       hostFails(HostCall::kOpenForReading, EBUSY, openListForReading), 70},
      {"open: access denied otherwise", "read-only file", checkForWritingOf("locked.bbs"), 75},
      {"open: access denied otherwise", "in the place of a read-only file",
       [](Board& b) { openSuccessor(b.host, b.files, "TEMP.BBS", "locked.bbs", 1); }, 75},
      {"open: access denied otherwise", "directory for writing", checkForWritingOf("SUB"), 75},
      {"open: access denied otherwise", "a new file where a directory is", openNew("SUB"), 75},
      {"open: access denied otherwise", "directory for reading",
       [](Board& b) { b.files.openTextFile("SUB", 1); }, 75},
      {"open: access denied otherwise", "host: EACCES",
       hostFails(HostCall::kOpenForReading, EACCES, openListForReading), 75},
      {"open: access denied otherwise", "host: EPERM",
       hostFails(HostCall::kCreateNew, EPERM, openSuccessorOfList), 75},
      {"open for reading: any other refusal", "missing file",
       [](Board& b) { b.files.openTextFile("NONE.TXT", 1); }, 53},
      {"open for reading: any other refusal", "host: EINVAL",
       hostFails(HostCall::kOpenForReading, EINVAL, openListForReading), 53},
      {"open for writing: creating denied, no free directory entry", "host: EMFILE",
       hostFails(HostCall::kCreateNew, EMFILE, openTempForWriting), 67},
      {"open for writing: creating denied otherwise", "host: EACCES",
       hostFails(HostCall::kCreateNew, EACCES, openTempForWriting), 75},
      {"open for writing: creating denied otherwise", "the old name not removed: EACCES",
       hostFails(HostCall::kRemoveName, EACCES, openTempForWriting), 75},
      {"open for writing: any other refusal", "host: EMFILE",
       hostFails(HostCall::kCreateNew, EINVAL, openSuccessorOfList), 67},
      {"open for writing: any other refusal", "the list's identity not given: EINVAL",
       hostFails(HostCall::kChangePermissions, EINVAL, openSuccessorOfList), 67, temp},

      // Reading and writing.
      {"reads and writes: no file open under the number", "readField",
       [](Board& b) { b.files.readField(7); }, 52},
      {"reads and writes: no file open under the number", "atEnd",
       [](Board& b) { b.files.atEnd(7); }, 52},
      {"reads and writes: no file open under the number", "writeNumberLine",
       [](Board& b) { b.files.writeNumberLine(7, 1.0f); }, 52},
      {"reads: the file is open for writing", "readLine",
       [](Board& b) { lineOf(b.files, kWitnessWriter); }, 62},
      {"atEnd: the file is open for writing", "atEnd",
       [](Board& b) { b.files.atEnd(kWitnessWriter); }, 54},
      {"writes: the file is open for reading", "writeLine",
       [](Board& b) { b.files.writeLine(kWitnessReader, "x"); }, 54},
      {"reads: the end before the item or line", "readField behind the last item",
       readFrom("only\r\n",
                [](TextFiles& f) {
                  // The first read takes "only" and succeeds; the second finds nothing behind the
                  // line end and raises 62.
                  f.readField(2);
                  f.readField(2);
                }),
       62, in},
      {"reads: the end before the item or line", "readNumberField of blanks",
       readFrom("   ", [](TextFiles& f) { f.readNumberField(2); }), 62, in},
      {"reads: the end before the item or line", "readLine behind an end mark",
       readFrom("a\r\n\x1A"
                "b\r\n",
                [](TextFiles& f) {
                  // The first read takes "a". The second meets the 1A byte, which ends the text
                  // although "b" follows, and raises 62. The literal is split in front of the b
                  // because that letter is a hexadecimal digit and would otherwise become part of
                  // the escape.
                  lineOf(f, 2);
                  lineOf(f, 2);
                }),
       62, in},
      {"reads: the text reaches 32767 bytes", "unquoted field",
       readFrom(longest, [](TextFiles& f) { f.readField(2); }), 5, in},
      {"reads: the text reaches 32767 bytes", "numeric field",
       readFrom(std::string(TextFiles::kLongestValue, '1'),
                [](TextFiles& f) { f.readNumberField(2); }),
       5, in},
      {"reads: the text reaches 32767 bytes", "line of LF bytes in a DOS file",
       readFrom("x\r\n" + std::string(TextFiles::kLongestValue, '\n'),
                [](TextFiles& f) {
                  // Reads "x" with its CR LF, which makes this a DOS file. In the next read the
                  // bare LF bytes then count as text and do not end the line, so it grows up to
                  // the limit and raises 5.
                  lineOf(f, 2);
                  lineOf(f, 2);
                }),
       5, in},
      {"readNumberField: the text is refused by parseNumber", "overflow",
       readFrom(" 1E39 \r\n", [](TextFiles& f) { f.readNumberField(2); }), 6, in},
      {"readNumberField: the text is refused by parseNumber", "suffix",
       readFrom("1.5%\r\n", [](TextFiles& f) { f.readNumberField(2); }), 13, in},

      // Handing bytes to the host and taking them from it.
      {"write-out: the host takes fewer bytes than handed", "disk full at the first block",
       [](Board& b) {
         b.files.syncTextFile(kWitnessWriter);  // the witness needs no room at the end
         // Counted after the sync, so the witness's bytes are in the total and the 300 bytes left
         // over go to TEMP.BBS alone. Its first block is larger than that, so the host takes only
         // part of it.
         b.host.setCapacity(b.bytesOnDisk() + 300);
         writeTemp(b);
       },
       61, temp,
       [](Board& b) {
         // What the host did take stays in the file. At 14 bytes a line, 300 bytes are 21 whole
         // lines, or 294 bytes, and the first 6 bytes of the next, "TEMP l".
         EXPECT_EQ(numberedLines("TEMP line ", kTempLines).substr(0, 300), b.host.text(kTempPath));
         // The file was closed, so its number is free again.
         b.files.openTextFile("TEMP.BBS", 1);
         // Getting here shows that the open above did not raise 55, as it would for a number still
         // in use. The close gives number 1 back before the test ends.
         b.files.closeTextFile(1);
       }},
      {"write-out: the host takes fewer bytes than handed", "disk full at close",
       [](Board& b) {
         // As in the case before, the witness is written out first, so that closing it at the end
         // asks for no room on the full disk.
         b.files.syncTextFile(kWitnessWriter);
         writeTemp(b);
         // Set after the lines are written, so the first block is already on the disk and in the
         // total. The rest is at least 547 bytes, from 40 extra lines less the rounding of the
         // division, so the 7 bytes left cannot hold it.
         b.host.setCapacity(b.bytesOnDisk() + 7);
         b.files.closeTextFile(1);
       },
       61, temp,
       [](Board& b) {
         // The first block went through before the limit was set, and the close added the 7 bytes
         // there was room for.
         EXPECT_EQ(numberedLines("TEMP line ", kTempLines).substr(0, TextFiles::kBlockSize + 7),
                   b.host.text(kTempPath));
       }},
      {"write-out: the host takes fewer bytes than handed", "host: ENOSPC",
       hostFails(
           HostCall::kWrite, ENOSPC, [](Board& b) { writeTemp(b); }, kTempPath),
       61, temp, [](Board& b) { EXPECT_EQ("", b.host.text(kTempPath)); }},
      {"write-out: the host takes fewer bytes than handed", "host: EFBIG (the file size limit)",
       hostFails(
           HostCall::kWrite, EFBIG, [](Board& b) { writeTemp(b); }, kTempPath),
       61, temp, [](Board& b) { EXPECT_EQ("", b.host.text(kTempPath)); }},
      {"write-out: the host takes fewer bytes than handed", "host: EDQUOT at close",
       [](Board& b) {
         // Tied to TEMP.BBS so that only its own writes are counted: the first is the full block,
         // the second the rest, which the close hands over.
         b.host.failOn(HostCall::kWrite, 2, EDQUOT, kTempPath);  // the first block goes through
         closeTemp(b);
       },
       61, temp,
       [](Board& b) {
         // Unlike a short write, the refused one leaves nothing of the second block, so the file
         // ends exactly at the block's edge.
         EXPECT_EQ(numberedLines("TEMP line ", kTempLines).substr(0, TextFiles::kBlockSize),
                   b.host.text(kTempPath));
       }},
      {"read, write-out, close: the host reports a failure", "read: EINVAL",
       hostFails(HostCall::kRead, EINVAL, readList), 75},
      {"read, write-out, close: the host reports a failure", "write: EINVAL",
       hostFails(
           HostCall::kWrite, EINVAL, [](Board& b) { writeTemp(b); }, kTempPath),
       75, temp},
      {"read, write-out, close: the host reports a failure", "close: EBADF",
       hostFails(HostCall::kClose, EBADF, closeTemp, kTempPath), 75, temp, tempHoldsEverything},

      // Hardware faults, in every step that can meet them.
      {"hardware: write-protected, sharing or lock violation", "remove: EROFS",
       hostFails(HostCall::kRemoveName, EROFS, openSuccessorOfList), 70},
      {"hardware: write-protected, sharing or lock violation", "create: EROFS",
       hostFails(HostCall::kCreateNew, EROFS, openTempForWriting), 70},
      {"hardware: write-protected, sharing or lock violation", "chown: EROFS",
       hostFails(HostCall::kChangeOwner, EROFS, openSuccessorOfList), 70, temp},
      {"hardware: write-protected, sharing or lock violation", "write: EROFS",
       hostFails(
           HostCall::kWrite, EROFS, [](Board& b) { writeTemp(b); }, kTempPath),
       70, temp},
      {"hardware: write-protected, sharing or lock violation", "looking at the list: EROFS",
       lookAtListFails(EROFS), 70, temp},
      {"hardware: write-protected, sharing or lock violation", "rename: EROFS", renameFails(EROFS),
       70, temp},
      {"hardware: a unit the system does not know", "open-read: ENXIO",
       hostFails(HostCall::kOpenForReading, ENXIO, openListForReading), 68},
      {"hardware: a unit the system does not know", "create: ENODEV",
       hostFails(HostCall::kCreateNew, ENODEV, openSuccessorOfList), 68},
      {"hardware: a unit the system does not know", "read: ENXIO",
       hostFails(HostCall::kRead, ENXIO, readList), 68},
      {"hardware: a unit the system does not know", "looking at the list: ENODEV",
       lookAtListFails(ENODEV), 68, temp},
      {"hardware: any other fault", "open-read: EIO",
       hostFails(HostCall::kOpenForReading, EIO, openListForReading), 57},
      {"hardware: any other fault", "create: EIO",
       hostFails(HostCall::kCreateNew, EIO, openTempForWriting), 57},
      {"hardware: any other fault", "read: EIO", hostFails(HostCall::kRead, EIO, readList), 57},
      {"hardware: any other fault", "write: EIO",
       hostFails(
           HostCall::kWrite, EIO, [](Board& b) { writeTemp(b); }, kTempPath),
       57, temp},
      {"hardware: any other fault", "close: EIO",
       hostFails(HostCall::kClose, EIO, closeTemp, kTempPath), 57, temp, tempHoldsEverything},
      {"hardware: any other fault", "sync: EIO",
       [](Board& b) {
         writeTemp(b);
         // Planned only after the lines are written. The sync still has the rest of the text to
         // hand over first, and the failure hits the step behind that.
         b.host.failOn(HostCall::kSync, 1, EIO);
         b.files.syncTextFile(1);
       },
       57, temp,
       [](Board& b) {
         // Written out before the sync failed, then closed: nothing of it is lost.
         EXPECT_EQ(numberedLines("TEMP line ", kTempLines), b.host.text(kTempPath));
         // The sync has already reported the fault, so closing the number afterwards must not
         // raise it a second time.
         EXPECT_EQ(0, errorOf([&] { b.files.closeTextFile(1); }));
       }},
      {"hardware: any other fault", "looking at the list: EIO", lookAtListFails(EIO), 57, temp},
      {"hardware: any other fault", "rename: EIO", renameFails(EIO), 57, temp,
       [](Board& b) { EXPECT_EQ("new list", b.host.text(kTempPath)); }},
      {"hardware: any other fault", "getcwd: EIO",
       hostFails(HostCall::kCurrentDirectory, EIO, openListForReading), 57},

      // Replacing the list.
      {"replacement: no old list", "missing",
       [](Board& b) {
         // Puts a real new list there, so that the missing old one is the only reason to refuse;
         // it must not be moved to the name NONE.BBS, which would show as a new path.
         b.host.put(kTempPath, "new list");
         replaceByNames(b.host, b.files, "TEMP.BBS", "NONE.BBS");
       },
       53, temp},
      {"replacement: no old list", "a directory",
       [](Board& b) {
         // An existing directory in the old list's place gives 53, the same number as a missing
         // file, and SUB must be left as it is.
         b.host.put(kTempPath, "new list");
         replaceByNames(b.host, b.files, "TEMP.BBS", "SUB");
       },
       53, temp},
      {"replacement: the old list cannot be looked at", "host: EINVAL", lookAtListFails(EINVAL), 53,
       temp},
      {"replacement: either list is open", "the old list being read",
       [](Board& b) {
         b.host.put(kTempPath, "new list");
         replaceByNames(b.host, b.files, "TEMP.BBS", "..\\FILES\\ALL.TXT");
       },
       55, temp},
      {"replacement: either list is open", "the new list being written",
       [](Board& b) { replaceByNames(b.host, b.files, "WITNESS.OUT", "RAVLIN.BBS"); }, 55},
      {"replacement: the old list is read-only or refused for lack of access", "read-only",
       [](Board& b) {
         // LOCKED.BBS was made read-only by the board, so the refusal comes from the file's own
         // state and no host failure has to be planned.
         b.host.put(kTempPath, "new list");
         replaceByNames(b.host, b.files, "TEMP.BBS", "LOCKED.BBS");
       },
       75, temp},
      {"replacement: the old list is read-only or refused for lack of access", "host: EACCES",
       lookAtListFails(EACCES), 75, temp},
      {"replacement: the new list does not exist", "missing",
       [](Board& b) { replaceByNames(b.host, b.files, "NONE.BBS", "RAVLIN.BBS"); }, 53},
      {"replacement: a directory of the new list's path does not exist", "missing directory",
       [](Board& b) { replaceByNames(b.host, b.files, "NODIR\\TEMP.BBS", "RAVLIN.BBS"); }, 76},
      {"replacement: a directory of the new list's path does not exist", "host: ENOTDIR",
       renameFails(ENOTDIR), 76, temp},
      {"replacement: access refused (the name is taken, or the new list may not be renamed)",
       "host: EACCES", renameFails(EACCES), 58, temp},
      // The new list is made beside the list, so only the host can tell of another drive.
      {"replacement: the names lie on different drives", "host: EXDEV", renameFails(EXDEV), 74,
       temp},
      {"replacement: any other failure of the rename", "host: EMLINK", renameFails(EMLINK), 5,
       temp},
      {"replacement: a name is refused", "other drive",
       [](Board& b) { replaceByNames(b.host, b.files, "TEMP.BBS", "Z:RAVLIN.BBS"); }, 68},
      {"replacement: a name is refused", "refused byte",
       [](Board& b) { replaceByNames(b.host, b.files, "TEMP=1.BBS", "RAVLIN.BBS"); }, 64},

      // Changing the directory.
      {"chdir: no such directory", "missing", [](Board& b) { changeDirectory(b.host, "NODIR"); },
       76},
      {"chdir: no such directory",
       "host: EIO",
       hostFails(HostCall::kChangeDirectory, EIO, [](Board& b) { changeDirectory(b.host, "SUB"); }),
       76,
       {},
       [](Board& b) {
         // A refused change must leave the current directory where it was. EIO gives 76 here,
         // although it gives 57 in the table's other steps.
         std::string current;
         b.host.currentDirectory(current);
         EXPECT_EQ("/lm/work", current);
       }},
  };
}

// Runs each case on a board of its own, so that a planned failure or a full disk cannot reach the
// next one. The order matters: snapshot, a line from the reader, the failure, the case's own
// check, the closing of all files and only then the comparison of the disk.
TEST(FaultInjectionTest, EveryFailureRaisesItsNumberLosesNothingAndTouchesNothingElse) {
  for (const FaultCase& c : faultCases()) {
    // Puts the row and the case in front of each message, since all cases share the same
    // expectations below.
    SCOPED_TRACE(std::string(c.row) + " / " + c.what);
    Board b;
    // Taken before the step runs, so files that the step itself puts on the host count as changes
    // and have to be listed in its `touched`.
    const auto before = b.snapshot();
    const std::string lineBefore = lineOf(b.files, kWitnessReader);

    EXPECT_EQ(c.error, errorOf([&] { c.provoke(b); }));

    // The file being read goes on where it stood.
    EXPECT_EQ("FILE.ZIP  listed 02", lineOf(b.files, kWitnessReader));
    EXPECT_EQ("FILE.ZIP  listed 01", lineBefore);
    // Runs before everything is closed, so it sees the disk as the failure left it and can still
    // use the text files, for example to open the freed number again.
    if (c.check) c.check(b);
    // The end closes what is still open; that goes well, since nothing fails any more.
    EXPECT_EQ(0, errorOf([&] { b.files.closeAllTextFiles(); }));
    // Counts what the host still has open, so a handle lost on the way out of a failing step is
    // found even if no text file refers to it any more.
    EXPECT_EQ(0u, b.host.openHandleCount());
    EXPECT_EQ(numberedLines("witness line ", 60), b.host.text(kWitnessPath));

    // The witness is written whatever the failure; the rest must be as it was.
    auto expected = before;
    // The final text is put into the expected state instead of excusing the path, because the
    // snapshot was taken while the file was still open. Its bytes are thus compared like those of
    // the other files.
    expected[kWitnessPath] = numberedLines("witness line ", 60);
    EXPECT_EQ(std::vector<std::string>{}, changedPaths(expected, b.snapshot(), c.touched));
  }
}

// Checks the table alone and runs none of the cases: a row counts as provoked when a case names
// it, and the test above shows that the case really raises its number. Of the 44 rows, 7 carry a
// reason and 37 need a case.
TEST(FaultInjectionTest, EveryFailureRowIsProvoked) {
  std::set<std::string> provoked;
  for (const FaultCase& c : faultCases()) provoked.insert(c.row);
  std::set<std::string> known;
  int provokable = 0;
  for (const FailureRow& row : kRows) {
    known.insert(row.name);
    const bool canBeProvoked = std::string_view(row.notProvokable).empty();
    provokable += canBeProvoked ? 1 : 0;
    // Works both ways: a row without a reason needs at least one case, and a row with a reason
    // must have none, so a reason that no longer holds is noticed. The set holds each name once,
    // however many cases share it.
    EXPECT_EQ(canBeProvoked, provoked.count(row.name) == 1) << row.name;
  }
  // Catches a row name misspelled in a case, which the loop above cannot see because it only walks
  // through the known rows.
  for (const auto& row : provoked) EXPECT_EQ(1u, known.count(row)) << "unknown row " << row;
  RecordProperty("rows", static_cast<int>(std::size(kRows)));
  // Counts distinct rows and not cases, so further cases for a row already provoked leave this
  // number as it is.
  RecordProperty("rowsProvoked", static_cast<int>(provoked.size()));
  std::cout << "failure rows provoked: " << provoked.size() << " of " << std::size(kRows) << " ("
            << provokable << " expressible through the host)\n";
}

}  // namespace
}  // namespace ravlin
