#include "testing/fake_console.h"

#include <algorithm>

namespace ravlin {

FakeConsole::FakeConsole() = default;

void FakeConsole::setTerminal(bool input, bool output) {
  inputIsTerminal_ = input;
  outputIsTerminal_ = output;
}

void FakeConsole::setWindowSize(int columns, int lines) {
  sizeKnown_ = true;
  columns_ = columns;
  lines_ = lines;
}

void FakeConsole::clearWindowSize() { sizeKnown_ = false; }

void FakeConsole::setUtf8(bool utf8) { utf8_ = utf8; }

void FakeConsole::addTypeAhead(std::string_view bytes) {
  for (char byte : bytes) input_.push_back(Event{static_cast<unsigned char>(byte), true});
}

void FakeConsole::addInput(std::string_view bytes) {
  for (char byte : bytes) input_.push_back(Event{static_cast<unsigned char>(byte), false});
}

void FakeConsole::addTimeout() { input_.push_back(Event{kTimedOut, false}); }

void FakeConsole::clearOutput() {
  output_.clear();
  flushed_ = 0;
}

void FakeConsole::write(std::string_view bytes) { output_ += bytes; }

void FakeConsole::flush() { flushed_ = output_.size(); }

bool FakeConsole::windowSize(int& columns, int& lines) {
  if (!outputIsTerminal_ || !sizeKnown_) return false;
  columns = columns_;
  lines = lines_;
  return true;
}

int FakeConsole::readByte(int timeoutMs) {
  flush();
  lastTimeoutMs_ = timeoutMs;
  if (takeInterrupt()) return 0x03;
  if (input_.empty()) return kEndOfInput;
  const Event event = input_.front();
  input_.pop_front();
  return event.value;
}

void FakeConsole::discardTypeAhead() {
  ++discards_;
  interrupted_ = false;
  if (!inputIsTerminal_) return;
  // Only what was typed before now; keys typed later are still to come.
  const auto firstLater = std::find_if(input_.begin(), input_.end(),
                                       [](const Event& event) { return !event.typedAhead; });
  input_.erase(input_.begin(), firstLater);
}

void FakeConsole::enterRawMode() {
  if (!inputIsTerminal_) return;
  ++rawModeEntered_;
  rawMode_ = true;
}

void FakeConsole::leaveRawMode() {
  if (!inputIsTerminal_ || !rawMode_) return;
  ++rawModeLeft_;
  rawMode_ = false;
}

bool FakeConsole::takeInterrupt() {
  const bool was = interrupted_;
  interrupted_ = false;
  return was;
}

void FakeConsole::setRestoreSequence(std::string_view bytes) { restoreSequence_ = bytes; }

}  // namespace ravlin
