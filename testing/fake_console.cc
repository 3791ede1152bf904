/*
 * Plays a console from a script: input is a queue of bytes and time-outs that readByte and
 * cursorPosition consume, and output collects in a string behind an optional buffer. Buffered
 * bytes are always moved to the string before newer ones are added, so output keeps the order of
 * writing. Interrupts, window changes and holding the terminal are flags and counters beside the
 * queue.
 */
#include "testing/fake_console.h"

#include <algorithm>
#include <cstdio>
#include <vector>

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

// Unlike setWindowSize alone, this also raises the change count, by which a running program can
// notice the new size.
void FakeConsole::resizeWindow(int columns, int lines) {
  setWindowSize(columns, lines);
  ++windowChanges_;
}

void FakeConsole::addTypeAhead(std::string_view bytes) {
  for (char byte : bytes) input_.push_back(Event{static_cast<unsigned char>(byte), true});
}

void FakeConsole::addInput(std::string_view bytes) {
  for (char byte : bytes) input_.push_back(Event{static_cast<unsigned char>(byte), false});
}

void FakeConsole::addTimeout() { input_.push_back(Event{kTimedOut, false}); }

void FakeConsole::clearOutput() {
  // output() includes the bytes still in the buffer, so clearing the string alone would leave them
  // visible.
  if (buffer_) buffer_->clear();
  output_.clear();
  flushed_ = 0;
}

void FakeConsole::useOutputBuffer(std::size_t capacity) {
  // Bytes in the old buffer are saved first, and that buffer is dropped before assign, which may
  // move the storage it points into.
  takeBuffered();
  buffer_.reset();
  bufferBytes_.assign(capacity, '\0');
  buffer_ = std::make_unique<OutputBuffer>(bufferBytes_.data(), capacity);
}

std::string FakeConsole::output() const {
  std::string all = output_;
  if (buffer_) all += buffer_->undrained();
  return all;
}

OutputBuffer* FakeConsole::outputBuffer() { return outputIsTerminal_ ? nullptr : buffer_.get(); }

void FakeConsole::takeBuffered() {
  if (!buffer_) return;
  buffer_->drain([this](std::string_view bytes) {
    output_ += bytes;
    // Reporting the full size tells the buffer that everything was taken.
    return bytes.size();
  });
  buffer_->clear();
}

// As the real console: into the buffer while it has room, else handed on behind it.
void FakeConsole::write(std::string_view bytes) {
  if (buffer_ && buffer_->append(bytes)) return;
  takeBuffered();
  output_ += bytes;
}

void FakeConsole::flush() {
  takeBuffered();
  flushed_ = output_.size();
}

bool FakeConsole::windowSize(int& columns, int& lines) {
  if (!outputIsTerminal_ || !sizeKnown_) return false;
  columns = columns_;
  lines = lines_;
  return true;
}

// As the real console: the bytes up to the answer are typed keys, kept in front of what
// comes later; a time-out or the end of the script is no answer.
bool FakeConsole::cursorPosition(int& line, int& column) {
  if (!outputIsTerminal_ || background_) return false;
  ++positionQuestions_;
  // The question goes through the ordinary output, so tests see it in output(), already flushed.
  write("\x1b[6n");
  flush();
  if (!inputIsTerminal_) {
    line = controllingLine_;
    column = controllingColumn_;
    return controllingAnswer_;
  }
  // Keys are copied here and input_ stays untouched until an answer is found; a failed search
  // therefore loses nothing.
  std::vector<Event> kept;
  for (std::size_t at = 0; at < input_.size(); ++at) {
    if (input_[at].value == kTimedOut) break;
    if (input_[at].value != 0x1B) {
      kept.push_back(input_[at]);
      continue;
    }
    // ESC [ row ; column R
    std::size_t end = at + 1;
    std::string text;
    while (end < input_.size() && input_[end].value >= 0 && input_[end].value != 'R' &&
           text.size() < 12) {
      text.push_back(static_cast<char>(input_[end].value));
      ++end;
    }
    int row = 0;
    int col = 0;
    char bracket = 0;
    char separator = 0;
    // ESC [5;12R leaves "[5;12" in text and gives row 5, column 12. Fewer than four conversions,
    // or a row or column below 1, is no answer.
    if (end < input_.size() && input_[end].value == 'R' &&
        std::sscanf(text.c_str(), "%c%d%c%d", &bracket, &row, &separator, &col) == 4 &&
        bracket == '[' && separator == ';' && row > 0 && col > 0) {
      input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(end + 1));
      // Pushing to the front in reverse restores the typing order: for a, b the b goes in first,
      // then a before it. Marked as typed ahead, they can now be discarded.
      for (auto key = kept.rbegin(); key != kept.rend(); ++key) {
        input_.push_front(Event{key->value, true});
      }
      line = row;
      column = col;
      return true;
    }
    // This ESC belongs to a key, so it is kept and the search resumes at the next event: in ESC [A
    // ESC [5;12R the second ESC still finds the answer.
    kept.push_back(input_[at]);
  }
  return false;
}

int FakeConsole::readByte(int /*timeoutMs*/) {
  flush();
  // A pending interrupt comes before scripted input and reads as Ctrl-C, leaving the queue as it
  // was.
  if (takeInterrupt()) return 0x03;
  if (input_.empty()) return kEndOfInput;
  const Event event = input_.front();
  input_.pop_front();
  return event.value;
}

void FakeConsole::discardTypeAhead() {
  ++discards_;
  // A pending interrupt is dropped and the call counted even when input is no terminal; the queue
  // then stays whole.
  interrupted_ = false;
  if (!inputIsTerminal_) return;
  // Only what was typed before now; keys typed later are still to come.
  const auto firstLater = std::find_if(input_.begin(), input_.end(),
                                       [](const Event& event) { return !event.typedAhead; });
  // Erasing stops at the first key typed later, so type-ahead queued behind such a key remains.
  input_.erase(input_.begin(), firstLater);
}

void FakeConsole::holdTerminal() {
  if (!inputIsTerminal_ || background_) return;
  held_ = true;
  // Counts each successful call, including one made while the terminal is already held.
  ++timesHeld_;
}

void FakeConsole::releaseTerminal() {
  held_ = false;
  signalKeysAreKeys_ = false;
}

bool FakeConsole::takeInterrupt() {
  // Reading clears the flag, so one interrupt is reported once.
  const bool was = interrupted_;
  interrupted_ = false;
  return was;
}

void FakeConsole::setRestoreSequence(std::string_view bytes) { restoreSequence_ = bytes; }

}  // namespace ravlin
