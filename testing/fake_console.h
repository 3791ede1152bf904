#ifndef RAVLIN_TESTING_FAKE_CONSOLE_H_
#define RAVLIN_TESTING_FAKE_CONSOLE_H_

// A scripted console for tests: the bytes that readByte gives (then kEndOfInput), every
// byte written, settable terminal flags, window size and character set, and counters of
// the raw mode and discard calls.
//
// Input is scripted in two kinds: keys typed ahead (already waiting when the program looks,
// so discardTypeAhead throws them away, as it does on a terminal) and keys typed later
// (typed while the program waits; never discarded). Time-outs can be scripted among them.

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace ravlin {

class FakeConsole final : public Console {
 public:
  /// Both standard input and output a terminal, 80 x 25, not UTF-8.
  FakeConsole();

  // The script.
  void setTerminal(bool input, bool output);
  void setWindowSize(int columns, int lines);
  /// The window size is not known.
  void clearWindowSize();
  void setUtf8(bool utf8);
  /// Keys already typed when the program reads.
  void addTypeAhead(std::string_view bytes);
  /// Keys typed while the program waits.
  void addInput(std::string_view bytes);
  /// A wait in which no byte comes: readByte gives kTimedOut once here.
  void addTimeout();
  /// An interrupt (SIGINT) arrives now.
  void interrupt() { interrupted_ = true; }

  // What the program did.
  /// Every byte written, flushed or not.
  const std::string& output() const { return output_; }
  /// How many bytes of output() had been flushed (readByte flushes too).
  std::size_t flushedLength() const { return flushed_; }
  void clearOutput();
  bool inRawMode() const { return rawMode_; }
  int timesRawModeEntered() const { return rawModeEntered_; }
  int timesRawModeLeft() const { return rawModeLeft_; }
  int discards() const { return discards_; }
  /// The time-out of the last readByte call.
  int lastTimeoutMs() const { return lastTimeoutMs_; }
  std::size_t inputLeft() const { return input_.size(); }
  const std::string& restoreSequence() const { return restoreSequence_; }

  // Console.
  bool inputIsTerminal() const override { return inputIsTerminal_; }
  bool outputIsTerminal() const override { return outputIsTerminal_; }
  void write(std::string_view bytes) override;
  void flush() override;
  bool windowSize(int& columns, int& lines) override;
  int readByte(int timeoutMs) override;
  void discardTypeAhead() override;
  void enterRawMode() override;
  void leaveRawMode() override;
  bool takeInterrupt() override;
  bool outputIsUtf8() const override { return utf8_; }
  void setRestoreSequence(std::string_view bytes) override;

 private:
  struct Event {
    int value;  // a byte, or kTimedOut
    bool typedAhead;
  };

  bool inputIsTerminal_ = true;
  bool outputIsTerminal_ = true;
  bool sizeKnown_ = true;
  int columns_ = 80;
  int lines_ = 25;
  bool utf8_ = false;
  std::deque<Event> input_;
  bool interrupted_ = false;
  std::string output_;
  std::size_t flushed_ = 0;
  bool rawMode_ = false;
  int rawModeEntered_ = 0;
  int rawModeLeft_ = 0;
  int discards_ = 0;
  int lastTimeoutMs_ = 0;
  std::string restoreSequence_;
};

}  // namespace ravlin

#endif  // RAVLIN_TESTING_FAKE_CONSOLE_H_
