/*
 * Runs a program or a function in a child process on a pseudo-terminal and feeds what it writes to
 * an emulated terminal, whose screen the tests read. No thread does this: output is read, and the
 * emulator's answers go back, only while a typing, waiting or resizing method runs pump(). The
 * start methods all end in launch(), which works once per harness. pid_ is positive until the
 * child is reaped; the method that reaps it sets pid_ to -1 and keeps the result in status_ for
 * waitForExit(). A named pipe helper feeds the program through the same waiting loop.
 */
#include "tests/terminal_harness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "platform/posix_console.h"

namespace ravlin::testing_support {
namespace {

using Clock = std::chrono::steady_clock;

// How long typed keys are given to take effect before type() returns.
constexpr int kTypeSettleMs = 50;
// The step of every wait: the longest the harness sleeps without looking at the screen.
constexpr int kPollStepMs = 20;

// The master is non-blocking, so a write may be short or refused with EAGAIN; the loop then waits
// up to 20 ms for room and goes on with the remaining bytes. Any other error drops the rest
// silently.
void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd ready{fd, POLLOUT, 0};
        ::poll(&ready, 1, kPollStepMs);
        continue;
      }
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Never negative, as poll() would take a negative wait for an endless one. Less than a whole
// millisecond rounds down to 0, which the callers treat as time run out.
int msLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<long long>(left.count(), 0));
}

// Follows the shell's convention: exit code 3 gives 3, death by SIGKILL gives 128 + 9 = 137. A
// status that is neither gives -1.
int decodeStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

std::vector<std::string> TerminalHarness::defaultEnvironment() {
  return {"TERM=xterm-256color", "LANG=C.UTF-8", "PATH=/usr/local/bin:/usr/bin:/bin"};
}

TerminalHarness::TerminalHarness(int columns, int lines)
    : terminal_(columns, lines), columns_(columns), lines_(lines) {}

TerminalHarness::~TerminalHarness() {
  // The test matters: after a reaping pid_ is -1, and kill() with -1 would signal every process
  // this user may reach. The waitpid() after the kill leaves no zombie behind.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
}

// Bypasses the pseudo-terminal, so it works before a launch and after the program has ended, and
// the program never receives these bytes.
void TerminalHarness::show(std::string_view bytes) {
  terminal_.feed(bytes);
  terminal_.takeAnswers();  // the probes' own questions are not the program's business
}

void TerminalHarness::start(const std::vector<std::string>& arguments, const std::string& directory,
                            const std::vector<std::string>& environment) {
  startProgram(RAVLIN_BINARY, arguments, directory, environment);
}

void TerminalHarness::startProgram(const std::string& program,
                                   const std::vector<std::string>& arguments,
                                   const std::string& directory,
                                   const std::vector<std::string>& environment) {
  launch(
      [&] {
        // This runs in the child. A directory that cannot be entered and a program that cannot be
        // executed both give 127, so a test sees them as an exit status.
        if (::chdir(directory.c_str()) != 0) ::_exit(127);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& argument : arguments) {
          argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        ::execvp(program.c_str(), argv.data());
        ::_exit(127);
      },
      environment);
}

void TerminalHarness::startFunction(const std::function<int()>& body,
                                    const std::vector<std::string>& environment) {
  launch(
      [&] {
        // Stays the status if the body throws. The exception must not leave the child, which is a
        // copy of the whole test runner, and _exit() keeps that copy from running the runner's
        // exit handlers or flushing its buffers a second time.
        int status = 126;
        try {
          status = body();
        } catch (...) {
        }
        ::_exit(status);
      },
      environment);
}

void TerminalHarness::startDialogue(const std::function<int(Dialogue&)>& body,
                                    const std::vector<std::string>& environment) {
  startFunction(
      [&body] {
        // Made in the child, when its standard streams and environment are already those of the
        // test. Console and dialogue are locals of this function, so their destructors run before
        // startFunction() calls _exit(), which would skip them.
        const std::unique_ptr<Console> console = makePosixConsole();
        Dialogue dialogue(*console);
        dialogue.keyboard.holdTerminal();  // as a mode's run does
        return body(dialogue);
      },
      environment);
}

