#include "platform/posix_console.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/console_signals.h"
#include "platform/interrupt_flag.h"
#include "platform/locale_character_set.h"
#include "platform/standard_output.h"
#include "platform/terminal_hold.h"

namespace ravlin {
namespace {

StandardOutput& output() { return StandardOutput::process(); }

TerminalHold& terminalHold() { return TerminalHold::process(); }

}  // namespace

PosixConsole::PosixConsole()
    : inputIsTerminal_(::isatty(STDIN_FILENO) == 1),
      outputIsTerminal_(::isatty(STDOUT_FILENO) == 1),
      // Only a terminal shows glyphs or sends typed characters; ASCII serves otherwise.
      characterSet_(inputIsTerminal_ || outputIsTerminal_
                        ? LocaleCharacterSet::ofEnvironment()
                        : std::make_unique<LocaleCharacterSet>("ANSI_X3.4-1968")) {
  if (inputIsTerminal_) terminalHold().saveModes();
}

PosixConsole::~PosixConsole() { releaseTerminal(); }

void PosixConsole::write(std::string_view bytes) { output().write(bytes, outputIsTerminal_); }

void PosixConsole::flush() { output().flush(); }

// Output to a terminal needs the timer that write() arms; any other may fill the buffer.
OutputBuffer* PosixConsole::outputBuffer() {
  return outputIsTerminal_ ? nullptr : &output().buffer();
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
  if (inputIsTerminal_ && terminalHold().held()) ::tcflush(STDIN_FILENO, TCIFLUSH);
}

void PosixConsole::holdTerminal() {
  if (!inputIsTerminal_) return;
  terminalHold().hold();
  // Keys typed before the run began were made into lines by the terminal, an Enter into
  // LF; now that they can be read, they are kept as the keys they were.
  if (terminalHold().held()) keys_.keepWaitingKeys(true);
}

void PosixConsole::releaseTerminal() {
  output().flush();
  question_.swallowLateAnswer();
  terminalHold().release();
}

void PosixConsole::setSignalKeysAreKeys(bool keys) {
  terminalHold().setSignalKeysAreKeys(keys);
  if (terminalHold().held()) {
    // The keys typed under the modes of before are read under them.
    keys_.keepWaitingKeys(false);
    terminalHold().reapply();
  }
}

bool PosixConsole::takeInterrupt() { return takePendingInterrupt(); }

void PosixConsole::setRestoreSequence(std::string_view bytes) { output().setRestoreBytes(bytes); }

std::unique_ptr<Console> makePosixConsole() {
  auto console = std::make_unique<PosixConsole>();
  installConsoleSignalHandlers();
  return console;
}

}  // namespace ravlin
