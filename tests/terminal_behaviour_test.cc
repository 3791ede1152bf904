// ravlin as a terminal program among others: keys typed at any moment are kept for the
// next line entry and never echoed, Enter is Enter however early it comes, the first
// output goes where the cursor stands, job control and SIGQUIT find the terminal as the
// shell left it, a background run never stops itself, output shows while the run goes on,
// a resized window loses nothing, and UTF-8 keys enter as code page 437 bytes.
//
// Where a shell's job control matters (Ctrl-Z, background runs), a small job-control shell
// runs in the pseudo-terminal's session and starts ravlin in a process group of its own, as
// bash does; a program alone in its session would have the terminal's stop signals thrown
// away by the kernel (its process group is orphaned).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/binary_run.h"
#include "tests/terminal_harness.h"

namespace ravlin::testing_support {
namespace {

constexpr int kColumns = 80;
constexpr int kLines = 25;

const std::string kOldList = crlf({"*.EXE", "OLD.ZIP"});
const std::string kFirstQuestion = " What is the work directory for Larkmoor? (C:\\LM\\WORK)? ";

// The terminal's modes are the ones it had before the run, now.
void expectModesAsFound(TerminalHarness& harness) {
  const termios now = harness.modes();
  EXPECT_EQ(harness.modesBeforeRun().c_lflag, now.c_lflag);
  EXPECT_EQ(harness.modesBeforeRun().c_iflag, now.c_iflag);
}

// The run has taken the terminal: raw, without echo.
bool holdsTheTerminal(TerminalHarness& harness) {
  return harness.waitUntil([&harness](const VirtualTerminal&) {
    return (harness.modes().c_lflag & (ECHO | ICANON)) == 0;
  });
}

// Past the key prompt's pause, in which keys are thrown away, one key ends the run.
int oneKeyAfterThePause(TerminalHarness& harness, std::string_view key) {
  usleep(400 * 1000);
  harness.type(key);
  return harness.waitForExit();
}

bool onScreen(const TerminalHarness& harness, std::string_view text) {
  for (const std::string& row : harness.rows()) {
    if (row.find(text) != std::string::npos) return true;
  }
  return false;
}

// A job-control shell of one job, run in the pseudo-terminal's session: it starts ravlin
// with `arguments` in `directory`, in a process group of its own, in the foreground or in
// the background. When the job stops, the shell takes the terminal, shows "[stopped]",
// waits for a line and lets the job go on in the foreground. Its own status is the job's.
// With `continueAfterMs`, the shell reads nothing at a stop: it lets the job go on after
// that many milliseconds, so that keys typed before the stop stay for the job. With
// `backgroundFirst` too, it first lets the job go on in the background (`bg`) and shows
// "$ typing" as a user at the shell would, then brings it back (`fg`).
int jobShell(const std::vector<std::string>& arguments, const std::string& directory,
             bool foreground, int continueAfterMs = 0, bool backgroundFirst = false) {
  ::signal(SIGTTOU, SIG_IGN);  // the shell sets the terminal's foreground group
  const pid_t job = ::fork();
  if (job == 0) {
    ::setpgid(0, 0);
    if (foreground) ::tcsetpgrp(STDIN_FILENO, ::getpgrp());
    ::signal(SIGTTOU, SIG_DFL);
    if (::chdir(directory.c_str()) != 0) ::_exit(127);
    std::vector<char*> argv{const_cast<char*>(RAVLIN_BINARY)};
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(RAVLIN_BINARY, argv.data());
    ::_exit(127);
  }
  ::setpgid(job, job);
  if (foreground) ::tcsetpgrp(STDIN_FILENO, job);
  for (;;) {
    int status = 0;
    if (::waitpid(job, &status, WUNTRACED) != job) return 126;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    ::tcsetpgrp(STDIN_FILENO, ::getpgrp());
    static const char kStopped[] = "[stopped]\r\n";
    if (::write(STDOUT_FILENO, kStopped, sizeof kStopped - 1) < 0) return 126;
    if (backgroundFirst) {
      ::kill(-job, SIGCONT);
      static const char kTyping[] = "$ typing";
      if (::write(STDOUT_FILENO, kTyping, sizeof kTyping - 1) < 0) return 126;
    }
    if (continueAfterMs > 0) {
      ::usleep(static_cast<useconds_t>(continueAfterMs) * 1000);
    } else {
      char line[64];
      if (::read(STDIN_FILENO, line, sizeof line) <= 0) return 126;
    }
    ::tcsetpgrp(STDIN_FILENO, job);
    ::kill(-job, SIGCONT);
  }
}

// The process id of the one child of `parent`, -1 when there is none.
pid_t onlyChildOf(pid_t parent) {
  const std::string name =
      "/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children";
  std::ifstream children(name);
  pid_t child = -1;
  children >> child;
  return child;
}

// The full build in the middle of reading its allfiles list from `pipe`: its first entry
// AAA.ZIP shown, the rest still to come.
void reachMidBuild(TerminalHarness& harness, AllfilesPipe& pipe) {
  ASSERT_TRUE(pipe.open(harness)) << harness.screenText();
  pipe.write(harness, allfilesOf({"AAA.ZIP"}));
  ASSERT_TRUE(harness.waitForText("Adding AAA.ZIP")) << harness.screenText();
}

// The environment of a run in the locale `lang`, found in `localeDirectory` when one is
// given (LOCPATH).
std::vector<std::string> inLocale(const std::string& lang, const std::string& localeDirectory) {
  std::vector<std::string> environment = {"TERM=xterm-256color", "LANG=" + lang,
                                          "PATH=/usr/local/bin:/usr/bin:/bin"};
  if (!localeDirectory.empty()) environment.push_back("LOCPATH=" + localeDirectory);
  return environment;
}

// An ISO-8859-1 locale, en_US.ISO-8859-1, made with localedef in `directory` (for
// LOCPATH); false when the host has no locale sources to make it from.
bool makeLatin1Locale(const std::filesystem::path& directory) {
  std::filesystem::create_directories(directory);
  const std::filesystem::path locale = directory / "en_US.ISO-8859-1";
  // The program reads the locale's files in its own byte order (a big-endian target under
  // an emulator: this machine's localedef writes them for it on request).
  const std::string order = std::endian::native == std::endian::big ? "--big-endian " : "";
  const std::string command =
      "localedef " + order + "-i en_US -f ISO-8859-1 '" + locale.string() + "' >/dev/null 2>&1";
  [[maybe_unused]] const int status = std::system(command.c_str());
  return std::filesystem::exists(locale / "LC_CTYPE");
}

class TerminalBehaviourTest : public testing::Test {
 protected:
  void SetUp() override {
    board_.put("GAVO.DAT", kGavo);
    board_.put("WORK/RAVLIN.BBS", kOldList);
  }
  Board board_;
};

TEST_F(TerminalBehaviourTest, KeysTypedBeforeTheStartReachTheUpdatesPause) {
  board_.put("FILES/ALL.TXT", allfilesOf({"OLD.ZIP", "NEW.ZIP"}));
  TerminalHarness harness(kColumns, kLines);
  harness.startProgram("sh", {"-c", "sleep 0.5; exec " RAVLIN_BINARY " U"}, board_.root());
  // Typed while the shell sleeps: the terminal is still the shell's, and makes Enter a LF.
  harness.type("go\r");
  EXPECT_EQ(0, harness.waitForExit()) << "the early Enter ended the pause\n"
                                      << harness.screenText();
  EXPECT_EQ("Adding the file NEW.ZIP To the RAVLIN.BBS file!", harness.row(1));
  EXPECT_EQ("go", harness.row(2)) << harness.screenText();
  EXPECT_EQ(crlf({"*.EXE", "NEW.ZIP", "OLD.ZIP"}), board_.text("WORK/RAVLIN.BBS"));
  expectTerminalGivenBack(harness);
}

TEST_F(TerminalBehaviourTest, KeysTypedBeforeARunWithoutAModeReachTheShell) {
  TerminalHarness harness(kColumns, kLines);
  harness.startProgram("sh", {"-c", "sleep 0.5; " RAVLIN_BINARY " X; read line; echo got:$line"},
                       board_.root());
  harness.type("hello\r");
  EXPECT_EQ(0, harness.waitForExit());
  EXPECT_TRUE(onScreen(harness, "got:hello")) << harness.screenText();
}

TEST_F(TerminalBehaviourTest, EnterTypedWhileTheUpdateReadsEndsItsPause) {
  AllfilesPipe pipe(board_.root() / "FILES/ALL.TXT");
  ASSERT_TRUE(pipe.made());
  TerminalHarness harness(kColumns, kLines);
  harness.start({"U"}, board_.root());
  ASSERT_TRUE(pipe.open(harness)) << harness.screenText();
  pipe.write(harness, allfilesOf({"NEW1.ZIP"}));
  harness.type("\r");
  pipe.write(harness, crlf({"NEW2.ZIP"}));
  pipe.close();
  EXPECT_EQ(0, harness.waitForExit()) << harness.screenText();
  EXPECT_EQ(crlf({"*.EXE", "NEW1.ZIP", "NEW2.ZIP", "OLD.ZIP"}), board_.text("WORK/RAVLIN.BBS"));
}

TEST_F(TerminalBehaviourTest, KeysTypedDuringAFullBuildOrBeforeTheKeyPromptDoNotShow) {
  {
    AllfilesPipe pipe(board_.root() / "FILES/ALL.TXT");
    ASSERT_TRUE(pipe.made());
    TerminalHarness harness(kColumns, kLines);
    harness.start({"W"}, board_.root());
    ASSERT_NO_FATAL_FAILURE(reachMidBuild(harness, pipe));
    harness.type("QQQQ");
    pipe.write(harness, crlf({"BBB.ZIP"}));
    pipe.close();
    EXPECT_EQ(0, harness.waitForExit());
    EXPECT_EQ("Adding AAA.ZIP", harness.row(1));
    EXPECT_EQ("Adding BBB.ZIP", harness.row(2));
    EXPECT_FALSE(onScreen(harness, "Q")) << harness.screenText();
    expectTerminalGivenBack(harness);
  }
  {
    board_.put("GAVO.DAT", crlf({"WORK", "FILES"}));  // ends early: error 62
    TerminalHarness harness(kColumns, kLines);
    harness.start({"W"}, board_.root());
    ASSERT_TRUE(holdsTheTerminal(harness));
    harness.type("ZZZZ");  // before and during the key prompt's pause
    ASSERT_TRUE(harness.waitForText("Hit any key to return to system")) << harness.screenText();
    harness.type("ZZZZ");
    EXPECT_EQ(62, oneKeyAfterThePause(harness, "k"));
    EXPECT_FALSE(onScreen(harness, "Z")) << harness.screenText();
    EXPECT_EQ("Hit any key to return to system", harness.row(harness.terminal().cursorLine() - 1))
        << "the key is not shown\n"
        << harness.screenText();
    expectTerminalGivenBack(harness);
  }
}

TEST_F(TerminalBehaviourTest, FirstOutputGoesWhereTheCursorStoodWithInputRedirected) {
  board_.put("FILES/ALL.TXT", allfilesOf({"ONE.ZIP", "TWO.ZIP"}));
  TerminalHarness harness(kColumns, kLines);
  board_.put("empty.txt", "");
  harness.show("$ clear\r\n$ ravlin w <empty.txt\r\n");
  harness.startProgram("sh", {"-c", "exec " RAVLIN_BINARY " W <empty.txt"}, board_.root());
  EXPECT_EQ(0, harness.waitForExit()) << harness.screenText();
  EXPECT_EQ("$ clear", harness.row(1));
  EXPECT_EQ("$ ravlin w <empty.txt", harness.row(2));
  EXPECT_EQ("Adding ONE.ZIP", harness.row(3));
  EXPECT_EQ("Adding TWO.ZIP", harness.row(4));
  EXPECT_EQ(5, harness.terminal().cursorLine());
  expectTerminalGivenBack(harness);
}

// Ctrl-Z at the key prompt and in the middle of a full build: the shell gets the terminal
// as it gave it, and the run goes on after it is continued.
TEST_F(TerminalBehaviourTest, CtrlZGivesTheTerminalBackAndTheRunGoesOn) {
  {
    board_.put("GAVO.DAT", crlf({"WORK", "FILES"}));  // ends early: error 62
    TerminalHarness harness(kColumns, kLines);
    harness.startFunction([&] { return jobShell({"W"}, board_.root(), true); });
    ASSERT_TRUE(harness.waitForText("Hit any key to return to system")) << harness.screenText();
    const bool cursorVisibleAtThePrompt = harness.terminal().cursorVisible();
    harness.type("\x1a");
    ASSERT_TRUE(harness.waitForText("[stopped]")) << harness.screenText();
    expectTerminalGivenBack(harness);
    harness.type("\r");
    ASSERT_TRUE(holdsTheTerminal(harness)) << "the run takes the terminal again";
    EXPECT_TRUE(harness.waitUntil(
        [&](const VirtualTerminal& t) { return t.cursorVisible() == cursorVisibleAtThePrompt; },
        1000))
        << "the cursor as it was at the prompt";
    EXPECT_TRUE(onScreen(harness, "Hit any key to return to system")) << harness.screenText();
    EXPECT_EQ(62, oneKeyAfterThePause(harness, "k")) << harness.screenText();
    expectTerminalGivenBack(harness);
  }
  {
    board_.put("GAVO.DAT", kGavo);
    AllfilesPipe pipe(board_.root() / "FILES/ALL.TXT");
    ASSERT_TRUE(pipe.made());
    TerminalHarness harness(kColumns, kLines);
    harness.startFunction([&] { return jobShell({"W"}, board_.root(), true); });
    ASSERT_NO_FATAL_FAILURE(reachMidBuild(harness, pipe));
    // Stopped twice: the handler of the stop is there again after the first.
    for (int stop = 1; stop <= 2; ++stop) {
      SCOPED_TRACE("stop " + std::to_string(stop));
      harness.type("\x1a");
      ASSERT_TRUE(harness.waitUntil([&harness](const VirtualTerminal&) {
        return (harness.modes().c_lflag & (ECHO | ICANON)) == (ECHO | ICANON);
      })) << "given back at the stop\n"
          << harness.screenText();
      expectTerminalGivenBack(harness);
      harness.type("\r");
      ASSERT_TRUE(holdsTheTerminal(harness)) << "the run takes the terminal again";
    }
    pipe.write(harness, crlf({"BBB.ZIP"}));
    pipe.close();
    EXPECT_EQ(0, harness.waitForExit()) << harness.screenText();
    EXPECT_TRUE(onScreen(harness, "Adding BBB.ZIP")) << harness.screenText();
    EXPECT_EQ(crlf({"*.EXE", "AAA.ZIP", "BBB.ZIP"}), board_.text("WORK/RAVLIN.BBS"));
    expectTerminalGivenBack(harness);
  }
}

// SIGQUIT from the keyboard (Ctrl-\) while output runs and at the key prompt, and sent
// during line entry, where Ctrl-\ is only a key: the terminal given back, then the
// signal's default end.
TEST_F(TerminalBehaviourTest, QuitGivesTheTerminalBackThenEnds) {
  {
    AllfilesPipe pipe(board_.root() / "FILES/ALL.TXT");
    ASSERT_TRUE(pipe.made());
    TerminalHarness harness(kColumns, kLines);
    harness.start({"W"}, board_.root());
    ASSERT_NO_FATAL_FAILURE(reachMidBuild(harness, pipe));
    harness.type("\x1c");
    EXPECT_EQ(128 + SIGQUIT, harness.waitForExit());
    EXPECT_EQ(kOldList, board_.text("WORK/RAVLIN.BBS"));
    expectTerminalGivenBack(harness);
  }
  {
    Board board;  // no GAVO.DAT
    TerminalHarness harness(kColumns, kLines);
    harness.start({"U"}, board.root());
    ASSERT_TRUE(harness.waitForText("Hit any key to return to system")) << harness.screenText();
    harness.type("\x1c");
    EXPECT_EQ(128 + SIGQUIT, harness.waitForExit());
    expectTerminalGivenBack(harness);
  }
  {
    TerminalHarness harness(kColumns, kLines);
    harness.start({"S"}, board_.root());
    ASSERT_TRUE(harness.waitForText(kFirstQuestion.substr(0, kFirstQuestion.size() - 1)));
    harness.type("C:\\");
    harness.sendSignal(SIGQUIT);
    EXPECT_EQ(128 + SIGQUIT, harness.waitForExit());
    EXPECT_EQ(kGavo, board_.text("GAVO.DAT"));
    expectTerminalGivenBack(harness);
  }
}

// Started with `&`: no question, no change of the terminal's modes, so the run never
// stops itself on the terminal; it ends by itself, and SIGTERM ends it at once.
TEST_F(TerminalBehaviourTest, BackgroundRunEndsByItselfAndOnTerm) {
  {
    board_.put("FILES/ALL.TXT", allfilesOf({"AAA.ZIP", "BBB.ZIP"}));
    TerminalHarness harness(kColumns, kLines);
    harness.startFunction([&] { return jobShell({"W"}, board_.root(), false); });
    EXPECT_EQ(0, harness.waitForExit()) << harness.screenText();
    EXPECT_FALSE(onScreen(harness, "[stopped]"));
    EXPECT_TRUE(onScreen(harness, "Adding BBB.ZIP")) << harness.screenText();
    EXPECT_EQ(crlf({"*.EXE", "AAA.ZIP", "BBB.ZIP"}), board_.text("WORK/RAVLIN.BBS"));
    expectTerminalGivenBack(harness);
  }
  {
    AllfilesPipe pipe(board_.root() / "FILES/ALL.TXT");
    ASSERT_TRUE(pipe.made());
    board_.put("WORK/RAVLIN.BBS", kOldList);
    TerminalHarness harness(kColumns, kLines);
    harness.startFunction([&] { return jobShell({"W"}, board_.root(), false); });
    ASSERT_NO_FATAL_FAILURE(reachMidBuild(harness, pipe));
    const pid_t job = onlyChildOf(harness.pid());
    ASSERT_GT(job, 0);
    ::kill(job, SIGTERM);
    EXPECT_EQ(128 + SIGTERM, harness.waitForExit());
    EXPECT_EQ(kOldList, board_.text("WORK/RAVLIN.BBS"));
    expectTerminalGivenBack(harness);
  }
}

// A slow allfiles list: each line processed is on the screen while the run still waits
// for the next, not held back until the end, and promptly: the output timer lets output
// wait a twentieth of a second; the bound leaves room for a busy machine.
TEST_F(TerminalBehaviourTest, OutputShowsWhileTheRunGoesOn) {
  AllfilesPipe pipe(board_.root() / "FILES/ALL.TXT");
  ASSERT_TRUE(pipe.made());
  TerminalHarness harness(kColumns, kLines);
  harness.start({"W"}, board_.root());
  ASSERT_TRUE(pipe.open(harness)) << harness.screenText();
  long long worstMs = 0;
  for (int i = 1; i <= 6; ++i) {
    const std::string name = "SLOW" + std::to_string(i) + ".ZIP";
    const auto written = std::chrono::steady_clock::now();
    pipe.write(harness, i == 1 ? allfilesOf({name}) : crlf({name}));
    EXPECT_TRUE(harness.waitForText("Adding " + name, 1000)) << harness.screenText();
    const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - written)
                             .count();
    worstMs = std::max(worstMs, ms);
    EXPECT_TRUE(harness.running());
  }
  std::printf("worst delay of a line on the screen: %lld ms\n", worstMs);
  EXPECT_LE(worstMs, 250) << "output at most about a twentieth of a second behind";
  pipe.close();
  EXPECT_EQ(0, harness.waitForExit());
}

// 80 columns to 60 in the middle of a long entry: the question and every typed
// character stay on the screen, wrapped at the new width, and the entry is all there.
TEST_F(TerminalBehaviourTest, ResizeDuringEntryLosesNothing) {
  TerminalHarness harness(kColumns, kLines);
  harness.start({"S"}, board_.root());
  ASSERT_TRUE(harness.waitForText("(C:\\LM\\WORK)?")) << harness.screenText();
  const std::string typed = "C:\\LARKMOOR\\WORK";  // reaches column 74
  harness.type(typed);
  harness.resizeWindow(60, kLines);
  harness.type("\\NEW");
  const std::string entry = typed + "\\NEW";
  const std::string shown = kFirstQuestion + entry;
  ASSERT_TRUE(harness.waitUntil([&](const VirtualTerminal& t) {
    for (int line = 1; line < t.lines(); ++line) {
      if (t.row(line) == shown.substr(0, 60) && t.row(line + 1) == shown.substr(60)) return true;
    }
    return false;
  })) << harness.screenText();
  harness.type("\rFILES\rALL.TXT\rno\r");
  EXPECT_EQ(0, harness.waitForExit()) << harness.screenText();
  EXPECT_EQ(crlf({entry, "FILES", "ALL.TXT", " 0 "}), board_.text("GAVO.DAT"));
}

// The question and its entry laid out anew at every width, so that nothing is cut: a
// window narrower than the question, a long entry in a tiny window, then the old size.
TEST_F(TerminalBehaviourTest, ResizesLayTheQuestionAndEntryOutAnew) {
  const std::string twoHundred = [] {
    std::string text;
    for (int i = 0; i < 200; ++i) text += static_cast<char>('A' + i % 26);
    return text;
  }();
  struct Case {
    const char* name;
    std::string typedBefore;
    std::vector<std::pair<int, int>> sizes;
    int questionLine;  // after the resizes
  };
  // The setup's two empty lines come before the question. A window of 5 lines keeps the
  // cursor's line and the three above it; what went above comes back at 25 lines.
  const Case cases[] = {
      {"narrower than the question", "", {{40, kLines}}, 3},
      {"narrower than the question, then wide again", "C:", {{40, kLines}, {kColumns, kLines}}, 3},
      {"200 characters, 20 x 5, then 80 x 25", twoHundred, {{20, 5}, {kColumns, kLines}}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalHarness harness(kColumns, kLines);
    harness.start({"S"}, board_.root());
    ASSERT_TRUE(harness.waitForText("(C:\\LM\\WORK)?")) << harness.screenText();
    harness.type(c.typedBefore);
    const std::string before = kFirstQuestion + c.typedBefore;
    ASSERT_TRUE(harness.waitUntil([&](const VirtualTerminal& t) {
      return t.cursorLine() == 3 + static_cast<int>(before.size()) / kColumns;
    })) << harness.screenText();
    for (const auto& [columns, lines] : c.sizes) {
      harness.resizeWindow(columns, lines);
      // Each size seen by the run: the cursor's line and the one above show the layout's
      // last two lines.
      const auto width = static_cast<std::size_t>(columns);
      const std::size_t lastStart = before.size() / width * width;
      const auto trim = [](std::string row) {
        while (row.ends_with(' ')) row.pop_back();
        return row;
      };
      ASSERT_TRUE(harness.waitUntil([&](const VirtualTerminal& t) {
        return t.cursorVisible() && t.row(t.cursorLine()) == trim(before.substr(lastStart)) &&
               (lastStart == 0 ||
                t.row(t.cursorLine() - 1) == trim(before.substr(lastStart - width, width))) &&
               t.cursorColumn() == static_cast<int>(before.size() % width) + 1;
      })) << columns
          << " x " << lines << "\n"
          << harness.screenText();
    }
    harness.type("Z");
    // The question and the entry from the question's line, wrapped at the width, the
    // cursor behind.
    const std::string shown = kFirstQuestion + c.typedBefore + "Z";
    const int columns = harness.terminal().columns();
    std::vector<std::string> expected(static_cast<std::size_t>(c.questionLine - 1));
    for (std::size_t at = 0; at < shown.size(); at += static_cast<std::size_t>(columns)) {
      std::string row = shown.substr(at, static_cast<std::size_t>(columns));
      while (row.ends_with(' ')) row.pop_back();
      expected.push_back(row);
    }
    expected.resize(static_cast<std::size_t>(harness.terminal().lines()));
    EXPECT_TRUE(harness.waitUntil([&](const VirtualTerminal& t) {
      return t.rows() == expected && t.cursorVisible() &&
             t.cursorColumn() == static_cast<int>(shown.size()) % columns + 1;
    })) << harness.screenText();
    harness.type("\rFILES\rALL.TXT\rno\r");
    EXPECT_EQ(0, harness.waitForExit()) << harness.screenText();
    EXPECT_EQ(crlf({c.typedBefore + "Z", "FILES", "ALL.TXT", " 0 "}), board_.text("GAVO.DAT"));
  }
}

// Takes what the program writes and sends the terminal's answers as they fall due, for
// `ms` milliseconds: an answer due before then is on the program's input behind it.
void answerFor(TerminalHarness& harness, int ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  harness.waitUntil(
      [until](const VirtualTerminal&) { return std::chrono::steady_clock::now() >= until; },
      ms + 1000);
}

// The terminal answers the cursor question after 400 ms, as over a slow link: the answer
// is never taken as keys, neither in the first entry nor by the shell after the run.
TEST_F(TerminalBehaviourTest, LateCursorAnswerIsNoKey) {
  {
    TerminalHarness harness(kColumns, kLines);
    harness.setAnswerDelay(400);
    // The cursor on line 2: the answer ESC [ 2 ; 1 R, read as keys, would be a key that
    // line entry does not know, and ring the bell.
    harness.show("$ ravlin s\r\n");
    harness.start({"S"}, board_.root());
    ASSERT_TRUE(harness.waitForText("(C:\\LM\\WORK)?")) << harness.screenText();
    answerFor(harness, 600);  // the answer comes before the keys
    harness.type("WORK\rFILES\rALL.TXT\rno\r");
    EXPECT_EQ(0, harness.waitForExit()) << harness.screenText();
    EXPECT_EQ(0, harness.terminal().bells());
    EXPECT_EQ(crlf({"WORK", "FILES", "ALL.TXT", " 0 "}), board_.text("GAVO.DAT"));
  }
  {
    board_.put("FILES/ALL.TXT", allfilesOf({"AAA.ZIP"}));
    TerminalHarness harness(kColumns, kLines);
    harness.setAnswerDelay(400);
    harness.startProgram("sh", {"-c", RAVLIN_BINARY " W; read line; echo \"got:[$line]\""},
                         board_.root());
    ASSERT_TRUE(harness.waitForText("Adding AAA.ZIP")) << harness.screenText();
    usleep(1500 * 1000);
    harness.type("ok\r");
    EXPECT_EQ(0, harness.waitForExit());
    EXPECT_TRUE(onScreen(harness, "got:[ok]")) << harness.screenText();
  }
}

// The locales a terminal may be in: UTF-8, the C locale's ASCII on a UTF-8 terminal,
// ISO-8859-1 on a Latin-1 terminal.
struct LocaleCase {
  const char* name;
  std::string lang;
  bool latin1;  // the locale and the terminal are ISO-8859-1
};
const LocaleCase kLocales[] = {
    {"UTF-8", "C.UTF-8", false},
    {"the C locale on a UTF-8 terminal", "C", false},
    {"ISO-8859-1", "en_US.ISO-8859-1", true},
};

// The environment of a run in `locale`, its ISO-8859-1 locale made in `scratch`; nothing,
// with the failure told, when localedef cannot make it.
std::optional<std::vector<std::string>> environmentIn(const LocaleCase& locale,
                                                      const std::filesystem::path& scratch) {
  if (!locale.latin1) return inLocale(locale.lang, "");
  const std::string directory = (scratch / "locale").string();
  if (!makeLatin1Locale(directory)) {
    ADD_FAILURE() << "localedef could not make an ISO-8859-1 locale (the locales package)";
    return std::nullopt;
  }
  return inLocale(locale.lang, directory);
}

// Bytes shown as their code page 437 glyphs in the locale's character set, '?' for a
// glyph the set lacks: the shade and block glyphs are in UTF-8 only, e with acute accent
// and u and U with diaeresis in ISO-8859-1 too, and the C locale shows ASCII only.
TEST_F(TerminalBehaviourTest, GlyphsShowInTheLocalesCharacterSet) {
  board_.put("FILES/ALL.TXT", allfilesOf({"D\xb0\xb1\xb2\xdb.ZIP", "A\x82\x81\x9a.ZIP"}));
  const std::vector<std::string> expected[] = {
      {"Adding D\u2591\u2592\u2593\u2588.ZIP", "Adding A\u00e9\u00fc\u00dc.ZIP"},
      {"Adding D????.ZIP", "Adding A???.ZIP"},
      {"Adding D????.ZIP", "Adding A\u00e9\u00fc\u00dc.ZIP"},
  };
  for (std::size_t i = 0; i < std::size(kLocales); ++i) {
    const LocaleCase& locale = kLocales[i];
    SCOPED_TRACE(locale.name);
    const std::optional<std::vector<std::string>> environment =
        environmentIn(locale, board_.root());
    if (!environment) continue;
    TerminalHarness harness(kColumns, kLines);
    if (locale.latin1) harness.useLatin1();
    harness.start({"W"}, board_.root(), *environment);
    EXPECT_EQ(0, harness.waitForExit()) << harness.screenText();
    EXPECT_EQ(harness.row(1), expected[i][0]) << harness.screenText();
    EXPECT_EQ(harness.row(2), expected[i][1]) << harness.screenText();
  }
}

// A typed character of the locale's character set enters as its code page 437 byte, one
// the code page lacks rings the bell; in the C locale every byte past ASCII does (an e
// with acute accent typed on a UTF-8 terminal: two bells). The screen shows what the entry
// holds, and a key typed after it lands behind it.
TEST_F(TerminalBehaviourTest, TypedCharactersOfTheLocalesCharacterSet) {
  struct KeyCase {
    std::string typed;
    std::string shown;  // as the terminal shows it, UTF-8
    int bells;
    std::string entered;
  };
  const KeyCase cases[] = {
      {"CAF\xc3\xa9\xe2\x82\xac", "CAF\u00e9", 1, "CAF\x82"},
      {"CAF\xc3\xa9", "CAF", 2, "CAF"},
      {"CAF\xe9\xa4", "CAF\u00e9", 1, "CAF\x82"},  // the currency sign is not in the code page
  };
  for (std::size_t i = 0; i < std::size(kLocales); ++i) {
    const LocaleCase& locale = kLocales[i];
    const KeyCase& c = cases[i];
    SCOPED_TRACE(locale.name);
    const std::optional<std::vector<std::string>> environment =
        environmentIn(locale, board_.root());
    if (!environment) continue;
    TerminalHarness harness(kColumns, kLines);
    if (locale.latin1) harness.useLatin1();
    harness.start({"S"}, board_.root(), *environment);
    ASSERT_TRUE(harness.waitForText("(C:\\LM\\WORK)?")) << harness.screenText();
    harness.type(c.typed);
    EXPECT_TRUE(harness.waitUntil([&](const VirtualTerminal& t) { return t.bells() == c.bells; }))
        << harness.terminal().bells() << " bells";
    harness.type("E");
    EXPECT_TRUE(harness.waitForText(kFirstQuestion + c.shown + "E")) << harness.screenText();
    EXPECT_EQ(static_cast<int>(kFirstQuestion.size() + c.entered.size()) + 2,
              harness.terminal().cursorColumn());
    harness.type("\rFILES\rALL.TXT\rno\r");
    EXPECT_EQ(0, harness.waitForExit()) << harness.screenText();
    EXPECT_EQ(c.bells, harness.terminal().bells());
    EXPECT_EQ(crlf({c.entered + "E", "FILES", "ALL.TXT", " 0 "}), board_.text("GAVO.DAT"));
  }
}

// In a UTF-8 locale a key's character enters as its code page 437 byte, shown as one
// glyph with the cursor behind it; a character the code page lacks is refused.
TEST_F(TerminalBehaviourTest, Utf8KeysEnterAsCodePageBytes) {
  TerminalHarness harness(kColumns, kLines);
  harness.start({"S"}, board_.root());
  ASSERT_TRUE(harness.waitForText("(C:\\LM\\WORK)?")) << harness.screenText();
  harness.type("C:\\CAF\xc3\xa9");  // é
  harness.type("\xe2\x82\xac");     // €, not in the code page
  ASSERT_TRUE(harness.waitForText(kFirstQuestion + "C:\\CAF\xc3\xa9")) << harness.screenText();
  EXPECT_TRUE(harness.waitUntil([](const VirtualTerminal& t) { return t.bells() == 1; }))
      << "the bell for the character the code page lacks";
  EXPECT_EQ(static_cast<int>(kFirstQuestion.size()) + 8, harness.terminal().cursorColumn());
  harness.type("\rFILES\rALL.TXT\rno\r");
  EXPECT_EQ(0, harness.waitForExit()) << harness.screenText();
  EXPECT_EQ(crlf({"C:\\CAF\x82", "FILES", "ALL.TXT", " 0 "}), board_.text("GAVO.DAT"));
}

// An Enter typed while the update reads its allfiles list, then Ctrl-Z and the job
// continued: the stop keeps the keys typed (NOFLSH), and the Enter ends the pause.
TEST_F(TerminalBehaviourTest, EnterTypedBeforeAStopStillEndsThePause) {
  AllfilesPipe pipe(board_.root() / "FILES/ALL.TXT");
  ASSERT_TRUE(pipe.made());
  TerminalHarness harness(kColumns, kLines);
  harness.startFunction([&] { return jobShell({"U"}, board_.root(), true, 300); });
  ASSERT_TRUE(pipe.open(harness)) << harness.screenText();
  pipe.write(harness, allfilesOf({"NEW1.ZIP"}));
  ASSERT_TRUE(holdsTheTerminal(harness));
  harness.type("\r\x1a");
  ASSERT_TRUE(harness.waitForText("[stopped]")) << harness.screenText();
  ASSERT_TRUE(holdsTheTerminal(harness)) << "continued";
  pipe.write(harness, crlf({"NEW2.ZIP"}));
  pipe.close();
  EXPECT_EQ(0, harness.waitForExit()) << harness.screenText();
  EXPECT_EQ(crlf({"*.EXE", "NEW1.ZIP", "NEW2.ZIP", "OLD.ZIP"}), board_.text("WORK/RAVLIN.BBS"));
  expectTerminalGivenBack(harness);
}

// Keys typed for the shell while it runs `sleep` before ravlin: a run that needs no key
// leaves them all, the update's pause takes its line and leaves what follows it. Keys
// are waiting at the first drawing, so nothing is asked: the output begins on a fresh
// line at the window's bottom (line 24), not where the cursor stood (line 3).
TEST_F(TerminalBehaviourTest, KeysTheRunDoesNotUseReachTheShell) {
  struct Case {
    const char* mode;
    const char* typed;  // during the sleep
    const char* shown;  // the run's first line
    int line;           // where it stands at the end
  };
  const Case cases[] = {
      {"W", "echo X\r", "Adding NEW.ZIP", kLines - 2},  // one line end scrolled it up
      {"U", "go\recho X\r", "Adding the file NEW.ZIP To the RAVLIN.BBS file!", 1},  // cleared
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.mode);
    board_.put("WORK/RAVLIN.BBS", kOldList);
    board_.put("FILES/ALL.TXT", allfilesOf({"NEW.ZIP"}));
    TerminalHarness harness(kColumns, kLines);
    harness.show("$ sleep 1; ravlin\r\n");
    harness.startProgram(
        "dash",
        {"-c", std::string("sleep 0.5; " RAVLIN_BINARY " ") + row.mode + "; read l; echo got:[$l]"},
        board_.root());
    harness.type(row.typed);
    EXPECT_EQ(0, harness.waitForExit()) << harness.screenText();
    EXPECT_TRUE(onScreen(harness, "got:[echo X]")) << harness.screenText();
    EXPECT_EQ(row.shown, harness.row(row.line)) << harness.screenText();
    EXPECT_EQ(crlf({"*.EXE", "NEW.ZIP", "OLD.ZIP"}).substr(0, 16),
              board_.text("WORK/RAVLIN.BBS").substr(0, 16));
    expectTerminalGivenBack(harness);
  }
}

// Standard output a pipe or a file, standard input the terminal: the terminal's modes are
// left alone for the whole run (a pager behind the pipe keeps them); the update's pause
// reads a line with the terminal's own echo and line editing, and Ctrl-C is the break.
TEST_F(TerminalBehaviourTest, TerminalAsInputOnlyKeepsItsOwnModes) {
  {
    AllfilesPipe pipe(board_.root() / "FILES/ALL.TXT");
    ASSERT_TRUE(pipe.made());
    TerminalHarness harness(kColumns, kLines);
    harness.startProgram("dash", {"-c", RAVLIN_BINARY " W | cat"}, board_.root());
    ASSERT_TRUE(pipe.open(harness)) << harness.screenText();
    pipe.write(harness, allfilesOf({"AAA.ZIP"}));
    usleep(200 * 1000);
    expectModesAsFound(harness);  // while the run goes on
    pipe.close();
    EXPECT_TRUE(harness.waitForText("Adding AAA.ZIP")) << harness.screenText();
    EXPECT_EQ(0, harness.waitForExit()) << harness.screenText();
    expectTerminalGivenBack(harness);
  }
  struct Case {
    const char* typed;
    int status;
    const char* list;
  };
  const Case cases[] = {
      {"gx\x7fo\r", 0, "NEW.ZIP"},  // the terminal's erase takes the x
      {"g\x03", 130, nullptr},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(row.typed)));
    board_.put("WORK/RAVLIN.BBS", kOldList);
    board_.put("FILES/ALL.TXT", allfilesOf({"NEW.ZIP"}));
    std::filesystem::remove(board_.root() / "out.txt");
    TerminalHarness harness(kColumns, kLines);
    harness.startProgram("dash", {"-c", "exec " RAVLIN_BINARY " U >out.txt"}, board_.root());
    ASSERT_TRUE(harness.waitUntil([&](const VirtualTerminal&) {
      return board_.exists("out.txt") &&
             board_.text("out.txt").find("RAVLIN.BBS file!") != std::string::npos;
    })) << "the pause";
    expectModesAsFound(harness);
    harness.type(row.typed);
    EXPECT_EQ(row.status, harness.waitForExit()) << harness.screenText();
    if (row.list != nullptr) {
      EXPECT_EQ("go", harness.row(1)) << "the terminal's own echo\n" << harness.screenText();
      EXPECT_EQ(crlf({"*.EXE", row.list, "OLD.ZIP"}), board_.text("WORK/RAVLIN.BBS"));
    } else {
      EXPECT_NE(std::string::npos, board_.text("out.txt").find("*Break*"));
      EXPECT_EQ(kOldList, board_.text("WORK/RAVLIN.BBS"));
    }
    expectTerminalGivenBack(harness);
  }
}

