// Signals sent to the binary on a pseudo-terminal. SIGTERM, SIGHUP, SIGPIPE and SIGXFSZ
// end every mode promptly with status 128 plus the signal, the terminal given back and the
// cursor on a fresh line, and a list mode ended that way leaves the old list whole; a
// signal ignored at start stays ignored. SIGINT, which Ctrl-C gives while no line is typed,
// ends a list mode at once as a break does: "*Break*", the key prompt, status 130, and the
// old list whole; at the update's pause it is the break of the typed line.
//
// A signal meant for the middle of a run is sent while the program reads an allfiles list
// that is a named pipe the test fills, so it surely comes before the run's end.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "tests/binary_run.h"
#include "tests/terminal_harness.h"

namespace ravlin::testing_support {
namespace {

constexpr int kColumns = 80;
constexpr int kLines = 25;

const std::string kOldList = crlf({"*.EXE", "OLD.ZIP"});

// The allfiles list: the header line and `count` entries F00000.ZIP, F00001.ZIP, ... alone
// on their lines.
std::string allfilesOf(int count) { return ravlin::allfilesOf(0, count, ""); }

bool onScreenText(const TerminalHarness& harness, std::string_view text) {
  for (const std::string& row : harness.rows()) {
    if (row.find(text) != std::string::npos) return true;
  }
  return false;
}

// While a line is typed the signal keys are keys: the terminal gives no signal for them.
bool typingALine(TerminalHarness& harness) {
  return harness.waitUntil(
      [&harness](const VirtualTerminal&) { return (harness.modes().c_lflag & ISIG) == 0; });
}

class SignalsTest : public testing::Test {
 protected:
  void SetUp() override {
    board_.put("GAVO.DAT", kGavo);
    board_.put("WORK/RAVLIN.BBS", kOldList);
  }
  Board board_;
};

struct Moment {
  const char* title;
  const char* mode;
  bool reading;         // the allfiles list is a pipe, half written
  const char* waitFor;  // or a text on the screen, then the program waits for a key
};

const Moment kMoments[] = {
    {"setup, at its first question", "S", false, "What is the work directory"},
    {"full build, reading the allfiles list", "W", true, ""},
    {"update, reading the allfiles list", "U", true, ""},
    {"update, at its pause", "U", false, "Adding the file F00002.ZIP"},
};

TEST_F(SignalsTest, TermAndHupEndEveryModePromptlyAndGiveTheTerminalBack) {
  int trials = 0;
  for (const Moment& moment : kMoments) {
    for (const int signal : {SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(moment.title) + ", signal " + std::to_string(signal));
      board_.put("FILES/ALL.TXT", allfilesOf(3));
      board_.put("WORK/RAVLIN.BBS", kOldList);
      std::optional<AllfilesPipe> pipe;
      if (moment.reading) {
        pipe.emplace(board_.root() / "FILES/ALL.TXT");
        ASSERT_TRUE(pipe->made());
      }
      TerminalHarness harness(kColumns, kLines);
      harness.start({moment.mode}, board_.root());
      if (pipe) {
        ASSERT_TRUE(pipe->open(harness)) << harness.screenText();
        pipe->write(harness, allfilesOf(200));
      } else {
        ASSERT_TRUE(harness.waitForText(moment.waitFor)) << harness.screenText();
        ASSERT_TRUE(typingALine(harness));
      }
      harness.sendSignal(signal);
      EXPECT_EQ(128 + signal, harness.waitForExit());
      expectTerminalGivenBack(harness);
      if (std::string(moment.mode) == "U") {
        EXPECT_EQ(kOldList, board_.text("WORK/RAVLIN.BBS")) << "the old list is whole";
      }
      EXPECT_EQ(kGavo, board_.text("GAVO.DAT")) << "the setup saves nothing before its end";
      ++trials;
    }
  }
  std::printf("signal trials: %d\n", trials);
}

// What a list mode ended by a break shows and leaves: "*Break*" on the line where the
// cursor stood, the key prompt, status 130 after one key, the old list and no new one.
void expectBreak(TerminalHarness& harness, const Board& board) {
  ASSERT_TRUE(harness.waitForText("Hit any key to return to system")) << harness.screenText();
  EXPECT_TRUE(harness.waitForText("*Break*")) << harness.screenText();
  EXPECT_EQ(130, harness.typeUntilExit("x"));
  expectTerminalGivenBack(harness);
  EXPECT_EQ(kOldList, board.text("WORK/RAVLIN.BBS")) << "the old list is whole";
  EXPECT_FALSE(board.exists("WORK/TEMP.BBS"));
}

TEST_F(SignalsTest, InterruptWhileAListModeReadsEndsItAtOnceAsABreak) {
  for (const char* mode : {"W", "U"}) {
    SCOPED_TRACE(mode);
    board_.put("WORK/RAVLIN.BBS", kOldList);
    AllfilesPipe pipe(board_.root() / "FILES/ALL.TXT");
    ASSERT_TRUE(pipe.made());
    TerminalHarness harness(kColumns, kLines);
    harness.start({mode}, board_.root());
    ASSERT_TRUE(pipe.open(harness)) << harness.screenText();
    // Half the list: the program reads it and then waits for more, which never comes.
    const std::string allfiles = allfilesOf(20000);
    pipe.write(harness, allfiles.substr(0, allfiles.size() / 2));
    harness.sendSignal(SIGINT);
    expectBreak(harness, board_);
  }
}

TEST_F(SignalsTest, CtrlCTypedWhileTheAllfilesListIsAFifoNoOneWritesEndsTheRun) {
  AllfilesPipe pipe(board_.root() / "FILES/ALL.TXT");
  ASSERT_TRUE(pipe.made());
  TerminalHarness harness(kColumns, kLines);
  harness.start({"W"}, board_.root());
  // The program waits in the open of the list for a writer that never comes.
  ASSERT_TRUE(harness.waitUntil([&](const VirtualTerminal&) {
    std::ifstream wchan("/proc/" + std::to_string(harness.pid()) + "/wchan");
    std::string waitsIn;
    std::getline(wchan, waitsIn);
    return waitsIn == "wait_for_partner";
  })) << "the program never waited for the FIFO's writer";
  harness.type("\x03");  // the terminal turns it into SIGINT
  expectBreak(harness, board_);
}

TEST_F(SignalsTest, InterruptAtTheUpdatesPauseIsTheBreakOfTheTypedLine) {
  {
    board_.put("WORK/RAVLIN.BBS", kOldList);
    AllfilesPipe pipe(board_.root() / "FILES/ALL.TXT");
    ASSERT_TRUE(pipe.made());
    TerminalHarness harness(kColumns, kLines);
    harness.start({"U"}, board_.root());
    ASSERT_TRUE(pipe.open(harness)) << harness.screenText();
    pipe.write(harness, allfilesOf(3));
    pipe.close();
    ASSERT_TRUE(harness.waitForText("Adding the file F00002.ZIP")) << harness.screenText();
    ASSERT_TRUE(typingALine(harness));
    harness.sendSignal(SIGINT);
    // The interrupt is taken as a typed Ctrl-C by the pause's line editing.
    ASSERT_TRUE(harness.waitForText("Hit any key to return to system")) << harness.screenText();
    EXPECT_EQ("Adding the file F00002.ZIP To the RAVLIN.BBS file!", harness.row(3));
    EXPECT_EQ("*Break*", harness.row(4));
    EXPECT_EQ("Hit any key to return to system", harness.row(5));
    EXPECT_EQ(130, harness.typeUntilExit("x"));
    expectTerminalGivenBack(harness);
    EXPECT_EQ(kOldList, board_.text("WORK/RAVLIN.BBS"));
    EXPECT_FALSE(board_.exists("WORK/TEMP.BBS"));
  }
}

// A signal that ends a full build in its middle leaves the shell a fresh line: the last
// "Adding" line ended, the cursor at the start of the line below it. The build has its
// cursor past column 1 between "Adding " and the name, so the signal is sent there: the
// entry's name is held back until the signal has come.
struct EndingSignal {
  int number;
  const char* name;
};

const EndingSignal kEndingSignals[] = {
    {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"},   {SIGPIPE, "SIGPIPE"},
    {SIGXFSZ, "SIGXFSZ"}, {SIGQUIT, "SIGQUIT"},
};

TEST_F(SignalsTest, SignalsThatEndAFullBuildLeaveTheCursorOnAFreshLine) {
  for (const EndingSignal& ending : kEndingSignals) {
    SCOPED_TRACE(ending.name);
    board_.put("WORK/RAVLIN.BBS", kOldList);
    AllfilesPipe pipe(board_.root() / "FILES/ALL.TXT");
    ASSERT_TRUE(pipe.made());
    TerminalHarness harness(kColumns, kLines);
    harness.show("$ ravlin W\r\n");
    harness.start({"W"}, board_.root());
    ASSERT_TRUE(pipe.open(harness)) << harness.screenText();
    // An entry whose name comes later: the program shows "Adding " and waits for the rest.
    pipe.write(harness, allfilesOf(0) + "AAA.ZIP\r\nBBB");
    ASSERT_TRUE(harness.waitForText("Adding AAA.ZIP")) << harness.screenText();
    harness.sendSignal(ending.number);
    EXPECT_EQ(128 + ending.number, harness.waitForExit());
    const int line = harness.terminal().cursorLine();
    EXPECT_EQ(1, harness.terminal().cursorColumn()) << harness.screenText();
    EXPECT_EQ("", harness.row(line)) << harness.screenText();
    // Under an emulator (qemu-user) the emulator itself reports the core dump of SIGQUIT's
    // default action, on a line of its own behind the program's.
    const bool emulatorLine = RAVLIN_EMULATED && ending.number == SIGQUIT;
    EXPECT_EQ("Adding AAA.ZIP", harness.row(line - (emulatorLine ? 2 : 1))) << harness.screenText();
    EXPECT_EQ(kOldList, board_.text("WORK/RAVLIN.BBS")) << "the old list is whole";
    expectTerminalGivenBack(harness);
  }
}

// A run whose standard output is a pipe that its reader closes: SIGPIPE ends it (status
// 141) or, with SIGPIPE ignored as the shell started it, the write's EPIPE ends it the
// same way; either way the terminal is as found and the old list whole.
TEST_F(SignalsTest, ClosedOutputPipeEndsTheRunAsSigpipeDoes) {
  struct Case {
    const char* title;
    const char* trap;
  };
  for (const Case& row : {Case{"SIGPIPE", ""}, Case{"SIGPIPE ignored: EPIPE", "trap '' PIPE; "}}) {
    SCOPED_TRACE(row.title);
    board_.put("WORK/RAVLIN.BBS", kOldList);
    board_.put("FILES/ALL.TXT", allfilesOf(100000));
    TerminalHarness harness(kColumns, kLines);
    harness.startProgram(
        "dash",
        {"-c", std::string(row.trap) + "{ " RAVLIN_BINARY " W; echo status:$? >&2; } | head -3"},
        board_.root());
    EXPECT_EQ(0, harness.waitForExit(20000)) << harness.screenText();
    EXPECT_TRUE(harness.waitForText("status:141")) << harness.screenText();
    EXPECT_TRUE(harness.waitForText("Adding F00002.ZIP")) << harness.screenText();
    EXPECT_EQ(kOldList, board_.text("WORK/RAVLIN.BBS")) << "the old list is whole";
    expectTerminalGivenBack(harness);
  }
}

// A list larger than the file size limit: SIGXFSZ ends the run promptly (153) with the
// terminal given back and the old list whole, and the next run removes the TEMP.BBS it
// left; with SIGXFSZ ignored the write fails with EFBIG, error 61 "Disk full".
TEST_F(SignalsTest, FileSizeLimitEndsTheRunAndLeavesTheOldList) {
  board_.put("FILES/ALL.TXT", allfilesOf(5000));
  {
    board_.put("WORK/RAVLIN.BBS", kOldList);
    TerminalHarness harness(kColumns, kLines);
    harness.startProgram("dash", {"-c", "ulimit -f 8; exec " RAVLIN_BINARY " W"}, board_.root());
    EXPECT_EQ(128 + SIGXFSZ, harness.waitForExit(20000)) << harness.screenText();
    EXPECT_EQ(kOldList, board_.text("WORK/RAVLIN.BBS")) << "the old list is whole";
    expectTerminalGivenBack(harness);
  }
  {
    TerminalHarness harness(kColumns, kLines);
    harness.startProgram("dash", {"-c", "trap '' XFSZ; ulimit -f 8; exec " RAVLIN_BINARY " W"},
                         board_.root());
    ASSERT_TRUE(harness.waitForText("Hit any key to return to system", 20000))
        << harness.screenText();
    EXPECT_TRUE(harness.waitForText("Disk full in module")) << harness.screenText();
    EXPECT_EQ(61, harness.typeUntilExit("x"));
    EXPECT_EQ(kOldList, board_.text("WORK/RAVLIN.BBS")) << "the old list is whole";
    EXPECT_FALSE(board_.exists("WORK/TEMP.BBS")) << "a run that fails removes its own";
    expectTerminalGivenBack(harness);
  }
  const RunResult next = board_.run({"W"});
  EXPECT_EQ(0, next.status) << tail(next.output);
  EXPECT_FALSE(board_.exists("WORK/TEMP.BBS"));
  EXPECT_TRUE(board_.text("WORK/RAVLIN.BBS").ends_with("F04999.ZIP\r\n"));
}

// Started with SIGHUP ignored, as nohup starts it: the hangup changes nothing, and the run
// ends by itself with its new list.
TEST_F(SignalsTest, RunStartedWithHangupIgnoredSurvivesIt) {
  AllfilesPipe pipe(board_.root() / "FILES/ALL.TXT");
  ASSERT_TRUE(pipe.made());
  TerminalHarness harness(kColumns, kLines);
  harness.startProgram("dash", {"-c", "trap '' HUP; exec " RAVLIN_BINARY " W"}, board_.root());
  ASSERT_TRUE(pipe.open(harness)) << harness.screenText();
  pipe.write(harness, allfilesOf(3));
  ASSERT_TRUE(harness.waitForText("Adding F00002.ZIP")) << harness.screenText();
  harness.sendSignal(SIGHUP);
  pipe.write(harness, crlf({"LAST.ZIP"}));
  pipe.close();
  EXPECT_EQ(0, harness.waitForExit()) << harness.screenText();
  EXPECT_TRUE(onScreenText(harness, "Adding LAST.ZIP")) << harness.screenText();
  EXPECT_EQ(crlf({"*.EXE", "F00000.ZIP", "F00001.ZIP", "F00002.ZIP", "LAST.ZIP"}),
            board_.text("WORK/RAVLIN.BBS"));
  expectTerminalGivenBack(harness);
}

}  // namespace
}  // namespace ravlin::testing_support

namespace ravlin::testing_support {
namespace {

// Standard output a pipe whose reader reads nothing (a pager left at its prompt, a
// process that is busy): the run fills it and waits in a write. A signal that ends the run
// ends it all the same within a moment, and the old list is whole.
TEST_F(SignalsTest, EndingSignalsEndARunWhoseOutputNoOneReads) {
  struct Case {
    int signal;
    int status;
  };
  board_.put("FILES/ALL.TXT", allfilesOf(100000));
  for (const Case& row : {Case{SIGTERM, 143}, Case{SIGHUP, 129}, Case{SIGINT, 130}}) {
    SCOPED_TRACE(strsignal(row.signal));
    board_.put("WORK/RAVLIN.BBS", kOldList);
    board_.put("no-input", "");
    int output[2];
    ASSERT_EQ(0, ::pipe(output));
    const pid_t run = ::fork();
    ASSERT_GE(run, 0);
    if (run == 0) {
      ::signal(SIGINT, SIG_DFL);
      const int in = ::open((board_.root() / "no-input").c_str(), O_RDONLY);
      ::dup2(in, 0);
      ::dup2(output[1], 1);
      ::close(output[0]);
      if (::chdir(board_.root().c_str()) != 0) ::_exit(120);
      ::execl(RAVLIN_BINARY, RAVLIN_BINARY, "W", static_cast<char*>(nullptr));
      ::_exit(121);
    }
    ::close(output[1]);
    // The pipe takes 64 KiB; 100 000 entries are about 2 MiB of screen lines.
    ::usleep(500 * 1000);
    ASSERT_EQ(0, ::kill(run, row.signal));
    int status = 0;
    pid_t ended = 0;
    for (int waited = 0; waited < 300 && ended == 0; ++waited) {
      ended = ::waitpid(run, &status, WNOHANG);
      if (ended == 0) ::usleep(10 * 1000);
    }
    if (ended == 0) {
      ::kill(run, SIGKILL);
      ::waitpid(run, &status, 0);
    }
    ::close(output[0]);
    ASSERT_EQ(run, ended) << "the run still waited in its write 3 s after the signal";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(row.status, WEXITSTATUS(status));
    EXPECT_EQ(kOldList, board_.text("WORK/RAVLIN.BBS")) << "the old list is whole";
  }
}

}  // namespace
}  // namespace ravlin::testing_support