void TerminalHarness::launch(const std::function<void()>& inChild,
                             const std::vector<std::string>& environment) {
  // The master stays open after the program has ended, so a second launch is refused then too.
  if (pid_ > 0 || master_ >= 0) throw std::logic_error("one program per harness");
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns_);
  size.ws_row = static_cast<unsigned short>(lines_);
  // The terminal is made and its modes taken before the program starts, so that they are
  // surely the ones the program found.
  if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
  }
  ::tcgetattr(slave_, &modesBeforeRun_);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    ::close(master_);
    // The terminal becomes the child's controlling terminal and its standard streams.
    if (::login_tty(::dup(slave_)) != 0) ::_exit(127);
    ::close(slave_);
    // The program finds the signals as a shell leaves them for a foreground job.
    for (int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGTSTP}) {
      ::signal(number, SIG_DFL);
    }
    // A SIGQUIT leaves no core file behind.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    // A signal mask survives both fork and exec, so a signal blocked in the test runner would
    // otherwise stay blocked in the program.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // The environment is the test's, but for where an emulated target finds its character
    // set conversions (qemu-user's GCONV_PATH), which only the emulator knows.
    const char* conversions = std::getenv("GCONV_PATH");
    // Copied before clearenv(), after which the pointer from getenv() can no longer be relied on.
    const std::string kept = conversions != nullptr ? std::string("GCONV_PATH=") + conversions : "";
    ::clearenv();
    if (!kept.empty()) ::putenv(::strdup(kept.c_str()));
    // putenv() keeps the pointer it is given instead of copying the text, so each entry gets its
    // own copy, which is deliberately not freed.
    for (const std::string& entry : environment) ::putenv(::strdup(entry.c_str()));
    inChild();
    ::_exit(127);
  }
  pid_ = pid;
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
}

// Waits up to waitMs for the first output, then takes whatever else is ready without waiting
// again. Due answers are sent on entry as well, so a delayed one goes out even if the program
// stays silent while waiting for it.
void TerminalHarness::pump(int waitMs) {
  if (master_ < 0) return;
  sendDueAnswers();
  char buffer[64 * 1024];
  int wait = waitMs;
  for (;;) {
    pollfd ready{master_, POLLIN, 0};
    if (::poll(&ready, 1, wait) <= 0) return;
    const ssize_t got = ::read(master_, buffer, sizeof buffer);
    if (got <= 0) return;
    terminal_.feed(std::string_view(buffer, static_cast<std::size_t>(got)));
    // Taken even when answering is off, so that old answers do not pile up in the emulator and go
    // out after it is turned on again.
    const std::string answers = terminal_.takeAnswers();
    if (answering_ && !answers.empty()) {
      answers_.push_back(Answer{Clock::now() + std::chrono::milliseconds(answerDelayMs_), answers});
    }
    wait = 0;
    sendDueAnswers();
  }
}

void TerminalHarness::sendDueAnswers() {
  const Clock::time_point now = Clock::now();
  // Looks only at the front, so answers leave in the order in which they were queued.
  while (!answers_.empty() && answers_.front().due <= now) {
    writeAll(master_, answers_.front().bytes);
    answers_.erase(answers_.begin());
  }
}

// Reads the modes of a new pseudo-terminal that is closed again at once. If none can be opened,
// the result is all zeros.
termios TerminalHarness::freshModes() {
  int master = -1;
  int slave = -1;
  termios modes{};
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) == 0) {
    ::tcgetattr(slave, &modes);
    ::close(slave);
    ::close(master);
  }
  return modes;
}

bool TerminalHarness::waitForStop(int timeoutMs) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (pid_ > 0) {
    int status = 0;
    // WUNTRACED also reports a child that has stopped. A stopped child is not reaped, so pid_
    // stays valid for later signals; one that ended instead has its status kept, and the result is
    // false.
    const pid_t got = ::waitpid(pid_, &status, WNOHANG | WUNTRACED);
    if (got == pid_ && WIFSTOPPED(status)) return true;
    if (got == pid_) {
      pid_ = -1;
      status_ = decodeStatus(status);
      return false;
    }
    if (msLeft(deadline) == 0) return false;
    pump(kPollStepMs);
  }
  return false;
}

void TerminalHarness::type(std::string_view keys) {
  if (master_ < 0) return;
  writeAll(master_, keys);
  pump(kTypeSettleMs);
}

int TerminalHarness::typeUntilExit(std::string_view keys, int timeoutMs) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (pid_ > 0 && Clock::now() < deadline) {
    // Only while the program holds the terminal: a key typed after it gave the terminal
    // back would be echoed, as a shell's would be.
    if ((modes().c_lflag & ECHO) == 0) {
      type(keys);
    } else {
      pump(kPollStepMs);
    }
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      status_ = decodeStatus(status);
    }
  }
  // Returns the kept status if the loop reaped the child. With no time left the wait is 0, so a
  // child that is still running is killed and gives -1.
  return waitForExit(msLeft(deadline));
}

// Searches row by row, so a text that wraps onto the next line is not found.
bool TerminalHarness::waitForText(std::string_view text, int timeoutMs) {
  return waitUntil(
      [text](const VirtualTerminal& terminal) {
        for (int line = 1; line <= terminal.lines(); ++line) {
          if (terminal.row(line).find(text) != std::string::npos) return true;
        }
        return false;
      },
      timeoutMs);
}