// A terminal that is standard input but not the controlling terminal (setsid): held all
// the same, so Enter is CR, the pause ends, and typed text shows once.
TEST_F(TerminalBehaviourTest, TerminalThatIsNotTheControllingOneIsHeld) {
  board_.put("FILES/ALL.TXT", allfilesOf({"NEW.ZIP"}));
  TerminalHarness harness(kColumns, kLines);
  harness.startProgram("setsid", {"-w", RAVLIN_BINARY, "U"}, board_.root());
  ASSERT_TRUE(harness.waitForText("RAVLIN.BBS file!")) << harness.screenText();
  ASSERT_TRUE(holdsTheTerminal(harness));
  harness.type("ok\r");
  EXPECT_EQ(0, harness.waitForExit()) << harness.screenText();
  EXPECT_EQ("ok", harness.row(2)) << harness.screenText();
  EXPECT_FALSE(onScreen(harness, "okok")) << harness.screenText();
  EXPECT_EQ(crlf({"*.EXE", "NEW.ZIP", "OLD.ZIP"}), board_.text("WORK/RAVLIN.BBS"));
  expectTerminalGivenBack(harness);
}

// A terminal that never answers the cursor question: the run waits for it once, briefly
// (well under the half second that a second wait would add), and keys typed during the
// run reach the shell after it.
TEST_F(TerminalBehaviourTest, SilentTerminalCostsOneShortWait) {
  {
    board_.put("FILES/ALL.TXT", allfilesOf({"AAA.ZIP"}));
    TerminalHarness harness(kColumns, kLines);
    harness.setAnswering(false);
    const auto started = std::chrono::steady_clock::now();
    harness.start({"W"}, board_.root());
    EXPECT_EQ(0, harness.waitForExit());
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);
    std::printf("full build on a silent terminal: %lld ms\n", static_cast<long long>(took.count()));
    EXPECT_LT(took.count(), 1000) << "the cursor question waits at most 0.2 s, once";
    expectTerminalGivenBack(harness);
  }
  if (RAVLIN_EMULATED && std::endian::native == std::endian::big) {
    // qemu-user hands TIOCSTI's byte to the kernel as an int read from the byte's
    // address, so a big-endian target gives back a NUL in place of each key.
    GTEST_SKIP() << "under qemu on a big-endian target the keys given back to the terminal "
                    "arrive as NULs; the native and the other emulated runs check it";
  }
  {
    AllfilesPipe pipe(board_.root() / "FILES/ALL.TXT");
    ASSERT_TRUE(pipe.made());
    TerminalHarness harness(kColumns, kLines);
    harness.setAnswering(false);
    harness.startProgram("dash", {"-c", RAVLIN_BINARY " W; read l; echo got:[$l]"}, board_.root());
    ASSERT_NO_FATAL_FAILURE(reachMidBuild(harness, pipe));
    harness.type("ok\r");
    pipe.close();
    EXPECT_EQ(0, harness.waitForExit());
    EXPECT_TRUE(onScreen(harness, "got:[ok]")) << harness.screenText();
  }
}

