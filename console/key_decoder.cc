#include "console/key_decoder.h"

#include <array>
#include <string_view>

#include "console/code_page_437.h"
#include "platform/character_set.h"

namespace ravlin {

namespace {

constexpr unsigned char kEscByte = 0x1B;
constexpr unsigned char kDelByte = 0x7F;
// Longer parameter strings are no key of ours; the sequence is still read to its end.
constexpr std::size_t kMaxParameters = 16;

bool isParameterByte(unsigned char byte) { return byte >= 0x30 && byte <= 0x3F; }
bool isIntermediateByte(unsigned char byte) { return byte >= 0x20 && byte <= 0x2F; }
bool isFinalByte(unsigned char byte) { return byte >= 0x40 && byte <= 0x7E; }

// The numbers of a parameter string "n;m": at most two, only digits, an empty one being
// 1 (the default of both the key number and the modifier). False for anything else (a
// private marker such as '?' or '<', which mouse and status reports use).
bool splitParameters(std::string_view text, int& first, int& second) {
  std::array<int, 2> values{1, 1};
  std::size_t index = 0;
  bool any = false;
  int value = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == ';') {
      if (index >= values.size()) return false;
      if (any) values[index] = value;
      ++index;
      value = 0;
      any = false;
    } else if (text[i] >= '0' && text[i] <= '9') {
      if (value > 999) return false;
      value = value * 10 + (text[i] - '0');
      any = true;
    } else {
      return false;
    }
  }
  first = values[0];
  second = values[1];
  return true;
}

// xterm's modifier parameter is 1 plus a bit set: 1 Shift, 2 Alt, 4 Ctrl. Shift is
// tolerated (the key acts as without it); Ctrl gives the Ctrl form where there is one; a
// key with Alt, as every Alt key, only rings the bell.
bool validModifier(int modifier) {
  return modifier >= 1 && modifier <= 8 && ((modifier - 1) & 2) == 0;
}
bool hasCtrl(int modifier) { return ((modifier - 1) & 4) != 0; }

// The key of a final letter of CSI 1;m X or SS3 X, or kUnknown. rxvt sends the arrows
// with Shift as CSI a to d and with Ctrl as SS3 a to d; the letter's case is the modifier.
Key keyOfLetter(unsigned char final, bool ctrl) {
  switch (final) {
    case 'A':
    case 'a':
      return Key::of(KeyCode::kUp);
    case 'B':
    case 'b':
      return Key::of(KeyCode::kDown);
    case 'C':
    case 'c':
      return Key::of(ctrl ? KeyCode::kCtrlRight : KeyCode::kRight);
    case 'D':
    case 'd':
      return Key::of(ctrl ? KeyCode::kCtrlLeft : KeyCode::kLeft);
    case 'H':
      return Key::of(ctrl ? KeyCode::kCtrlHome : KeyCode::kHome);
    case 'F':
      return Key::of(ctrl ? KeyCode::kCtrlEnd : KeyCode::kEnd);
    case 'P':
      return Key::functionKey(1);
    case 'Q':
      return Key::functionKey(2);
    case 'R':
      return Key::functionKey(3);
    case 'S':
      return Key::functionKey(4);
    default:
      return Key::of(KeyCode::kUnknown);
  }
}

// The key of CSI n;m ~ (VT220 editing and function keys), or kUnknown.
Key keyOfTilde(int number, bool ctrl) {
  switch (number) {
    case 1:
    case 7:
      return Key::of(ctrl ? KeyCode::kCtrlHome : KeyCode::kHome);
    case 4:
    case 8:
      return Key::of(ctrl ? KeyCode::kCtrlEnd : KeyCode::kEnd);
    case 2:
      return Key::of(KeyCode::kIns);
    case 3:
      return Key::of(KeyCode::kDel);
    case 5:
      return Key::of(KeyCode::kPgUp);
    case 6:
      return Key::of(KeyCode::kPgDn);
    case 11:
      return Key::functionKey(1);
    case 12:
      return Key::functionKey(2);
    case 13:
      return Key::functionKey(3);
    case 14:
      return Key::functionKey(4);
    case 15:
      return Key::functionKey(5);
    case 17:
      return Key::functionKey(6);
    case 18:
      return Key::functionKey(7);
    case 19:
      return Key::functionKey(8);
    case 20:
      return Key::functionKey(9);
    case 21:
      return Key::functionKey(10);
    case 23:
      return Key::functionKey(11);
    case 24:
      return Key::functionKey(12);
    // rxvt's F3 to F10 with Shift (F13 to F20 of other terminals): function keys all the same.
    case 25:
      return Key::functionKey(3);
    case 26:
      return Key::functionKey(4);
    case 28:
      return Key::functionKey(5);
    case 29:
      return Key::functionKey(6);
    case 31:
      return Key::functionKey(7);
    case 32:
      return Key::functionKey(8);
    case 33:
      return Key::functionKey(9);
    case 34:
      return Key::functionKey(10);
    default:
      return Key::of(KeyCode::kUnknown);
  }
}

}  // namespace

