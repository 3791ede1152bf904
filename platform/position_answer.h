#ifndef RAVLIN_PLATFORM_POSITION_ANSWER_H_
#define RAVLIN_PLATFORM_POSITION_ANSWER_H_

// The terminal's answer to the cursor question, ESC [ row ; column R (CPR), told apart a
// byte at a time from the keys typed around it: bytes that prove to be no part of it are
// keys, in the order typed. A key that sends a sequence (ESC [ A) is such a key.

#include <cstdint>
#include <string>

namespace ravlin {

class PositionAnswerScanner {
 public:
  enum class Step : std::uint8_t {
    kMore,       // no answer yet
    kAnswer,     // line() and column() hold it
    kBrokenOff,  // behind an Esc taken before: what followed is no answer
  };

  /// `escapeTaken`: the answer's Esc was read already, so the scan ends at the first
  /// byte that shows the sequence is no answer.
  explicit PositionAnswerScanner(bool escapeTaken);

  /// Takes one byte; the bytes that prove to be keys are appended to `keys`.
  Step feed(unsigned char byte, std::string& keys);
  /// No more bytes come: what may have begun an answer is keys.
  void end(std::string& keys);

  int line() const { return row_; }
  int column() const { return column_; }

 private:
  enum class State : std::uint8_t { kGround, kEscape, kRow, kColumn };

  bool escapeTaken_;
  State state_;
  std::string held_;  // the bytes of what may be the answer
  int row_ = 0;
  int column_ = 0;
};

}  // namespace ravlin

#endif  // RAVLIN_PLATFORM_POSITION_ANSWER_H_
