#include "platform/posix_console.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/console_signals.h"
#include "platform/interrupt_flag.h"
#include "platform/locale_character_set.h"
#include "platform/standard_output.h"
#include "platform/terminal_hold.h"

namespace ravlin {
namespace {

// TERM unset or dumb (an editor's shell buffer, say): the terminal takes no control
// sequences, and is written as a file is.
bool terminalTakesControls() {
  const char* name = std::getenv("TERM");
  return name != nullptr && *name != '\0' && std::strcmp(name, "dumb") != 0;
}

// Standard input, a terminal, shows what is typed.
bool terminalEchoes() {
  termios modes{};
  return ::tcgetattr(STDIN_FILENO, &modes) == 0 && (modes.c_lflag & ECHO) != 0;
}

// Standard input and output are the same terminal.
bool sameTerminal() {
  struct stat input {};
  struct stat output {};
  return ::fstat(STDIN_FILENO, &input) == 0 && ::fstat(STDOUT_FILENO, &output) == 0 &&
         input.st_rdev == output.st_rdev;
}

StandardOutput& output() { return StandardOutput::process(); }

TerminalHold& terminalHold() { return TerminalHold::process(); }

}  // namespace

// The screen and the keys as typed belong together: a terminal that is standard input
// while standard output is elsewhere (a pipe, a file, a dumb terminal) keeps its own modes
// and gives its lines as an answer file does.
PosixConsole::PosixConsole()
    : outputToTerminal_(::isatty(STDOUT_FILENO) == 1),
      outputIsTerminal_(outputToTerminal_ && terminalTakesControls()),
      inputIsTerminal_(::isatty(STDIN_FILENO) == 1 && outputIsTerminal_ && sameTerminal()),
      echoesTypedLines_(outputToTerminal_ && !outputIsTerminal_ && ::isatty(STDIN_FILENO) == 1 &&
                        sameTerminal() && terminalEchoes()),
      // Only a terminal shows glyphs or sends typed characters; ASCII serves otherwise.
      characterSet_(inputIsTerminal_ || outputIsTerminal_
                        ? LocaleCharacterSet::ofEnvironment()
                        : std::make_unique<LocaleCharacterSet>("ANSI_X3.4-1968")) {
  if (inputIsTerminal_) terminalHold().saveModes();
}

PosixConsole::~PosixConsole() { releaseTerminal(); }

void PosixConsole::write(std::string_view bytes) { output().write(bytes, outputToTerminal_); }

void PosixConsole::flush() { output().flush(); }

// Output to a terminal needs the timer that write() arms; any other may fill the buffer.
OutputBuffer* PosixConsole::outputBuffer() {
  return outputToTerminal_ ? nullptr : &output().buffer();
}

bool PosixConsole::windowSize(int& columns, int& lines) {
  for (int fd : {STDOUT_FILENO, STDIN_FILENO}) {
    winsize size{};
    if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
      columns = size.ws_col;
      lines = size.ws_row;
      return true;
    }
  }
  return false;
}

unsigned PosixConsole::windowChanges() const { return windowChangeCount(); }

unsigned PosixConsole::resumptions() const { return resumptionCount(); }

bool PosixConsole::inForeground() {
  const unsigned resumptions = resumptionCount();
  if (resumptions != foregroundSeenAt_) {
    foregroundSeenAt_ = resumptions;
    foreground_ = !outputToTerminal_ || ravlin::inForeground(STDOUT_FILENO);
  }
  return foreground_;
}

bool PosixConsole::cursorPosition(int& line, int& column) {
  if (!outputIsTerminal_) return false;
  return question_.ask(inputIsTerminal_, terminalHold().held(), line, column);
}

int PosixConsole::readByte(int timeoutMs) {
  output().flush();
  // Brought to the foreground without a stop: the terminal is the program's now.
  if (terminalHold().wanted() && !terminalHold().held()) terminalHold().reapply();
  return keys_.readByte(timeoutMs);
}

void PosixConsole::discardTypeAhead() {
  clearPendingInterrupt();
  typedAhead_.clear();
  if (inputIsTerminal_ && terminalHold().held()) {
    ::tcflush(STDIN_FILENO, TCIFLUSH);
    keys_.waitingKeysDiscarded();
  }
}

void PosixConsole::holdTerminal() {
  if (!inputIsTerminal_) return;
  terminalHold().hold();
  if (terminalHold().held()) keys_.holdBegins();
}

void PosixConsole::releaseTerminal() {
  output().flush();
  question_.swallowLateAnswer();
  if (!terminalHold().held()) {
    terminalHold().release();
    return;
  }
  terminalHold().release();
  keys_.giveBackUnusedKeys();
}

void PosixConsole::setSignalKeysAreKeys(bool keys) {
  terminalHold().setSignalKeysAreKeys(keys);
  // Both modes take bytes as they come, so the keys waiting are the same under either.
  if (terminalHold().held()) terminalHold().reapply();
}

bool PosixConsole::takeInterrupt() { return takePendingInterrupt(); }

void PosixConsole::setRestoreSequence(std::string_view bytes) { output().setRestoreBytes(bytes); }

void PosixConsole::setCursorPastLineStart(bool past) { output().setCursorPastLineStart(past); }

std::unique_ptr<Console> makePosixConsole() {
  auto console = std::make_unique<PosixConsole>();
  installConsoleSignalHandlers();
  return console;
}

}  // namespace ravlin
