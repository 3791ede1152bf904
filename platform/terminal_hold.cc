#include "platform/terminal_hold.h"

#include <unistd.h>

namespace ravlin {

TerminalHold& TerminalHold::process() {
  static constinit TerminalHold hold;
  return hold;
}

termios rawModes(const termios& found, bool signalKeysAreKeys) {
  termios raw = found;
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP);
  raw.c_cflag |= CS8;
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN);
  raw.c_lflag |= NOFLSH;
  if (signalKeysAreKeys) {
    // Line entry: Ctrl-S and Ctrl-Q are keys too.
    raw.c_lflag &= ~static_cast<tcflag_t>(ISIG);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON);
  } else {
    raw.c_lflag |= ISIG;
  }
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

// A terminal that is not the controlling one has no foreground group for this process
// (tcgetpgrp fails): no job control can stop the run there, so it counts as foreground.
bool inForeground(int fd) {
  const pid_t group = ::tcgetpgrp(fd);
  return group < 0 || group == ::getpgrp();
}

bool TerminalHold::saveModes() {
  if (haveSavedModes_) return true;
  if (::tcgetattr(STDIN_FILENO, &savedModes_) != 0) return false;
  heldModes_ = rawModes(savedModes_, false);
  heldModesForKeys_ = rawModes(savedModes_, true);
  haveSavedModes_ = true;
  return true;
}

void TerminalHold::hold() {
  if (!haveSavedModes_) return;
  wanted_ = 1;
  reapply();
}

void TerminalHold::release() {
  wanted_ = 0;
  if (held_) {
    ::tcsetattr(STDIN_FILENO, TCSADRAIN, &savedModes_);
    held_ = 0;
  }
}

void TerminalHold::reapply() {
  if (!wanted_ || !haveSavedModes_ || !inForeground(STDIN_FILENO)) return;
  const termios& modes = signalKeysAreKeys_ ? heldModesForKeys_ : heldModes_;
  if (::tcsetattr(STDIN_FILENO, TCSANOW, &modes) == 0) held_ = 1;
}

void TerminalHold::giveBack() {
  if (held_) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &savedModes_);
    held_ = 0;
  }
}

}  // namespace ravlin
