#ifndef RAVLIN_TESTS_TERMINAL_HARNESS_H_
#define RAVLIN_TESTS_TERMINAL_HARNESS_H_

// Runs a program on a pseudo-terminal of a given size, for end-to-end tests of what the
// sysop sees. Everything the program writes goes into a virtual terminal (libvterm, xterm
// like, UTF-8), which also answers the program's questions (the cursor position) through
// the terminal. The test types keys, waits for texts to appear, and reads the screen's
// rows, the cursor and its visibility, the terminal's modes and the exit status.
//
// The program is the built ravlin binary, any other binary, or a function run in the
// child process (to drive the console and display units on a real terminal).

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "testing/dialogue.h"
#include "testing/virtual_terminal.h"

namespace ravlin::testing_support {

class TerminalHarness {
 public:
  static constexpr int kDefaultWaitMs = 5000;

  /// TERM=xterm-256color, LANG=C.UTF-8 and a PATH.
  static std::vector<std::string> defaultEnvironment();

  explicit TerminalHarness(int columns = 80, int lines = 25);
  /// Kills the program if it is still running.
  ~TerminalHarness();
  TerminalHarness(const TerminalHarness&) = delete;
  TerminalHarness& operator=(const TerminalHarness&) = delete;

  /// Bytes shown on the terminal as if written by someone else: the screen before the
  /// program starts (earlier lines, the cursor's place), or probes afterwards.
  void show(std::string_view bytes);
  /// Whether the terminal answers the program's questions (on at first), and how long it
  /// takes to (a slow link).
  void setAnswering(bool on) { answering_ = on; }
  void setAnswerDelay(int milliseconds) { answerDelayMs_ = milliseconds; }
  /// The line modes of a new pseudo-terminal, as a shell finds them.
  static termios freshModes();
  /// The terminal shows the bytes written to it as ISO-8859-1, as a terminal set to
  /// Latin-1 does (UTF-8 at first); keys are typed as the bytes given.
  void useLatin1() { terminal_.setLatin1(true); }

  /// Runs ravlin with `arguments` in `directory`.
  void start(const std::vector<std::string>& arguments, const std::string& directory,
             const std::vector<std::string>& environment = defaultEnvironment());
  /// Runs `program` (a path, or a name looked up on the PATH of `environment`) with
  /// `arguments`.
  void startProgram(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& directory,
                    const std::vector<std::string>& environment = defaultEnvironment());
  /// Runs `body` in the child process on the terminal, with `environment`; its result is
  /// the exit status.
  void startFunction(const std::function<int()>& body,
                     const std::vector<std::string>& environment = defaultEnvironment());
  /// The same, with the POSIX console of the child and the display and keyboard made on
  /// it as the program makes them, the terminal held as a mode's run holds it.
  void startDialogue(const std::function<int(Dialogue&)>& body,
                     const std::vector<std::string>& environment = defaultEnvironment());

  /// Types keys (bytes as the terminal sends them) and takes what the program writes
  /// for a moment.
  void type(std::string_view keys);
  /// Types `keys` again and again until the program ends, as a user at a key prompt who
  /// keeps pressing a key until it answers, while the program holds the terminal (no
  /// echo); gives the exit status as waitForExit does.
  int typeUntilExit(std::string_view keys, int timeoutMs = kDefaultWaitMs);
  /// Waits until `text` stands somewhere on the screen; false when the time runs out.
  bool waitForText(std::string_view text, int timeoutMs = kDefaultWaitMs);
  /// Waits until `condition` holds for the terminal.
  bool waitUntil(const std::function<bool(const VirtualTerminal&)>& condition,
                 int timeoutMs = kDefaultWaitMs);
  /// Sends a signal to the program.
  void sendSignal(int number);
  /// Waits until the program has stopped (SIGTSTP, SIGSTOP); false when it did not.
  bool waitForStop(int timeoutMs = kDefaultWaitMs);
  /// Gives the pseudo-terminal and the emulator a new window size, as a terminal window
  /// dragged by its corner does (the program gets SIGWINCH).
  void resizeWindow(int columns, int lines);
  /// Waits for the program's end and takes all it wrote: the exit status, 128 + the
  /// signal's number when a signal ended it, -1 when it did not end in time (it is then
  /// killed).
  int waitForExit(int timeoutMs = kDefaultWaitMs);
  bool running() const { return pid_ > 0; }
  /// The program's process id while it runs.
  pid_t pid() const { return pid_; }

  const VirtualTerminal& terminal() const { return terminal_; }
  std::string row(int line) const { return terminal_.row(line); }
  std::vector<std::string> rows() const { return terminal_.rows(); }
  /// The screen as text, for failure messages.
  std::string screenText() const { return terminal_.text(); }
  /// The terminal's line modes (echo, canonical input, ...) as they stand now.
  termios modes() const;
  /// The modes as the program found them, taken before it started.
  const termios& modesBeforeRun() const { return modesBeforeRun_; }
  int lines() const { return lines_; }

 private:
  void launch(const std::function<void()>& inChild, const std::vector<std::string>& environment);
  /// Takes what the program wrote, waiting up to `waitMs` for the first bytes.
  void pump(int waitMs);
  void sendDueAnswers();

  struct Answer {
    std::chrono::steady_clock::time_point due;
    std::string bytes;
  };

  VirtualTerminal terminal_;
  int columns_;
  int lines_;
  bool answering_ = true;
  int answerDelayMs_ = 0;
  std::vector<Answer> answers_;  // answers the terminal has still to send
  int master_ = -1;
  int slave_ = -1;  // held open so the terminal and its modes outlive the program
  termios modesBeforeRun_{};
  pid_t pid_ = -1;
  int status_ = -1;
};

/// The terminal is as a shell expects it back after the run: every mode (input, output,
/// control and local flags, the control characters, the speeds) as the program found it,
/// the cursor visible and no scroll region left.
void expectTerminalGivenBack(TerminalHarness& harness);

/// A file that is a named pipe the test fills while the program reads it (an allfiles
/// list, say): the program is then surely in the middle of its mode, waiting for more.
class AllfilesPipe {
 public:
  explicit AllfilesPipe(const std::filesystem::path& path);
  /// Removes the pipe, so that a later write of the name does not block.
  ~AllfilesPipe();
  AllfilesPipe(const AllfilesPipe&) = delete;
  AllfilesPipe& operator=(const AllfilesPipe&) = delete;

  bool made() const { return ok_; }
  /// Waits (answering the terminal meanwhile) until the program has opened the pipe.
  bool open(TerminalHarness& harness);
  /// Writes all of `bytes`, answering the terminal while the pipe is full, since the
  /// program may wait for the terminal before it reads on.
  void write(TerminalHarness& harness, const std::string& bytes, int timeoutMs = 120000);
  void close();

 private:
  std::filesystem::path path_;
  bool ok_ = false;
  int fd_ = -1;
};

}  // namespace ravlin::testing_support

#endif  // RAVLIN_TESTS_TERMINAL_HARNESS_H_
