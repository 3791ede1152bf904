#ifndef RAVLIN_CONSOLE_KEY_DECODER_H_
#define RAVLIN_CONSOLE_KEY_DECODER_H_

// Keys of line editing, as they come from standard input.
//
// On a terminal in raw mode the editing keys arrive as the usual xterm / VT220 control
// sequences (CSI and SS3 forms, with or without a modifier parameter); KeyDecoder turns
// them into keys. A lone Esc is told from the start of a sequence by a short wait: the
// reader feeds a timed-out event when no byte followed within kEscapeWaitMs. An Esc with
// any key behind it (a character, Enter, Backspace, Tab, Esc, a sequence) is that key
// with Alt, and kUnknown, as are sequences that name no key of line editing: the bell.
// Only the break key keeps its meaning behind an Esc.
//
// Standard input that is not a terminal gives plain bytes; RedirectedKeys turns them into
// keys, a line end being CR, LF or CR LF (counted once), so that both DOS and Linux answer
// files work.
//
// Every control byte has the effect of its editing key (keyOfByte): Ctrl+K is Home, 1Ch is
// Right, and so on, as on the DOS keyboard.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace ravlin {

class CharacterSet;

enum class KeyCode : std::uint8_t {
  kCharacter,  // a character of the typed line: Key::byte
  kEnter,
  kBackspace,
  kDel,
  kRight,
  kLeft,
  kCtrlRight,
  kCtrlLeft,
  kHome,
  kEnd,
  kCtrlEnd,
  kCtrlHome,
  kUp,
  kDown,
  kPgUp,
  kPgDn,
  kIns,
  kEsc,  // also 15h: clears the typed line
  kTab,
  kLineFeed,       // 0Ah typed on the keyboard: does nothing
  kLegend,         // Ctrl+T: the function-key legend on or off
  kFunction,       // F1 to F12: Key::function
  kBreak,          // Ctrl+C, Ctrl+Break
  kUnknown,        // any other key: the bell sounds
  kEndOfInput,     // no key will come: standard input has ended
  kScreenChanged,  // no key: the window's size changed, or the program was continued
};

struct Key {
  KeyCode code = KeyCode::kUnknown;
  unsigned char byte = 0;  // kCharacter only
  int function = 0;        // kFunction only: 1 to 12

  static Key of(KeyCode code) { return Key{code, 0, 0}; }
  static Key character(unsigned char byte) { return Key{KeyCode::kCharacter, byte, 0}; }
  static Key functionKey(int number) { return Key{KeyCode::kFunction, 0, number}; }
  friend bool operator==(const Key&, const Key&) = default;
};

/// The key that a byte typed as such stands for: a control byte gives its editing key
/// (0Dh Enter, 08h Backspace, 1Bh and 15h Esc, ...), the typed line's control characters (01h,
/// 04h, 0Fh, 10h, 11h, 13h, 16h to 1Ah) and every byte from 20h up give kCharacter, and
/// the rest (00h, 07h, 0Ch, 1Eh, 1Fh) give kUnknown.
Key keyOfByte(unsigned char byte);

/// Decodes the bytes of a terminal in raw mode. Feed every byte read, and timedOut() when
/// no byte came within kEscapeWaitMs while inSequence(); take the keys with nextKey().
///
/// Bytes from 80h up are characters of the terminal's character set: one enters as the
/// code page 437 byte whose glyph it is (an e with acute accent as 82h); one that the
/// code page has no glyph for, and bytes that make no character of the set (every byte
/// from 80h up in ASCII, the C locale's), are kUnknown.
class KeyDecoder {
 public:
  /// How long to wait after an Esc (or a partial sequence) for the rest of it.
  static constexpr int kEscapeWaitMs = 50;

  /// `keys` outlives the decoder.
  explicit KeyDecoder(const CharacterSet& keys) : keys_(&keys) {}

  void feed(unsigned char byte);
  /// No byte followed in time: a lone Esc is the Esc key, a broken sequence is kUnknown.
  void timedOut();
  /// True while a sequence has begun and is not complete.
  bool inSequence() const { return state_ != State::kGround; }
  /// The next decoded key, if one is complete.
  std::optional<Key> nextKey();

 private:
  enum class State : std::uint8_t { kGround, kEscape, kCsi, kCsiBracket, kSs3, kCharacter };

  // Adds a byte to the character being read, and emits it once it is whole.
  void readCharacter(unsigned char byte);
  void finishCsi(unsigned char final);
  void finishSs3(unsigned char final);
  void breakOff(unsigned char byte);
  void emit(Key key);

  const CharacterSet* keys_;
  bool alt_ = false;  // an Esc came before the key being read: Alt was held
  State state_ = State::kGround;
  std::string parameters_;  // the parameter bytes of the sequence being read
  bool malformed_ = false;  // intermediate bytes or an over-long sequence
  std::string character_;   // the bytes of the character being read
  std::deque<Key> decoded_;
};

/// Keys from standard input that is not a terminal: each byte is a key by keyOfByte, but
/// CR and LF both end the line, and an LF directly after a CR is swallowed, also when
/// the CR ended the line before (one reader serves every line of the run).
class RedirectedKeys {
 public:
  std::optional<Key> feed(unsigned char byte);

 private:
  bool afterCarriageReturn_ = false;
};

}  // namespace ravlin

#endif  // RAVLIN_CONSOLE_KEY_DECODER_H_
