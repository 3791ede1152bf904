// The list as a real host puts it at risk: runs from cron and by hand on one board, a work
// directory that the board's other users may write to, files made on Linux. Whatever
// happens, RAVLIN.BBS is the old list or the whole new one, never anything else.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/binary_run.h"

namespace ravlin::testing_support {
namespace {

using Clock = std::chrono::steady_clock;

bool runningAsRoot() { return ::geteuid() == 0; }

// What a run of `mode` makes of the list of F00000.ZIP and F00001.ZIP with the three
// entries of the board: a full build lists the three; an update adds F00002.ZIP first.
std::string threeEntriesAfter(const std::string& mode) {
  return mode == "W" ? listOf(0, 3) : listOf(2, 1) + listOf(0, 2).substr(7);
}

// Waits for a started run, killing it when it has not ended in time (-1 then).
int finishWithin(const Board& board, pid_t run, int milliseconds) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
  while (Clock::now() < deadline) {
    int status = 0;
    if (::waitpid(run, &status, WNOHANG) == run) {
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(run, SIGKILL);
  board.finish(run);
  return -1;
}

// Writes `bytes` into the FIFO at `path`, for the run that waits to read it.
void feed(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class IntegrityTest : public testing::Test {
 protected:
  void SetUp() override {
    board_.put("GAVO.DAT", kGavo);
    board_.put("FILES/ALL.TXT", allfilesOf(0, 3));
    std::filesystem::create_directories(work());
  }
  std::filesystem::path work() const { return board_.root() / "WORK"; }

  Board board_;
};

TEST_F(IntegrityTest, ASecondRunOnTheWorkDirectoryIsRefusedAtOnceAndTouchesNothing) {
  const std::string oldList = listOf(0, 2000);
  const std::string allfiles = allfilesOf(1500, 1000);
  for (const char* second : {"U", "W"}) {
    SCOPED_TRACE(std::string("a second ") + second + " while an update runs");
    board_.put("WORK/RAVLIN.BBS", oldList);
    const auto fifo = board_.root() / "FILES/ALL.TXT";
    std::filesystem::remove(fifo);
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0644));
    // The first run holds the work directory and waits for its allfiles list.
    const pid_t first = board_.start({"U"}, "\r\n");
    ASSERT_TRUE(waitsForAWriter(first));
    const std::string newListSoFar = board_.text("WORK/TEMP.BBS");

    const auto refused = board_.run({second}, "\r\n");
    EXPECT_EQ(70, refused.status);
    EXPECT_TRUE(endsWithReport(refused.output, "Permission denied")) << refused.output;
    EXPECT_EQ(oldList, board_.text("WORK/RAVLIN.BBS"));
    EXPECT_EQ(newListSoFar, board_.text("WORK/TEMP.BBS")) << "the first run's new list";

    feed(fifo, allfiles);
    EXPECT_EQ(0, board_.finish(first).status);
    // The first run's list: its 500 new names first, then the 2000 old ones, each once.
    EXPECT_EQ(crlf({"*.EXE"}) + listOf(2000, 500).substr(7) + oldList.substr(7),
              board_.text("WORK/RAVLIN.BBS"));
    EXPECT_FALSE(board_.exists("WORK/TEMP.BBS"));
  }
}

TEST_F(IntegrityTest, WhateverIsPlantedAsTheTemporaryListIsRemovedNeverFollowed) {
  const std::string oldList = listOf(0, 20000);
  board_.put("outside/secret", "root's own\n");
  ::chmod((board_.root() / "outside/secret").c_str(), 0600);
  struct Plant {
    const char* what;
    void (*make)(const std::filesystem::path& temp, const std::filesystem::path& root);
  };
  const Plant plants[] = {
      {"a link to a file outside",
       [](const std::filesystem::path& temp, const std::filesystem::path& root) {
         std::filesystem::create_symlink(root / "outside/secret", temp);
       }},
      {"a FIFO", [](const std::filesystem::path& temp,
                    const std::filesystem::path&) { ::mkfifo(temp.c_str(), 0666); }},
      {"a hard link of the list",
       [](const std::filesystem::path& temp, const std::filesystem::path& root) {
         std::filesystem::create_hard_link(root / "WORK/RAVLIN.BBS", temp);
       }},
      {"another user's file",
       [](const std::filesystem::path& temp, const std::filesystem::path&) {
         std::ofstream(temp) << "theirs\r\n";
         ::chmod(temp.c_str(), 0666);
         if (runningAsRoot()) {
           EXPECT_EQ(0, ::chown(temp.c_str(), 65534, 65534));
         }
       }},
  };
  for (const char* mode : {"U", "W"}) {
    for (const Plant& plant : plants) {
      SCOPED_TRACE(std::string(mode) + " with " + plant.what);
      board_.put("WORK/RAVLIN.BBS", oldList);
      ::chmod((work() / "RAVLIN.BBS").c_str(), 0644);
      plant.make(work() / "TEMP.BBS", board_.root());
      const pid_t run = board_.start({mode}, "\r\n");
      ASSERT_EQ(0, finishWithin(board_, run, 20000)) << "the run ended";
      const std::string list = board_.text("WORK/RAVLIN.BBS");
      if (std::string(mode) == "U") {
        EXPECT_EQ(crlf({"*.EXE"}) + oldList.substr(7), list) << "all 20000 names kept";
      } else {
        EXPECT_EQ(listOf(0, 3), list);
      }
      EXPECT_EQ("root's own\n", board_.text("outside/secret"));
      EXPECT_FALSE(board_.exists("WORK/TEMP.BBS"));
      struct stat status {};
      ASSERT_EQ(0, ::stat((work() / "RAVLIN.BBS").c_str(), &status));
      EXPECT_EQ(0644u, status.st_mode & 0777) << "the old list's, not the planted file's";
      EXPECT_EQ(::geteuid(), status.st_uid);
    }
  }
}

TEST_F(IntegrityTest, TheNewListKeepsTheOldOnesModeAndGroupUnderAStrictUmask) {
  // As root the group is one the run is not in; otherwise one of the run's own.
  const gid_t group = runningAsRoot() ? 65534 : ::getegid();
  board_.setUmask(077);
  for (const char* mode : {"U", "W"}) {
    SCOPED_TRACE(mode);
    board_.put("WORK/RAVLIN.BBS", listOf(0, 2));
    ::chmod((work() / "RAVLIN.BBS").c_str(), 0640);
    ASSERT_EQ(0, ::chown((work() / "RAVLIN.BBS").c_str(), static_cast<uid_t>(-1), group));
    ASSERT_EQ(0, board_.run({mode}, "\r\n").status);
    struct stat status {};
    ASSERT_EQ(0, ::stat((work() / "RAVLIN.BBS").c_str(), &status));
    EXPECT_EQ(0640u, status.st_mode & 0777);
    EXPECT_EQ(group, status.st_gid);
    EXPECT_EQ(threeEntriesAfter(mode), board_.text("WORK/RAVLIN.BBS"));
  }
  // A first list gets what making a file gives: 0666 less the umask.
  std::filesystem::remove(work() / "RAVLIN.BBS");
  ASSERT_EQ(0, board_.run({"W"}).status);
  struct stat first {};
  ASSERT_EQ(0, ::stat((work() / "RAVLIN.BBS").c_str(), &first));
  EXPECT_EQ(0600u, first.st_mode & 0777);
}

TEST_F(IntegrityTest, AFullBuildThatFailsAtLine1000LeavesTheOldList) {
  const std::string oldList = listOf(0, 2000);
  board_.put("WORK/RAVLIN.BBS", oldList);
  std::string allfiles = allfilesOf(0, 998);
  allfiles += std::string(40000, 'L') + "\r\n";  // line 1000: no value is that long
  allfiles += allfilesOf(998, 1000).substr(21);
  board_.put("FILES/ALL.TXT", allfiles);
  const auto result = board_.run({"W"});
  EXPECT_EQ(5, result.status);
  EXPECT_TRUE(endsWithReport(result.output, "Illegal function call"));
  EXPECT_EQ(oldList, board_.text("WORK/RAVLIN.BBS"));
  EXPECT_FALSE(board_.exists("WORK/TEMP.BBS"));
}

TEST_F(IntegrityTest, AnAllfilesListThatIsTheListItselfByAnotherPathIs55) {
  const std::string oldList = listOf(0, 30000);
  board_.put("WORK/RAVLIN.BBS", oldList);
  std::filesystem::remove_all(board_.root() / "FILES");
  std::filesystem::create_directory_symlink(work(), board_.root() / "FILES");
  board_.put("GAVO.DAT", crlf({"WORK", "FILES", "RAVLIN.BBS", " 1 ", "EXE"}));
  const auto result = board_.run({"W"});
  EXPECT_EQ(55, result.status);
  EXPECT_TRUE(endsWithReport(result.output, "File already open")) << result.output;
  EXPECT_EQ(oldList, board_.text("WORK/RAVLIN.BBS"));
  EXPECT_FALSE(board_.exists("WORK/TEMP.BBS"));
}

TEST_F(IntegrityTest, LinuxAndDosFilesOfOneBoardGiveTheSameListByteForByte) {
  auto linuxOf = [](std::string text) {
    std::string lf;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
      lf += text[i];
    }
    return lf;
  };
  const std::string allfiles = allfilesOf(0, 500) + crlf({"", "  continued", "1STREAD.ME"});
  const std::string oldList = listOf(250, 500);
  std::string lists[2][2];  // [Linux or DOS][W or U]
  for (int linux = 0; linux < 2; ++linux) {
    SCOPED_TRACE(linux ? "Linux line ends" : "DOS line ends");
    board_.put("GAVO.DAT", linux ? linuxOf(kGavo) : kGavo);
    board_.put("FILES/ALL.TXT", linux ? linuxOf(allfiles) : allfiles);
    ASSERT_EQ(0, board_.run({"W"}).status);
    lists[linux][0] = board_.text("WORK/RAVLIN.BBS");
    board_.put("WORK/RAVLIN.BBS", linux ? linuxOf(oldList) : oldList);
    ASSERT_EQ(0, board_.run({"U"}, linux ? "\n" : "\r\n").status);
    lists[linux][1] = board_.text("WORK/RAVLIN.BBS");
  }
  EXPECT_EQ(listOf(0, 500), lists[1][0]);
  EXPECT_EQ(lists[0][0], lists[1][0]);
  EXPECT_EQ(lists[0][1], lists[1][1]);
  EXPECT_EQ(crlf({"*.EXE"}) + listOf(0, 250).substr(7) + oldList.substr(7), lists[1][1]);
}

// Links of every form: up and over, down into a directory of the work directory (where
// the file's name in its directory is not the link's text), and from the root.
TEST_F(IntegrityTest, ALinkedListIsReplacedAtTheFileItNamesAndTheLinkStays) {
  struct Case {
    std::string link;
    std::string file;  // the file it names, in the board
  };
  const Case cases[] = {
      {"../lists/ravlin.bbs", "lists/ravlin.bbs"},
      {"LISTS/ravlin.bbs", "WORK/LISTS/ravlin.bbs"},
      {"LISTS/DEEP/../DEEP/ravlin.bbs", "WORK/LISTS/DEEP/ravlin.bbs"},
      {(board_.root() / "abs/ravlin.bbs").string(), "abs/ravlin.bbs"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(work() / "RAVLIN.BBS");
    std::filesystem::create_symlink(c.link, work() / "RAVLIN.BBS");
    const std::string directory = std::filesystem::path(c.file).parent_path().string();
    for (const char* mode : {"U", "W"}) {
      SCOPED_TRACE(std::string(mode) + " through a link to " + c.link);
      board_.put(c.file, listOf(0, 2));
      ASSERT_EQ(0, board_.run({mode}, "\r\n").status);
      EXPECT_TRUE(std::filesystem::is_symlink(work() / "RAVLIN.BBS"));
      EXPECT_EQ(threeEntriesAfter(mode), board_.text(c.file));
      EXPECT_FALSE(board_.exists(directory + "/TEMP.BBS"));
      EXPECT_FALSE(board_.exists("WORK/TEMP.BBS"));
    }
  }
}

}  // namespace
}  // namespace ravlin::testing_support

namespace ravlin::testing_support {
namespace {

// A list linked into a directory that does not exist: the new list's directory is
// missing, so both list modes end 76 "Path not found", and the link stays a link.
TEST_F(IntegrityTest, AListLinkedIntoAMissingDirectoryIsPathNotFoundAndTheLinkStays) {
  std::filesystem::create_symlink("../gone/ravlin.bbs", work() / "RAVLIN.BBS");
  for (const char* mode : {"W", "U"}) {
    SCOPED_TRACE(mode);
    const RunResult run = board_.run({mode}, "\r\n");
    EXPECT_EQ(76, run.status) << tail(run.output);
    EXPECT_TRUE(endsWithReport(run.output, "Path not found")) << tail(run.output);
    EXPECT_TRUE(std::filesystem::is_symlink(work() / "RAVLIN.BBS"));
    EXPECT_FALSE(board_.exists("gone"));
    EXPECT_FALSE(board_.exists("WORK/TEMP.BBS"));
  }
}

}  // namespace
}  // namespace ravlin::testing_support