// The cursor question answered after the run gave up waiting, and keys typed around the
// answer in the middle of a full build: at the end the answer is taken in, and every key,
// those before it and those still waiting behind it, reaches the shell in order.
TEST_F(TerminalBehaviourTest, KeysAroundALateAnswerAllReachTheShell) {
  if (RAVLIN_EMULATED && std::endian::native == std::endian::big) {
    // As in SilentTerminalCostsOneShortWait: qemu-user gives TIOCSTI's byte as an int.
    GTEST_SKIP() << "under qemu on a big-endian target the keys given back to the terminal "
                    "arrive as NULs; the native and the other emulated runs check it";
  }
  constexpr int kAnswerDelayMs = 5000;
  AllfilesPipe pipe(board_.root() / "FILES/ALL.TXT");
  ASSERT_TRUE(pipe.made());
  TerminalHarness harness(kColumns, kLines);
  harness.setAnswerDelay(kAnswerDelayMs);
  const auto started = std::chrono::steady_clock::now();
  harness.startProgram("dash", {"-c", RAVLIN_BINARY " W; read l; echo got:[$l]"}, board_.root());
  ASSERT_NO_FATAL_FAILURE(reachMidBuild(harness, pipe));
  harness.type("e");
  // The question came after the start, so its answer is still to come.
  ASSERT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(kAnswerDelayMs))
      << "the run took longer than the answer's delay to reach its first line";
  answerFor(harness, kAnswerDelayMs + 500);
  harness.type("cho X\r");
  pipe.close();
  EXPECT_EQ(0, harness.waitForExit()) << harness.screenText();
  EXPECT_TRUE(onScreen(harness, "got:[echo X]")) << harness.screenText();
}