Key keyOfByte(unsigned char byte) {
  switch (byte) {
    case 0x02:
      return Key::of(KeyCode::kCtrlLeft);
    case 0x03:
      return Key::of(KeyCode::kBreak);
    case 0x05:
      return Key::of(KeyCode::kCtrlEnd);
    case 0x06:
      return Key::of(KeyCode::kCtrlRight);
    case 0x08:
      return Key::of(KeyCode::kBackspace);
    case 0x09:
      return Key::of(KeyCode::kTab);
    case 0x0A:
      return Key::of(KeyCode::kLineFeed);
    case 0x0B:
      return Key::of(KeyCode::kHome);
    case 0x0D:
      return Key::of(KeyCode::kEnter);
    case 0x0E:
      return Key::of(KeyCode::kEnd);
    case 0x12:
      return Key::of(KeyCode::kIns);
    case 0x14:
      return Key::of(KeyCode::kLegend);
    case 0x15:
    case 0x1B:
      return Key::of(KeyCode::kEsc);
    case 0x1C:
      return Key::of(KeyCode::kRight);
    case 0x1D:
      return Key::of(KeyCode::kLeft);
    case 0x00:
    case 0x07:
    case 0x0C:
    case 0x1E:
    case 0x1F:
      return Key::of(KeyCode::kUnknown);
    default:
      return Key::character(byte);  // 01h, 04h, 0Fh, 10h, 11h, 13h, 16h-1Ah, 20h up
  }
}

void KeyDecoder::feed(unsigned char byte) {
  switch (state_) {
    case State::kGround:
      if (byte == kEscByte) {
        state_ = State::kEscape;
      } else if (byte == kDelByte) {
        // What the Backspace key sends on most terminals.
        emit(Key::of(KeyCode::kBackspace));
      } else if (byte >= 0x80) {
        character_.clear();
        readCharacter(byte);
      } else {
        emit(keyOfByte(byte));
      }
      return;
    case State::kCharacter:
      readCharacter(byte);
      return;
    case State::kEscape:
      if (byte == '[') {
        state_ = State::kCsi;
      } else if (byte == 'O') {
        state_ = State::kSs3;
      } else if (byte == kEscByte && alt_) {
        // Alt+Esc, and a new Esc behind it.
        emit(Key::of(KeyCode::kUnknown));
        state_ = State::kEscape;
      } else {
        // Esc before any key (a character, Enter, Backspace, Tab, another Esc, a whole
        // sequence as rxvt sends Alt+arrows) is that key with Alt: the key decoded next is
        // the bell's.
        alt_ = true;
        if (byte == kEscByte) return;  // a sequence may follow
        state_ = State::kGround;
        feed(byte);
      }
      return;
    case State::kCsiBracket:
      // The Linux console's F1 to F5: ESC [ [ A to E.
      if (byte >= 'A' && byte <= 'E') {
        emit(Key::functionKey(byte - 'A' + 1));
      } else {
        breakOff(byte);
      }
      return;
    case State::kCsi:
    case State::kSs3:
      if (state_ == State::kCsi && byte == '[' && parameters_.empty() && !malformed_) {
        state_ = State::kCsiBracket;
      } else if (state_ == State::kCsi && byte == '$' && !parameters_.empty()) {
        // rxvt's Shift form of the VT220 keys, CSI n $: '$' ends it in place of '~'.
        finishCsi(byte);
      } else if (isParameterByte(byte) || isIntermediateByte(byte)) {
        if (isIntermediateByte(byte) || parameters_.size() >= kMaxParameters) {
          malformed_ = true;
        } else {
          parameters_ += static_cast<char>(byte);
        }
      } else if (isFinalByte(byte)) {
        if (state_ == State::kCsi) {
          finishCsi(byte);
        } else {
          finishSs3(byte);
        }
      } else {
        breakOff(byte);
      }
      return;
  }
}

