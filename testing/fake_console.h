#ifndef RAVLIN_TESTING_FAKE_CONSOLE_H_
#define RAVLIN_TESTING_FAKE_CONSOLE_H_

// A scripted console for tests: the bytes that readByte gives (then kEndOfInput), every
// byte written, settable terminal flags, window size and character set, and what the
// program did with the terminal (held it, made the signal keys keys, discarded keys).
//
// Input is scripted in two kinds: keys typed ahead (already waiting when the program looks,
// so discardTypeAhead throws them away, as it does on a terminal) and keys typed later
// (typed while the program waits; never discarded). Time-outs can be scripted among them.
// The answer to the cursor position question is scripted as the terminal sends it, among
// the input: cursorPosition takes it, and the keys before it are kept as typed ahead.

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/output_buffer.h"
#include "testing/fake_character_set.h"

namespace ravlin {

class FakeConsole final : public Console {
 public:
  /// Both standard input and output a terminal, 80 x 25, ASCII, in the foreground.
  FakeConsole();

  // The script.
  void setTerminal(bool input, bool output);
  /// Standard input is a terminal that echoes typed lines on standard output (a dumb one).
  void setEchoesTypedLines(bool echoes) { echoesTypedLines_ = echoes; }
  void setWindowSize(int columns, int lines);
  /// The window size is not known.
  void clearWindowSize();
  /// The locale's character set (ASCII, the C locale's, at first).
  void setCharacterSet(FakeCharacterSet::Kind kind) { characterSet_ = FakeCharacterSet(kind); }
  /// The run is in the background: the terminal is neither held nor asked.
  void setBackground(bool background) { background_ = background; }
  /// Output goes into an output buffer of `capacity` bytes first, which a display may
  /// fill itself when standard output is not a terminal, as on the real console; without
  /// one every write is handed on at once.
  void useOutputBuffer(std::size_t capacity);
  /// Keys already typed when the program reads.
  void addTypeAhead(std::string_view bytes);
  /// Keys typed while the program waits.
  void addInput(std::string_view bytes);
  /// A wait in which no byte comes: readByte gives kTimedOut once here.
  void addTimeout();
  /// An interrupt (SIGINT) arrives now.
  void interrupt() { interrupted_ = true; }
  /// The window takes a new size now (SIGWINCH).
  void resizeWindow(int columns, int lines);
  /// The program is continued after a stop now.
  void resume() { ++resumptions_; }
  /// Where the controlling terminal answers that the cursor stands, when standard input
  /// is not a terminal (without this it does not answer).
  void setControllingTerminalAnswer(int line, int column) {
    controllingAnswer_ = true;
    controllingLine_ = line;
    controllingColumn_ = column;
  }

  // What the program did.
  /// Every byte written, flushed or not.
  std::string output() const;
  /// How many bytes of output() had been flushed (readByte flushes too).
  std::size_t flushedLength() const { return flushed_; }
  void clearOutput();
  bool held() const { return held_; }
  int timesHeld() const { return timesHeld_; }
  /// True while the signal keys are keys, as they are while a line is typed.
  bool signalKeysAreKeys() const { return signalKeysAreKeys_; }
  int discards() const { return discards_; }
  int positionQuestions() const { return positionQuestions_; }
  std::size_t inputLeft() const { return input_.size(); }
  const std::string& restoreSequence() const { return restoreSequence_; }

  // Console.
  bool inputIsTerminal() const override { return inputIsTerminal_; }
  bool outputIsTerminal() const override { return outputIsTerminal_; }
  bool echoesTypedLines() const override { return echoesTypedLines_; }
  void write(std::string_view bytes) override;
  void flush() override;
  OutputBuffer* outputBuffer() override;
  bool windowSize(int& columns, int& lines) override;
  unsigned windowChanges() const override { return windowChanges_; }
  unsigned resumptions() const override { return resumptions_; }
  bool inForeground() override { return !background_; }
  bool cursorPosition(int& line, int& column) override;
  int readByte(int timeoutMs) override;
  void discardTypeAhead() override;
  void holdTerminal() override;
  void releaseTerminal() override;
  void setSignalKeysAreKeys(bool keys) override { signalKeysAreKeys_ = keys; }
  bool takeInterrupt() override;
  const CharacterSet& characterSet() const override { return characterSet_; }
  void setRestoreSequence(std::string_view bytes) override;
  void setCursorPastLineStart(bool past) override { cursorPastLineStart_ = past; }
  /// What the display last told of the cursor: past column 1.
  bool cursorPastLineStart() const { return cursorPastLineStart_; }

 private:
  // Moves what the output buffer holds to output_, in order before what comes next.
  void takeBuffered();

  struct Event {
    int value;  // a byte, or kTimedOut
    bool typedAhead;
  };

  bool inputIsTerminal_ = true;
  bool outputIsTerminal_ = true;
  bool echoesTypedLines_ = false;
  bool background_ = false;
  bool controllingAnswer_ = false;
  int controllingLine_ = 0;
  int controllingColumn_ = 0;
  bool sizeKnown_ = true;
  int columns_ = 80;
  int lines_ = 25;
  FakeCharacterSet characterSet_{FakeCharacterSet::Kind::kAscii};
  std::deque<Event> input_;
  bool interrupted_ = false;
  unsigned windowChanges_ = 0;
  unsigned resumptions_ = 0;
  std::string output_;
  std::size_t flushed_ = 0;
  std::vector<char> bufferBytes_;
  std::unique_ptr<OutputBuffer> buffer_;
  bool held_ = false;
  int timesHeld_ = 0;
  bool signalKeysAreKeys_ = false;
  int discards_ = 0;
  int positionQuestions_ = 0;
  std::string restoreSequence_;
  bool cursorPastLineStart_ = false;
};

}  // namespace ravlin

#endif  // RAVLIN_TESTING_FAKE_CONSOLE_H_