// TERM unset or dumb: the terminal is written as a file is. The update does not clear the
// screen, asks nothing, and its pause reads a line with the terminal's own echo.
TEST_F(TerminalBehaviourTest, DumbTerminalIsWrittenAsAFileIs) {
  for (const char* term : {"TERM=dumb", ""}) {
    SCOPED_TRACE(term);
    board_.put("WORK/RAVLIN.BBS", kOldList);
    board_.put("FILES/ALL.TXT", allfilesOf({"NEW.ZIP"}));
    std::vector<std::string> environment = {"LANG=C.UTF-8", "PATH=/usr/bin:/bin"};
    if (*term != '\0') environment.push_back(term);
    TerminalHarness harness(kColumns, kLines);
    harness.show("old screen contents\r\n");
    harness.start({"U"}, board_.root(), environment);
    ASSERT_TRUE(harness.waitForText("RAVLIN.BBS file!")) << harness.screenText();
    expectModesAsFound(harness);
    harness.type("go\r");
    EXPECT_EQ(0, harness.waitForExit()) << harness.screenText();
    EXPECT_EQ("old screen contents", harness.row(1)) << "not cleared\n" << harness.screenText();
    EXPECT_EQ("Adding the file NEW.ZIP To the RAVLIN.BBS file!", harness.row(2))
        << harness.screenText();
    EXPECT_EQ("go", harness.row(3)) << "the terminal's own echo\n" << harness.screenText();
    EXPECT_EQ("", harness.row(4)) << "the typed line shows once\n" << harness.screenText();
    EXPECT_EQ(crlf({"*.EXE", "NEW.ZIP", "OLD.ZIP"}), board_.text("WORK/RAVLIN.BBS"));
  }
}

