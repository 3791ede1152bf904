#include "console/keyboard_dialogue.h"

#include <optional>

#include "platform/console.h"
#include "console/key_decoder.h"
#include "console/display.h"
#include "textio/item_text.h"
#include "console/line_editor.h"
#include "textio/number_text.h"
#include "console/screen.h"

namespace ravlin {

namespace {

constexpr std::string_view kQuestionMark = "? ";
constexpr std::string_view kRedoFromStart = "Redo from start";

// How long one wait for a key lasts before the interrupt flag is looked at again: a
// SIGINT (Ctrl-C while standard input is redirected, or from elsewhere) does not always
// cut a wait short.
constexpr int kKeyWaitMs = 200;

// Raw mode for the time of one entry; the cursor shown while keys are awaited is hidden
// again on every way out.
class EntrySession {
 public:
  explicit EntrySession(Display& display) : display_(display) {
    display_.console().enterRawMode();
  }
  ~EntrySession() {
    display_.hideCursor();
    display_.console().leaveRawMode();
  }
  EntrySession(const EntrySession&) = delete;
  EntrySession& operator=(const EntrySession&) = delete;

 private:
  Display& display_;
};

// The keys of one entry, from a terminal or from redirected standard input.
class KeyReader {
 public:
  explicit KeyReader(Display& display)
      : display_(display),
        console_(display.console()),
        terminal_(console_.inputIsTerminal()),
        redirected_(display.inputAfterCarriageReturn()) {}

  Key next(const CallSite& site) {
    const Key key = terminal_ ? nextFromTerminal(site) : nextFromRedirected(site);
    display_.inputAfterCarriageReturn() = redirected_.afterCarriageReturn();
    return key;
  }

 private:
  Key nextFromTerminal(const CallSite& site) {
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
        raiseError(error::kInputPastEndOfFile, site);
      }
    }
  }

  Key nextFromRedirected(const CallSite& site) {
    for (;;) {
      if (console_.takeInterrupt()) return Key::of(KeyCode::kBreak);
      const int byte = console_.readByte(kKeyWaitMs);
      if (byte == Console::kEndOfInput) raiseError(error::kInputPastEndOfFile, site);
      if (byte < 0) continue;
      if (const std::optional<Key> key = redirected_.feed(static_cast<unsigned char>(byte))) {
        return *key;
      }
    }
  }

  Display& display_;
  Console& console_;
  const bool terminal_;
  KeyDecoder decoder_;
  RedirectedKeys redirected_;
};

// One line entry at the cursor; gives the entry's text with the cursor behind it. On a
// terminal the entry is drawn as it is edited; redirected output gets the text as finally
// entered, so the editing runs on a copy of the screen model that nothing shows.
std::string enterLine(Display& display, const CallSite& site) {
  const bool shown = display.console().outputIsTerminal();
  std::optional<Screen> unseen;
  if (!shown) unseen.emplace(display.screen());
  LineEditor entry(shown ? display.screen() : *unseen);
  entry.start();

  bool broke = false;
  {
    EntrySession session(display);
    KeyReader keys(display);
    try {
      for (;;) {
        display.showCursor(entry.mode() == LineEditor::Mode::kInsert
                               ? Display::CursorShape::kBlock
                               : Display::CursorShape::kUnderline);
        const LineEditor::Step step = entry.feed(keys.next(site));
        if (step == LineEditor::Step::kEnded) break;
        if (step == LineEditor::Step::kBreak) {
          broke = true;
          break;
        }
      }
    } catch (const RunTimeError&) {
      // The end of input: the report follows what was typed.
      entry.finish();
      if (!shown) display.writeDirect(entry.text());
      throw;
    }
  }
  entry.finish();
  if (!shown) display.writeDirect(entry.text());
  // "*Break*" goes behind the text typed so far.
  if (broke) throw BreakRequest{};
  return entry.text();
}

// A question of askText and askNumber: the prompt and "? " by the character rule, the
// entry, the line end.
std::string askQuestion(Display& display, std::string_view prompt, const CallSite& site) {
  display.writeDirect(prompt);
  display.writeDirect(kQuestionMark);
  std::string answer = enterLine(display, site);
  display.lineEnd();
  return answer;
}

void redoFromStart(Display& display) {
  display.lineEnd();
  display.writeDirect(kRedoFromStart);
  display.lineEnd();
}

}  // namespace

std::string askText(Display& display, std::string_view prompt, const CallSite& site) {
  for (;;) {
    const std::string answer = askQuestion(display, prompt, site);
    ItemText item = takeItemText(answer);
    if (itemFillsAnswer(answer, item)) return std::move(item.value);
    redoFromStart(display);
  }
}

float askNumber(Display& display, std::string_view prompt, const CallSite& site) {
  for (;;) {
    const std::string answer = askQuestion(display, prompt, site);
    try {
      const ParsedNumber number = parseNumber(answer, site);
      if (number.rest >= answer.size()) return number.value;
    } catch (const RunTimeError& failure) {
      display.lineEnd();
      display.writeDirect(errorMessage(failure.number()));
    }
    redoFromStart(display);
  }
}

std::string askLine(Display& display, std::string_view prompt, const CallSite& site) {
  display.writeDirect(prompt);
  std::string answer = enterLine(display, site);
  display.lineEnd();
  return answer;
}

}  // namespace ravlin