bool TerminalHarness::waitUntil(const std::function<bool(const VirtualTerminal&)>& condition,
                                int timeoutMs) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    pump(0);
    // Checked before the deadline, so even a timeout of 0 gives one try. Running out of time
    // leaves the child alive.
    if (condition(terminal_)) return true;
    if (pid_ > 0) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        // It ended: what it wrote is all there is.
        pid_ = -1;
        status_ = decodeStatus(status);
        // The child may have written between the last pump and its end, so the screen is brought
        // up to date before the final check.
        pump(0);
        return condition(terminal_);
      }
    }
    const int left = msLeft(deadline);
    if (left == 0) return false;
    pump(std::min(left, kPollStepMs));
  }
}

void TerminalHarness::resizeWindow(int columns, int lines) {
  if (master_ < 0) return;
  pump(0);  // what was written before belongs to the old size
  // Resized before the ioctl, which sends the program SIGWINCH: what it redraws in reply then
  // meets a screen of the new size.
  terminal_.resize(columns, lines);
  columns_ = columns;
  lines_ = lines;
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(lines);
  ::ioctl(master_, TIOCSWINSZ, &size);
}

void TerminalHarness::sendSignal(int number) {
  if (pid_ > 0) ::kill(pid_, number);
}

int TerminalHarness::waitForExit(int timeoutMs) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (pid_ > 0) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      status_ = decodeStatus(status);
      break;
    }
    const int left = msLeft(deadline);
    if (left == 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      pid_ = -1;
      status_ = -1;
      break;
    }
    // Output must be read while waiting, since a program blocked on a full terminal would never
    // reach its exit.
    pump(std::min(left, kPollStepMs));
  }
  pump(0);
  return status_;
}

void expectTerminalGivenBack(TerminalHarness& harness) {
  const termios before = harness.modesBeforeRun();
  const termios after = harness.modes();
  EXPECT_EQ(before.c_iflag, after.c_iflag);
  EXPECT_EQ(before.c_oflag, after.c_oflag);
  EXPECT_EQ(before.c_cflag, after.c_cflag);
  EXPECT_EQ(before.c_lflag, after.c_lflag);
  for (std::size_t i = 0; i < NCCS; ++i) {
    EXPECT_EQ(before.c_cc[i], after.c_cc[i]) << "c_cc[" << i << "]";
  }
  EXPECT_EQ(::cfgetispeed(&before), ::cfgetispeed(&after));
  EXPECT_EQ(::cfgetospeed(&before), ::cfgetospeed(&after));
  EXPECT_TRUE(harness.terminal().cursorVisible());
  // Without a scroll region, a line feed on the last line scrolls the whole screen: an L
  // alone on the last line goes up by one.
  const int lines = harness.lines();
  harness.show("\x1b[" + std::to_string(lines) + ";1H\x1b[2KL\n");
  EXPECT_EQ("L", harness.row(lines - 1)) << harness.screenText();
}

// Reads through the slave side that the harness keeps open, so the modes can still be read after
// the child has ended. Before a launch they are all zero.
termios TerminalHarness::modes() const {
  termios modes{};
  if (slave_ >= 0) ::tcgetattr(slave_, &modes);
  return modes;
}

AllfilesPipe::AllfilesPipe(const std::filesystem::path& path) : path_(path) {
  std::filesystem::create_directories(path.parent_path());
  // mkfifo() fails if the path exists, so a leftover from an earlier run has to go first.
  std::filesystem::remove(path);
  ok_ = ::mkfifo(path.c_str(), 0644) == 0;
}

AllfilesPipe::~AllfilesPipe() {
  close();
  // The overload with an error code does not throw on a failed removal; an exception leaving a
  // destructor would end the test run.
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
}

bool AllfilesPipe::open(TerminalHarness& harness) {
  return harness.waitUntil([this](const VirtualTerminal&) {
    // A non-blocking open for writing fails until some process has the pipe open for reading, so
    // it is tried again at each step while the program's screen is kept up to date.
    fd_ = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
    return fd_ >= 0;
  });
}

void AllfilesPipe::write(TerminalHarness& harness, const std::string& bytes, int timeoutMs) {
  // Kept outside the condition so that each try resumes where the last one stopped. If a pipe
  // takes 65536 of 100000 bytes, the next write fails, the harness pumps, and the following try
  // starts at 65536.
  std::size_t at = 0;
  const bool written = harness.waitUntil(
      [&](const VirtualTerminal&) {
        while (at < bytes.size()) {
          const ssize_t now = ::write(fd_, bytes.data() + at, bytes.size() - at);
          if (now <= 0) return false;
          at += static_cast<std::size_t>(now);
        }
        return true;
      },
      timeoutMs);
  EXPECT_TRUE(written) << "the program stopped reading the pipe";
}

void AllfilesPipe::close() {
  if (fd_ >= 0) ::close(fd_);
  // Makes a second call harmless, such as the destructor's after a test has closed the pipe to
  // give the reader its end of file.
  fd_ = -1;
}

}  // namespace ravlin::testing_support
