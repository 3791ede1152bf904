#include "console/keyboard.h"

#include <optional>

#include "platform/console.h"

namespace ravlin {
namespace {

// How long one wait for a key lasts before the interrupt flag is looked at again: a
// SIGINT (Ctrl-C while standard input is redirected, or from elsewhere) does not always
// cut a wait short.
constexpr int kKeyWaitMs = 200;

}  // namespace

Keyboard::Keyboard(Console& console) : console_(console) {}

Keyboard::~Keyboard() { console_.leaveRawMode(); }

Keyboard::RawMode::RawMode(Keyboard& keyboard) : keyboard_(keyboard) {
  keyboard_.console_.enterRawMode();
}

Keyboard::RawMode::~RawMode() { keyboard_.console_.leaveRawMode(); }

bool Keyboard::fromTerminal() const { return console_.inputIsTerminal(); }

Key Keyboard::nextKey() {
  return console_.inputIsTerminal() ? nextTerminalKey() : nextRedirectedKey();
}

Key Keyboard::nextTerminalKey() {
  for (;;) {
    if (console_.takeInterrupt()) return Key::of(KeyCode::kBreak);
    if (const std::optional<Key> key = decoder_.nextKey()) return *key;
    const bool inSequence = decoder_.inSequence();
    const int byte = console_.readByte(inSequence ? KeyDecoder::kEscapeWaitMs : kKeyWaitMs);
    if (byte >= 0) {
      decoder_.feed(static_cast<unsigned char>(byte));
    } else if (inSequence) {
      decoder_.timedOut();
    } else if (byte == Console::kEndOfInput) {
      return Key::of(KeyCode::kEndOfInput);
    }
  }
}

Key Keyboard::nextRedirectedKey() {
  for (;;) {
    if (console_.takeInterrupt()) return Key::of(KeyCode::kBreak);
    const int byte = console_.readByte(kKeyWaitMs);
    if (byte == Console::kEndOfInput) return Key::of(KeyCode::kEndOfInput);
    if (byte < 0) continue;
    if (const std::optional<Key> key = redirected_.feed(static_cast<unsigned char>(byte))) {
      return *key;
    }
  }
}

void Keyboard::waitForKey() {
  const RawMode raw(*this);
  console_.readByte(-1);
  discardTypeAhead();  // the rest of a key that sends a sequence
}

void Keyboard::discardTypeAhead() {
  decoder_ = KeyDecoder();
  console_.discardTypeAhead();
}

}  // namespace ravlin
