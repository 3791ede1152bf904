/*
 * Runs a small state machine that holds back the bytes of a possible answer until they complete it
 * or break its form. Held bytes then vanish or move to the keys, so none is lost or reordered.
 */
#include "platform/position_answer.h"

#include <algorithm>

namespace ravlin {

PositionAnswerScanner::PositionAnswerScanner(bool escapeTaken)
    : escapeTaken_(escapeTaken),
      state_(escapeTaken ? State::kEscape : State::kGround),
      held_(escapeTaken ? "\x1b" : "") {}

PositionAnswerScanner::Step PositionAnswerScanner::feed(unsigned char byte, std::string& keys) {
  // An Esc starts afresh in any state: in ESC ESC [2;2R the first becomes a key and the second
  // begins the answer.
  if (byte == 0x1B) {
    keys += held_;
    held_.assign(1, '\x1b');
    state_ = State::kEscape;
    row_ = column_ = 0;
    return Step::kMore;
  }
  if (state_ == State::kGround) {
    keys.push_back(static_cast<char>(byte));
    return Step::kMore;
  }
  held_.push_back(static_cast<char>(byte));
  if (state_ == State::kEscape && byte == '[') {
    state_ = State::kRow;
  } else if ((state_ == State::kRow || state_ == State::kColumn) && byte >= '0' && byte <= '9') {
    int& value = state_ == State::kRow ? row_ : column_;
    // The cap keeps a long run of digits from overflowing the int.
    value = std::min(value * 10 + (byte - '0'), 9999);
  } else if (state_ == State::kRow && byte == ';') {
    state_ = State::kColumn;
  } else if (state_ == State::kColumn && byte == 'R' && row_ > 0 && column_ > 0) {
    held_.clear();
    state_ = State::kGround;
    return Step::kAnswer;
  } else {
    keys += held_;
    held_.clear();
    state_ = State::kGround;
    if (escapeTaken_) return Step::kBrokenOff;
  }
  return Step::kMore;
}

void PositionAnswerScanner::end(std::string& keys) {
  keys += held_;
  held_.clear();
}

}  // namespace ravlin
