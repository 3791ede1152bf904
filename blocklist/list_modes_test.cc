// The list modes run through the program's entry on the fake host, where the order of the
// host calls and the current directory can be seen.

#include "blocklist/list_modes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "driver/program.h"
#include "testing/board_fixtures.h"
#include "testing/fake_console.h"
#include "testing/fake_host.h"

namespace ravlin {
namespace {

// A small board on which both modes give the same list: the pattern *.EXE from the one extension,
// NEW.ZIP, then OLD.ZIP. The work directory is configured as the relative name WORK, so a run
// finds it only from /lm/ravlin.
class ListModesTest : public testing::Test {
 protected:
  ListModesTest() {
    host_.setCurrentDirectory("/lm/ravlin");
    host_.put("/lm/ravlin/GAVO.DAT", crlf({"WORK", "C:\\LM\\FILES", "ALLFILES.TXT", " 1 ", "EXE"}));
    // The first line is skipped by both modes, so "header" must not turn up in a list.
    host_.put("/lm/files/ALLFILES.TXT", crlf({"header", "NEW.ZIP", "OLD.ZIP"}));
    host_.put("/lm/ravlin/WORK/RAVLIN.BBS", crlf({"*.EXE", "OLD.ZIP"}));
    console_.setTerminal(false, false);
  }

  // Runs one mode and returns the program's exit status, which is the run-time error number when
  // one ended the run. The default input is the single line that the update waits for. The log is
  // cleared first, so that placeOf sees this run's calls and not those of an earlier one.
  int run(std::string_view tail, std::string_view input = "\r\n") {
    console_.addInput(input);
    host_.clearLog();
    return runProgram({std::string(tail)}, host_, console_);
  }

  // Where in the log the first line starting with `entry` stands.
  std::ptrdiff_t placeOf(std::string_view entry) const {
    const auto& log = host_.log();
    const auto found = std::find_if(
        log.begin(), log.end(), [&](const std::string& line) { return line.starts_with(entry); });
    // A call that was not made gives -1, which is less than every real place, so an order check
    // alone can pass when its first call is missing.
    return found == log.end() ? -1 : found - log.begin();
  }