// Ctrl-S holds the full build's output and Ctrl-Q lets it go on, as the terminal was set
// (a fresh terminal has IXON on).
TEST_F(TerminalBehaviourTest, CtrlSAndCtrlQActAsTheTerminalWasSet) {
  ASSERT_NE(0u, TerminalHarness::freshModes().c_iflag & IXON);
  AllfilesPipe pipe(board_.root() / "FILES/ALL.TXT");
  ASSERT_TRUE(pipe.made());
  TerminalHarness harness(kColumns, kLines);
  harness.start({"W"}, board_.root());
  ASSERT_NO_FATAL_FAILURE(reachMidBuild(harness, pipe));
  harness.type("\x13");
  pipe.write(harness, crlf({"BBB.ZIP"}));
  EXPECT_FALSE(harness.waitForText("Adding BBB.ZIP", 400)) << "held by Ctrl-S";
  harness.type("\x11");
  EXPECT_TRUE(harness.waitForText("Adding BBB.ZIP")) << harness.screenText();
  pipe.close();
  EXPECT_EQ(0, harness.waitForExit());
  expectTerminalGivenBack(harness);
}

// A job in the background draws nothing over the shell: started with `&` it hides no
// cursor and sets no scroll region; stopped with Ctrl-Z and put in the background (`bg`)
// it clears and redraws nothing, its lines coming as a plain run's; brought back (`fg`)
// it takes the terminal again and goes on.
TEST_F(TerminalBehaviourTest, JobInTheBackgroundDrawsNothingOverTheShell) {
  {
    AllfilesPipe pipe(board_.root() / "FILES/ALL.TXT");
    ASSERT_TRUE(pipe.made());
    TerminalHarness harness(kColumns, kLines);
    harness.startFunction([&] { return jobShell({"W"}, board_.root(), false); });
    ASSERT_NO_FATAL_FAILURE(reachMidBuild(harness, pipe));
    EXPECT_TRUE(harness.terminal().cursorVisible());
    expectTerminalGivenBack(harness);  // while it runs: no scroll region, modes as found
    pipe.write(harness, crlf({"BBB.ZIP"}));
    pipe.close();
    EXPECT_EQ(0, harness.waitForExit()) << harness.screenText();
    EXPECT_TRUE(onScreen(harness, "Adding BBB.ZIP")) << harness.screenText();
    expectTerminalGivenBack(harness);
  }
  {
    board_.put("WORK/RAVLIN.BBS", kOldList);
    AllfilesPipe pipe(board_.root() / "FILES/ALL.TXT");
    ASSERT_TRUE(pipe.made());
    TerminalHarness harness(kColumns, kLines);
    harness.startFunction([&] { return jobShell({"W"}, board_.root(), true, 800, true); });
    ASSERT_NO_FATAL_FAILURE(reachMidBuild(harness, pipe));
    harness.type("\x1a");
    ASSERT_TRUE(harness.waitForText("$ typing")) << harness.screenText();
    pipe.write(harness, crlf({"BBB.ZIP"}));
    ASSERT_TRUE(harness.waitForText("Adding BBB.ZIP")) << harness.screenText();
    EXPECT_TRUE(onScreen(harness, "Adding AAA.ZIP")) << "not cleared\n" << harness.screenText();
    EXPECT_TRUE(onScreen(harness, "$ typing")) << "not drawn over\n" << harness.screenText();
    EXPECT_TRUE(harness.terminal().cursorVisible());
    ASSERT_TRUE(holdsTheTerminal(harness)) << "brought back to the foreground";
    pipe.write(harness, crlf({"CCC.ZIP"}));
    ASSERT_TRUE(harness.waitForText("Adding CCC.ZIP")) << harness.screenText();
    EXPECT_TRUE(onScreen(harness, "$ typing")) << harness.screenText();
    pipe.close();
    EXPECT_EQ(0, harness.waitForExit()) << harness.screenText();
    EXPECT_EQ(crlf({"*.EXE", "AAA.ZIP", "BBB.ZIP", "CCC.ZIP"}), board_.text("WORK/RAVLIN.BBS"));
    expectTerminalGivenBack(harness);
  }
}