void KeyDecoder::readCharacter(unsigned char byte) {
  character_.push_back(static_cast<char>(byte));
  const CharacterSet::Decoded decoded = keys_->decode(character_);
  switch (decoded.status) {
    case CharacterSet::Status::kIncomplete:
      state_ = State::kCharacter;
      return;
    case CharacterSet::Status::kCharacter: {
      const std::optional<unsigned char> glyph = byteOfGlyph(decoded.codePoint);
      emit(glyph ? Key::character(*glyph) : Key::of(KeyCode::kUnknown));
      return;
    }
    case CharacterSet::Status::kInvalid:
      if (character_.size() > 1) {
        // Broken off: the character is refused, and the byte read afresh.
        breakOff(byte);
      } else {
        emit(Key::of(KeyCode::kUnknown));
      }
      return;
  }
}

void KeyDecoder::timedOut() {
  if (state_ == State::kEscape) {
    emit(Key::of(alt_ ? KeyCode::kUnknown : KeyCode::kEsc));
  } else if (state_ != State::kGround) {
    emit(Key::of(KeyCode::kUnknown));
  }
}

std::optional<Key> KeyDecoder::nextKey() {
  if (decoded_.empty()) return std::nullopt;
  const Key key = decoded_.front();
  decoded_.pop_front();
  return key;
}

void KeyDecoder::finishCsi(unsigned char final) {
  int number = 1;
  int modifier = 1;
  Key key = Key::of(KeyCode::kUnknown);
  if (!malformed_ && splitParameters(parameters_, number, modifier) && validModifier(modifier)) {
    const bool oneNumber = parameters_.find(';') == std::string::npos;
    if (final == '~') {
      key = keyOfTilde(number, hasCtrl(modifier));
    } else if ((final == '^' || final == '@' || final == '$') && oneNumber) {
      // rxvt's modified VT220 keys: CSI n ^ with Ctrl, CSI n @ with Ctrl+Shift, CSI n $
      // with Shift.
      key = keyOfTilde(number, final != '$');
    } else if (number == 1) {
      key = keyOfLetter(final, hasCtrl(modifier));
    }
  }
  emit(key);
}

void KeyDecoder::finishSs3(unsigned char final) {
  // SS3 carries the modifier alone (ESC O 5 C) or, from some terminals, as "1;5".
  int first = 1;
  int second = 1;
  Key key = Key::of(KeyCode::kUnknown);
  if (!malformed_ && splitParameters(parameters_, first, second)) {
    const bool hasSemicolon = parameters_.find(';') != std::string::npos;
    const int modifier = hasSemicolon ? second : first;
    // The terminal is left in the normal cursor mode, where the arrows come as CSI: an
    // arrow as SS3 without a modifier is PuTTY's Ctrl form (rxvt's has a small letter).
    const bool ctrlArrow =
        parameters_.empty() && (final == 'C' || final == 'D' || (final >= 'a' && final <= 'd'));
    if ((!hasSemicolon || first == 1) && validModifier(modifier)) {
      key = final == 'M' ? Key::of(KeyCode::kEnter)
                         : keyOfLetter(final, ctrlArrow || hasCtrl(modifier));
    }
  }
  emit(key);
}

void KeyDecoder::breakOff(unsigned char byte) {
  // Not part of any sequence: the sequence is broken off and the byte read afresh.
  emit(Key::of(KeyCode::kUnknown));
  feed(byte);
}

void KeyDecoder::emit(Key key) {
  // A key with Alt only rings the bell; the break key stays the break.
  if (alt_ && key.code != KeyCode::kBreak) key = Key::of(KeyCode::kUnknown);
  alt_ = false;
  decoded_.push_back(key);
  state_ = State::kGround;
  parameters_.clear();
  malformed_ = false;
}

std::optional<Key> RedirectedKeys::feed(unsigned char byte) {
  if (byte == '\n') {
    const bool swallowed = afterCarriageReturn_;
    afterCarriageReturn_ = false;
    if (swallowed) return std::nullopt;
    return Key::of(KeyCode::kEnter);
  }
  afterCarriageReturn_ = byte == '\r';
  return keyOfByte(byte);
}

}  // namespace ravlin