  FakeHost host_;
  FakeConsole console_;
};

TEST_F(ListModesTest, FullBuildReadsTheFirstItemThenWritesTheNewListBesideTheOld) {
  ASSERT_EQ(0, run("W"));
  const auto locked = placeOf("lock /lm/ravlin/WORK");
  const auto firstRead = placeOf("read /lm/files/ALLFILES.TXT");
  const auto made = placeOf("create-new /lm/ravlin/WORK/TEMP.BBS");
  const auto synced = placeOf("sync /lm/ravlin/WORK/TEMP.BBS");
  const auto replaced =
      placeOf("rename-replace /lm/ravlin/WORK/TEMP.BBS /lm/ravlin/WORK/RAVLIN.BBS");
  // With the lock known to be there, the chain of comparisons below proves the later calls too,
  // since each must stand after a real place.
  ASSERT_NE(-1, locked);
  ASSERT_NE(-1, made);
  EXPECT_LT(locked, firstRead);
  // A missing or empty allfiles list ends the run at this read, so nothing may have been made in
  // the work directory yet.
  EXPECT_LT(firstRead, made);
  EXPECT_LT(made, synced);
  EXPECT_LT(synced, replaced);
  // The list itself is never written, made or removed: only the rename replaces it.
  for (const char* call : {"create-new", "write", "remove"}) {
    EXPECT_EQ(-1, placeOf(std::string(call) + " /lm/ravlin/WORK/RAVLIN.BBS")) << call;
  }
  EXPECT_EQ(crlf({"*.EXE", "NEW.ZIP", "OLD.ZIP"}), host_.text("/lm/ravlin/WORK/RAVLIN.BBS"));
  EXPECT_FALSE(host_.exists("/lm/ravlin/WORK/TEMP.BBS"));
}

TEST_F(ListModesTest, TooManyExtensionsTouchNoListFile) {
  host_.put("/lm/ravlin/GAVO.DAT", crlf({"WORK", "C:\\LM\\FILES", "ALLFILES.TXT", " 25 "}));
  for (const char* tail : {"W", "U"}) {
    SCOPED_TRACE(tail);
    EXPECT_EQ(9, run(tail));
    // A call on the work directory or the allfiles list would carry one of these words in its
    // path; the path of GAVO.DAT, which has to be read, holds neither.
    for (const auto& line : host_.log()) {
      EXPECT_EQ(std::string::npos, line.find("WORK")) << line;
      EXPECT_EQ(std::string::npos, line.find("ALLFILES")) << line;
    }
  }
}

TEST_F(ListModesTest, UpdateReadsTheOldListOnceForAllEntriesAndOnceToCopyIt) {
  std::string allfiles = crlf({"header"});
  std::string oldList;
  // The even numbers are in the old list already, so 250 of the 500 entries are new and 250 are
  // known.
  for (int i = 0; i < 500; ++i) {
    allfiles += crlf({"F" + std::to_string(i) + ".ZIP"});
    if (i % 2 == 0) oldList += crlf({"F" + std::to_string(i) + ".ZIP"});
  }
  host_.put("/lm/files/ALLFILES.TXT", allfiles);
  host_.put("/lm/ravlin/WORK/RAVLIN.BBS", oldList);
  ASSERT_EQ(0, run("U"));
  // Looking up the entries one by one through fresh opens would show here as hundreds of them.
  EXPECT_EQ(3u, host_.logOf(HostCall::kOpenForReading).size())
      << "GAVO.DAT, the allfiles list, and the old list once";
  EXPECT_EQ(std::vector<std::string>{"rewind /lm/ravlin/WORK/RAVLIN.BBS"},
            host_.logOf(HostCall::kRewind))
      << "the copy reads the old list again through the same handle";
  const std::string list = host_.text("/lm/ravlin/WORK/RAVLIN.BBS");
  // The new entries are the odd numbers in allfiles order, placed after the pattern and before the
  // copied old list.
  EXPECT_TRUE(list.starts_with(crlf({"*.EXE", "F1.ZIP", "F3.ZIP"})));
  EXPECT_TRUE(list.ends_with(oldList));
  // One pattern, 250 added names and 250 copied ones make 501 line ends; a name written twice or
  // lost would change the count.
  EXPECT_EQ(1u + 500u, static_cast<std::size_t>(std::count(list.begin(), list.end(), '\n')));
}

TEST_F(ListModesTest, UpdateReplacesTheListThenMakesTheWorkDirectoryCurrent) {
  ASSERT_EQ(0, run("U"));
  EXPECT_EQ(crlf({"*.EXE", "NEW.ZIP", "OLD.ZIP"}), host_.text("/lm/ravlin/WORK/RAVLIN.BBS"));
  EXPECT_FALSE(host_.exists("/lm/ravlin/WORK/TEMP.BBS"));
  std::string current;
  host_.currentDirectory(current);
  EXPECT_EQ("/lm/ravlin/WORK", current);
  // The relative list paths were used before the change of directory.
  EXPECT_LT(placeOf("rename-replace /lm/ravlin/WORK/TEMP.BBS /lm/ravlin/WORK/RAVLIN.BBS"),
            placeOf("chdir"));
  EXPECT_LT(placeOf("sync /lm/ravlin/WORK/TEMP.BBS"), placeOf("rename-replace"));
  // Only NEW.ZIP is announced: OLD.ZIP is found in the old list, and copying the old entries
  // prints no names.
  EXPECT_EQ("Adding the file NEW.ZIP To the RAVLIN.BBS file!\r\n\r\n", console_.output());
}

TEST_F(ListModesTest, EmptyWorkDirectoryNamesTheRoot) {
  // A lone backslash reaches the modes as an empty work directory. Joined with a file name it
  // gives the root, but as a path to change to it means no change. With no extensions the new list
  // has no pattern line.
  host_.put("/lm/ravlin/GAVO.DAT", crlf({"\\", "C:\\LM\\FILES", "ALLFILES.TXT", " 0 "}));
  host_.put("/RAVLIN.BBS", crlf({"OLD.ZIP"}));
  ASSERT_EQ(0, run("U"));
  EXPECT_EQ(crlf({"NEW.ZIP", "OLD.ZIP"}), host_.text("/RAVLIN.BBS"));
  EXPECT_FALSE(host_.exists("/TEMP.BBS"));
  std::string current;
  host_.currentDirectory(current);
  EXPECT_EQ("/lm/ravlin", current) << "an empty path changes nothing";
}

TEST_F(ListModesTest, CrashDuringTheReplacementLeavesAWholeList) {
  const std::string oldList = host_.text("/lm/ravlin/WORK/RAVLIN.BBS");
  host_.failOn(HostCall::kSyncDirectory, 1, EIO);  // the run ends right after the atomic rename
  EXPECT_EQ(57, run("U"));
  host_.crash();
  // The failed sync comes after the rename, so the name already leads to the new list, whose bytes
  // were synced before.
  EXPECT_EQ(crlf({"*.EXE", "NEW.ZIP", "OLD.ZIP"}), host_.text("/lm/ravlin/WORK/RAVLIN.BBS"));

  // The second run can start from the same place: the first one failed in the replacement, before
  // the update's change of directory.
  host_.put("/lm/ravlin/WORK/RAVLIN.BBS", oldList);
  host_.failOn(HostCall::kRenameReplacing, 1, EIO);
  EXPECT_EQ(57, run("U"));
  host_.crash();
  // The rename did not happen, so the old list must still be there to the last byte.
  EXPECT_EQ(oldList, host_.text("/lm/ravlin/WORK/RAVLIN.BBS"));
  EXPECT_LT(placeOf("sync /lm/ravlin/WORK/TEMP.BBS"), placeOf("rename-replace"))
      << "the new list was on the disk before the rename";
  EXPECT_FALSE(host_.exists("/lm/ravlin/WORK/TEMP.BBS")) << "the failed run removed its own";
}

// Both list modes, each run on a fresh board.
constexpr const char* kListModes[] = {"W", "U"};

TEST_F(ListModesTest, ARunHoldingTheWorkDirectoryRefusesAnotherWith70AndNothingIsTouched) {
  for (const char* tail : kListModes) {
    SCOPED_TRACE(tail);
    // A host for each mode, so that the second does not depend on what the first left.
    FakeHost host;
    host.setCurrentDirectory("/lm/ravlin");
    host.put("/lm/ravlin/GAVO.DAT", crlf({"WORK", "C:\\LM\\FILES", "ALLFILES.TXT", " 0 "}));
    host.put("/lm/files/ALLFILES.TXT", crlf({"header", "NEW.ZIP"}));
    host.put("/lm/ravlin/WORK/RAVLIN.BBS", crlf({"OLD.ZIP"}));
    // This file belongs to the run that holds the lock; removing it, as a run does with a
    // leftover, would destroy that run's work.
    host.put("/lm/ravlin/WORK/TEMP.BBS", "the other run's new list");
    host.holdLockElsewhere("/lm/ravlin/WORK");
    const auto before = host.snapshot();
    FakeConsole console;
    console.setTerminal(false, false);
    console.addInput("\r\n");
    EXPECT_EQ(70, runProgram({tail}, host, console));
    EXPECT_EQ(before, host.snapshot());
    for (const auto& line : host.log()) {
      // The lock is taken before the allfiles name is even formed, so a refused run has no call
      // that names it.
      EXPECT_EQ(std::string::npos, line.find("ALLFILES")) << line;
      EXPECT_EQ(std::string::npos, line.find("open-read /lm/ravlin/WORK")) << line;
    }
  }
}

TEST_F(ListModesTest, AFileSystemThatCannotLockIsNoReason) {
  for (const char* tail : kListModes) {
    SCOPED_TRACE(tail);
    // lockHeld refuses only on EWOULDBLOCK and EBADF; with ENOLCK the run goes on without a lock.
    // The failure is for one call, so it is planted again for each mode.
    host_.failOn(HostCall::kLockDirectory, 1, ENOLCK);
    EXPECT_EQ(0, run(tail));
    // The update starts from the list that the build just made, finds both names in it and adds
    // nothing, so the same three lines are expected.
    EXPECT_EQ(crlf({"*.EXE", "NEW.ZIP", "OLD.ZIP"}), host_.text("/lm/ravlin/WORK/RAVLIN.BBS"));
  }
}

TEST_F(ListModesTest, WhateverHasTheTemporaryNameIsRemovedByNameNotWrittenInto) {
  for (const char* tail : kListModes) {
    SCOPED_TRACE(tail);
    // The list itself under the temporary name, and a file left by a crash.
    host_.put("/lm/ravlin/WORK/RAVLIN.BBS", crlf({"*.EXE", "OLD.ZIP"}));
    // Both names now lead to one file, so opening TEMP.BBS to cut and write it would empty the old
    // list before the update has read it.
    host_.link("/lm/ravlin/WORK/RAVLIN.BBS", "/lm/ravlin/WORK/TEMP.BBS");
    const std::uint64_t oldInode = host_.statusOf("/lm/ravlin/WORK/RAVLIN.BBS").inode;
    EXPECT_EQ(0, run(tail));
    EXPECT_EQ(crlf({"*.EXE", "NEW.ZIP", "OLD.ZIP"}), host_.text("/lm/ravlin/WORK/RAVLIN.BBS"));
    // A new inode proves that the name was moved to another file; the text alone could not show
    // that.
    EXPECT_NE(oldInode, host_.statusOf("/lm/ravlin/WORK/RAVLIN.BBS").inode)
        << "a fresh file, not the old one written again";
    EXPECT_LT(placeOf("remove /lm/ravlin/WORK/TEMP.BBS"), placeOf("create-new"));
  }
}

TEST_F(ListModesTest, TheNewListKeepsTheOldOnesPermissionsOwnerAndGroup) {
  // The board belongs to user 1001: a run started by root takes that identity.
  host_.addUser(1001, 2002);
  for (const char* directory : {"/lm/ravlin", "/lm/ravlin/WORK"}) {
    // Only root and user 1001 may write here, which a run started by root demands of the work
    // directory before it goes on.
    host_.setIdentity(directory, 0755, 1001, 2002);
  }
  for (const char* tail : kListModes) {
    SCOPED_TRACE(tail);
    // The run gives up root for the board's user, so root has to be set again before each run.
    host_.runAs(0, 0);
    host_.setCurrentDirectory("/lm/ravlin");  // where the update leaves it
    host_.put("/lm/ravlin/WORK/RAVLIN.BBS", crlf({"*.EXE", "OLD.ZIP"}));
    // 0640 differs from the 0644 that a first list gets, so finding it on the new list shows that
    // it was copied.
    host_.setIdentity("/lm/ravlin/WORK/RAVLIN.BBS", 0640, 1001, 2002);
    EXPECT_EQ(0, run(tail));
    const HostFileStatus list = host_.statusOf("/lm/ravlin/WORK/RAVLIN.BBS");
    EXPECT_EQ(0640u, list.permissions);
    EXPECT_EQ(1001u, list.owner);
    EXPECT_EQ(2002u, list.group);
    // A list that a third user put there is replaced as a first list would be.
    host_.runAs(0, 0);
    host_.setCurrentDirectory("/lm/ravlin");
    // The owner is neither root nor the board's user, so neither the wide 0666 nor the owner and
    // group may pass to the new list.
    host_.setIdentity("/lm/ravlin/WORK/RAVLIN.BBS", 0666, 1003, 2003);
    EXPECT_EQ(0, run(tail));
    const HostFileStatus planted = host_.statusOf("/lm/ravlin/WORK/RAVLIN.BBS");
    EXPECT_EQ(0644u, planted.permissions);
    EXPECT_EQ(1001u, planted.owner);
    EXPECT_EQ(2002u, planted.group);
  }
  // A run that may not give the owner (root, the work directory's owner) gives the group,
  // when it is its own.
  for (const char* directory : {"/lm/ravlin", "/lm/ravlin/WORK"}) {
    // Anyone may write these directories now, but the run below is not started by root, and only
    // such a run refuses them.
    host_.setIdentity(directory, 0777, 0, 0);
  }
  host_.setCurrentDirectory("/lm/ravlin");
  host_.runAs(1001, 2002);
  host_.setIdentity("/lm/ravlin/WORK/RAVLIN.BBS", 0664, 0, 2002);
  EXPECT_EQ(0, run("W"));
  const HostFileStatus list = host_.statusOf("/lm/ravlin/WORK/RAVLIN.BBS");
  EXPECT_EQ(0664u, list.permissions);
  // The owner could not be given and stays the run's own user, while the permissions and the
  // group, which is the run's group, are kept.
  EXPECT_EQ(1001u, list.owner);
  EXPECT_EQ(2002u, list.group);
  // A first list gets what making a file gives.
  FakeHost fresh;
  // The full build is used because an update needs an old list, and here there is none to copy an
  // identity from.
  fresh.setCurrentDirectory("/lm/ravlin");
  fresh.put("/lm/ravlin/GAVO.DAT", crlf({"WORK", "C:\\LM\\FILES", "ALLFILES.TXT", " 0 "}));
  fresh.put("/lm/files/ALLFILES.TXT", crlf({"header", "NEW.ZIP"}));
  fresh.makeDirectory("/lm/ravlin/WORK");
  EXPECT_EQ(0, runProgram({"W"}, fresh, console_));
  EXPECT_EQ(0644u, fresh.statusOf("/lm/ravlin/WORK/RAVLIN.BBS").permissions);
}

TEST_F(ListModesTest, AnOwnerOrGroupThatTheHostFailsToGiveForAnotherReasonEndsTheRun) {
  const std::string oldList = host_.text("/lm/ravlin/WORK/RAVLIN.BBS");
  for (const char* tail : kListModes) {
    SCOPED_TRACE(tail);
    host_.setCurrentDirectory("/lm/ravlin");
    // The failure is set on TEMP.BBS because the new list gets its owner under that name, before
    // the rename. A lack of permission is let pass, as the test above shows, but EIO ends the run
    // with 57.
    host_.failOn(HostCall::kChangeOwner, 1, EIO, "/lm/ravlin/WORK/TEMP.BBS");
    EXPECT_EQ(57, run(tail));
    EXPECT_EQ(oldList, host_.text("/lm/ravlin/WORK/RAVLIN.BBS"));
    EXPECT_FALSE(host_.exists("/lm/ravlin/WORK/TEMP.BBS"));
  }
}

TEST_F(ListModesTest, AFailedFullBuildLeavesTheOldListAndNoNewOne) {
  std::string allfiles = crlf({"header"});
  for (int i = 0; i < 999; ++i) allfiles += crlf({"F" + std::to_string(i) + ".ZIP"});
  // The header and 999 names come first, so the build fails with entries already passed to the new
  // list, and it is that unfinished file which must be gone.
  allfiles += std::string(40000, 'X') + "\r\n";  // line 1001: longer than any value
  host_.put("/lm/files/ALLFILES.TXT", allfiles);
  const std::string oldList = host_.text("/lm/ravlin/WORK/RAVLIN.BBS");
  EXPECT_EQ(5, run("W"));
  EXPECT_EQ(oldList, host_.text("/lm/ravlin/WORK/RAVLIN.BBS"));
  EXPECT_FALSE(host_.exists("/lm/ravlin/WORK/TEMP.BBS"));
}

TEST_F(ListModesTest, TheListThatIsAlsoTheAllfilesListIs55) {
  // The allfiles list is another name of the list: a full build would read and cut it.
  host_.link("/lm/ravlin/WORK/RAVLIN.BBS", "/lm/files/ALLFILES.TXT");
  const auto before = host_.snapshot();
  // The two paths differ, so the match has to be made on the file itself. The allfiles list is
  // open by then, and the check comes before TEMP.BBS is made, which is why the snapshot stays
  // equal.
  EXPECT_EQ(55, run("W"));
  EXPECT_EQ(before, host_.snapshot());
}

TEST_F(ListModesTest, AnInterruptWhileReadingEndsTheRunAsABreakAndKeepsTheOldList) {
  for (const char* tail : kListModes) {
    SCOPED_TRACE(tail);
    const std::string oldList = host_.text("/lm/ravlin/WORK/RAVLIN.BBS");
    host_.setCurrentDirectory("/lm/ravlin");
    std::string allfiles = crlf({"header"});
    // Over 200,000 bytes of names, so that reading the file takes more than one read and the
    // failure planted on the second is reached.
    for (int i = 0; i < 20000; ++i) allfiles += crlf({"F" + std::to_string(i) + ".ZIP"});
    host_.put("/lm/files/ALLFILES.TXT", allfiles);
    // EINTR must end the run here; a read that was simply tried again would finish the list and
    // return 0.
    host_.failOn(HostCall::kRead, 2, EINTR, "/lm/files/ALLFILES.TXT");
    // Without this the second mode could pass on the "*Break*" that the first one printed.
    console_.clearOutput();
    EXPECT_EQ(130, run(tail));
    EXPECT_NE(std::string::npos, console_.output().find("*Break*"));
    EXPECT_EQ(oldList, host_.text("/lm/ravlin/WORK/RAVLIN.BBS"));
    EXPECT_FALSE(host_.exists("/lm/ravlin/WORK/TEMP.BBS"));
  }
}

}  // namespace
}  // namespace ravlin
