/*
 * Turns the console's bytes into one stream of keys, with interrupts, window changes and the end
 * of input arriving as keys too. Each call for a key takes the terminal path or the redirected
 * path, and both loop over short reads so that a held interrupt or a changed window is noticed
 * while no byte comes. The decoder keeps unfinished sequences and finished keys between calls.
 */
#include "console/keyboard.h"

#include <optional>

#include "platform/console.h"

namespace ravlin {
namespace {

// How long one wait for a key lasts before the interrupt flag and the window are looked
// at again: a signal does not always cut a wait short.
constexpr int kKeyWaitMs = 200;

}  // namespace

// The counters start at their present values, so changes from before construction are not
// reported.
Keyboard::Keyboard(Console& console)
    : console_(console),
      decoder_(console.characterSet()),
      windowChangesSeen_(console.windowChanges()),
      resumptionsSeen_(console.resumptions()) {}

Keyboard::~Keyboard() { console_.releaseTerminal(); }

void Keyboard::holdTerminal() { console_.holdTerminal(); }

void Keyboard::releaseTerminal() { console_.releaseTerminal(); }

Keyboard::TypedLine::TypedLine(Keyboard& keyboard) : keyboard_(keyboard) {
  keyboard_.console_.setSignalKeysAreKeys(true);
}

// Switches the mode off instead of restoring an earlier state, so these scopes must not be nested.
Keyboard::TypedLine::~TypedLine() { keyboard_.console_.setSignalKeysAreKeys(false); }

bool Keyboard::linesEchoed() const { return console_.echoesTypedLines(); }

bool Keyboard::fromTerminal() const { return console_.inputIsTerminal(); }

bool Keyboard::screenChanged() {
  const unsigned windowChanges = console_.windowChanges();
  const unsigned resumptions = console_.resumptions();
  // Several changes give one report: with 2 seen and 4 counted, this call is true and the next
  // false.
  if (windowChanges == windowChangesSeen_ && resumptions == resumptionsSeen_) return false;
  windowChangesSeen_ = windowChanges;
  resumptionsSeen_ = resumptions;
  return true;
}

Key Keyboard::nextKey() {
  return console_.inputIsTerminal() ? nextTerminalKey() : nextRedirectedKey();
}

Key Keyboard::nextTerminalKey() {
  for (;;) {
    if (console_.takeInterrupt()) return Key::of(KeyCode::kBreak);
    if (const std::optional<Key> key = decoder_.nextKey()) return *key;
    const bool inSequence = decoder_.inSequence();
    // An open sequence is finished first, so a screen change never splits it.
    if (!inSequence && screenChanged()) return Key::of(KeyCode::kScreenChanged);
    const int byte = console_.readByte(inSequence ? KeyDecoder::kEscapeWaitMs : kKeyWaitMs);
    if (byte >= 0) {
      decoder_.feed(static_cast<unsigned char>(byte));
    } else if (inSequence) {
      // End of input also lands here while a sequence is open, so the pending bytes become a key
      // first.
      decoder_.timedOut();
    } else if (byte == Console::kEndOfInput) {
      return Key::of(KeyCode::kEndOfInput);
    }
  }
}

Key Keyboard::nextRedirectedKey() {
  for (;;) {
    if (console_.takeInterrupt()) return Key::of(KeyCode::kBreak);
    if (screenChanged()) return Key::of(KeyCode::kScreenChanged);
    const int byte = console_.readByte(kKeyWaitMs);
    if (byte == Console::kEndOfInput) return Key::of(KeyCode::kEndOfInput);
    if (byte < 0) continue;
    if (const std::optional<Key> key = redirected_.feed(static_cast<unsigned char>(byte))) {
      return *key;
    }
  }
}

void Keyboard::discardTypeAhead() {
  // Drops queued keys and a half-read sequence; redirected_ keeps its state.
  decoder_ = KeyDecoder(console_.characterSet());
  console_.discardTypeAhead();
}

}  // namespace ravlin