// Started in the background, the update needs a key at its pause: it stops there
// (SIGTTIN), and brought to the foreground it takes the terminal and shows its cursor for
// the line at once, before any key.
TEST_F(TerminalBehaviourTest, JobStoppedForAKeyTakesTheTerminalWhenBroughtBack) {
  board_.put("FILES/ALL.TXT", allfilesOf({"NEW.ZIP"}));
  TerminalHarness harness(kColumns, kLines);
  harness.startFunction([&] { return jobShell({"U"}, board_.root(), false, 300); });
  ASSERT_TRUE(harness.waitForText("[stopped]")) << "stopped for the key\n" << harness.screenText();
  ASSERT_TRUE(holdsTheTerminal(harness)) << harness.screenText();
  EXPECT_TRUE(harness.waitUntil([](const VirtualTerminal& t) {
    return t.cursorVisible() && t.cursorShape() == VirtualTerminal::CursorShape::kUnderline;
  })) << "the line's cursor, before any key\n"
      << harness.screenText();
  harness.type("ok\r");
  EXPECT_EQ(0, harness.waitForExit()) << harness.screenText();
  EXPECT_EQ(crlf({"*.EXE", "NEW.ZIP", "OLD.ZIP"}), board_.text("WORK/RAVLIN.BBS"));
  expectTerminalGivenBack(harness);
}

}  // namespace
}  // namespace ravlin::testing_support
