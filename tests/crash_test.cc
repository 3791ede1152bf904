// A list mode killed at random moments never leaves the work directory without a whole
// list: RAVLIN.BBS is byte for byte either the old list or the complete new one.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "tests/binary_run.h"

namespace ravlin {
namespace {

using testing_support::Board;

// Returns right after the fork, without the pipe that Board::start uses, so a kill may land even
// before the exec. The input file is opened afresh and can serve every trial. The caller must wait
// for the child.
pid_t startRun(const char* mode, const std::filesystem::path& directory,
               const std::filesystem::path& input) {
  const pid_t child = fork();
  if (child == 0) {
    const int in = open(input.c_str(), O_RDONLY);
    // The screen lines go to a file of the run's own, beside its input.
    const int out = open((input.string() + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    if (chdir(directory.c_str()) != 0) _exit(120);
    // The cast matters because execl is variadic: its end mark must be passed as a pointer.
    execl(RAVLIN_BINARY, RAVLIN_BINARY, mode, static_cast<char*>(nullptr));
    _exit(121);
  }
  return child;
}

TEST(CrashTest, KilledUpdateLeavesTheOldListOrTheWholeNewOne) {
  Board board;
  board.put("GAVO.DAT", crlf({"WORK", "FILES", "ALL.TXT", " 2 ", "EXE", "COM"}));
  std::string allfiles = crlf({"Larkmoor all files"});
  std::string oldList = crlf({"*.EXE"});
  for (int i = 0; i < 150000; ++i) {
    const std::string name = "F" + std::to_string(i) + ".ZIP";
    // Pads the name to 14 columns: "F7.ZIP" gets 8 blanks, and the longest, "F149999.ZIP", gets 3,
    // so the subtraction cannot wrap.
    allfiles += crlf({name + std::string(14 - name.size(), ' ') + "12345  01-01-26  a file"});
    // Leaves out names 0, 3, 6 and so on, 50000 of the 150000, so the old list lacks a third of
    // them.
    if (i % 3 != 0) oldList += crlf({name});
  }
  board.put("FILES/ALL.TXT", allfiles);
  board.put("WORK/RAVLIN.BBS", oldList);
  // The same bytes the reference run below gets as its input, for the runs started by startRun.
  board.put("pause", "\r\n");

  // The complete new list, and how long an update takes here.
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(0, board.run({"U"}, "\r\n").status);
  const auto duration = std::chrono::steady_clock::now() - started;
  const std::string newList = board.text("WORK/RAVLIN.BBS");
  // Were the lists equal, the trials could not tell an old list from a new one.
  ASSERT_NE(oldList, newList);

  // The seed is fixed, but the delays still vary between test runs, as their range follows the
  // measured duration.
  std::mt19937 random(20261223);
  const auto longest = std::chrono::duration_cast<std::chrono::microseconds>(duration).count();
  // Reaches a fifth past the measured time: a run of 500 ms gives delays up to 600 ms, so some
  // kills can come after the end.
  std::uniform_int_distribution<decltype(longest)> moment(0, longest + longest / 5);
  int sawOld = 0, sawNew = 0;
  for (int trial = 0; trial < 50; ++trial) {
    SCOPED_TRACE(trial);
    board.put("WORK/RAVLIN.BBS", oldList);
    // A killed trial may leave this file behind; removing one that is not there is no error.
    std::filesystem::remove(board.root() / "WORK/TEMP.BBS");
    const pid_t child = startRun("U", board.root(), board.root() / "pause");
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    // If the run has already ended, its pid stays reserved until the wait, so the signal cannot
    // hit another process.
    kill(child, SIGKILL);
    // The list is read only once the process is gone and can no longer change it.
    waitpid(child, nullptr, 0);
    const std::string list = board.text("WORK/RAVLIN.BBS");
    // Compared outside the EXPECT, so a failure prints a size and not lists of megabytes.
    const bool whole = list == oldList || list == newList;
    EXPECT_TRUE(whole) << "a list of " << list.size() << " bytes";
    sawOld += list == oldList;
    sawNew += list == newList;
  }
  // The counts are printed and not checked, since they depend on timing.
  std::printf("kills: %d left the old list, %d the new one\n", sawOld, sawNew);
}

TEST(CrashTest, FullBuildKilledOrTerminatedLeavesTheOldListOrTheWholeNewOne) {
  Board board;
  board.put("GAVO.DAT", kGavo);
  std::string allfiles = crlf({"Larkmoor all files"});
  for (int i = 0; i < 300000; ++i) {
    const std::string name = "N" + std::to_string(i) + ".ZIP";
    allfiles += crlf({name + std::string(14 - name.size(), ' ') + "12345  01-01-26  a file"});
  }
  board.put("FILES/ALL.TXT", allfiles);
  const std::string oldList = crlf({"*.EXE", "OLD.ZIP"});
  board.put("WORK/RAVLIN.BBS", oldList);
  // Empty, like the default input of the reference run.
  board.put("nothing", "");

  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(0, board.run({"W"}).status);
  const auto duration = std::chrono::steady_clock::now() - started;
  const std::string newList = board.text("WORK/RAVLIN.BBS");
  ASSERT_NE(oldList, newList);

  std::mt19937 random(20261224);
  const auto longest = std::chrono::duration_cast<std::chrono::microseconds>(duration).count();
  std::uniform_int_distribution<decltype(longest)> moment(0, longest + longest / 5);
  // SIGKILL cannot be caught, while SIGTERM lets a program run a handler first; the list must be
  // whole after either.
  for (const int signal : {SIGKILL, SIGTERM}) {
    int sawOld = 0, sawNew = 0;
    for (int trial = 0; trial < 30; ++trial) {
      SCOPED_TRACE("signal " + std::to_string(signal) + ", trial " + std::to_string(trial));
      // Only the list is put back, so a trial starts among whatever else the run before it left in
      // WORK.
      board.put("WORK/RAVLIN.BBS", oldList);
      const pid_t child = startRun("W", board.root(), board.root() / "nothing");
      std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
      kill(child, signal);
      waitpid(child, nullptr, 0);
      const std::string list = board.text("WORK/RAVLIN.BBS");
      EXPECT_TRUE(list == oldList || list == newList) << "a list of " << list.size() << " bytes";
      sawOld += list == oldList;
      sawNew += list == newList;
    }
    std::printf("signal %d: %d left the old list, %d the new one\n", signal, sawOld, sawNew);
  }
}

}  // namespace
}  // namespace ravlin
