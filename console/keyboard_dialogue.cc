#include "console/keyboard_dialogue.h"

#include <algorithm>
#include <string>

#include "console/display.h"
#include "console/keyboard.h"
#include "console/line_editor.h"
#include "console/screen.h"
#include "textio/item_text.h"
#include "textio/number_text.h"

namespace ravlin {
namespace {

constexpr std::string_view kQuestionMark = "? ";
// The screen that redirected output stands for, on which its lines are edited unseen.
constexpr int kUnseenColumns = 80;
constexpr int kUnseenLines = 25;

// How many cells `prompt` takes written at the cursor by the character rule.
std::size_t writePrompt(Display& display, Screen* shown, std::string_view prompt) {
  if (shown == nullptr) {
    display.writeDirect(prompt);
    return 0;
  }
  const long columns = shown->columns();
  // The cursor's cell counted from the start, as if no line had scrolled away; a cursor
  // that starts on the last line stands a line below the one it is put on.
  const auto offset = [&] {
    const long line = static_cast<long>(shown->line()) + (shown->scrollPending() ? 1 : 0);
    return (line + shown->scrollCount()) * columns + shown->column();
  };
  const long before = offset();
  display.writeDirect(prompt);
  return static_cast<std::size_t>(std::max(offset() - before, 0L));
}

// The prompt at the cursor, then one typed line; gives its text with the cursor behind
// it. On a terminal the line is drawn as it is edited, and laid out anew with its prompt
// when the window's width changes; redirected output gets the text as finally entered,
// so the editing runs on a screen model that nothing shows.
std::string enterLine(Display& display, Keyboard& keyboard, std::string_view prompt,
                      const CallSite& site) {
  Screen unseen(kUnseenColumns, kUnseenLines);
  Screen* const shown = display.screen();
  const std::size_t promptCells = writePrompt(display, shown, prompt);
  LineEditor editor(shown != nullptr ? *shown : unseen);
  editor.start(promptCells);

  Key last;
  {
    const Keyboard::TypedLine typing(keyboard);
    for (;;) {
      display.showCursor(editor.mode() == LineEditor::Mode::kInsert
                             ? Display::CursorShape::kBlock
                             : Display::CursorShape::kUnderline);
      last = keyboard.nextKey();
      if (last.code == KeyCode::kScreenChanged) {
        int linesUp = 0;
        if (display.catchUpWithTerminal(linesUp)) editor.relayout(linesUp);
        continue;
      }
      if (last.code == KeyCode::kEndOfInput) break;
      const LineEditor::Step step = editor.feed(last);
      if (step == LineEditor::Step::kEnded || step == LineEditor::Step::kBreak) break;
    }
    display.hideCursor();
  }
  editor.finish();
  if (shown == nullptr && !keyboard.linesEchoed()) display.writeDirect(editor.text());
  // What was typed stands before the report of the end of input, or before "*Break*".
  if (last.code == KeyCode::kEndOfInput) raiseError(error::kInputPastEndOfFile, site);
  if (last.code == KeyCode::kBreak) throw BreakRequest{};
  return editor.text();
}

// The line end behind a typed line, unless the terminal's own echo showed it.
void endTypedLine(Display& display, const Keyboard& keyboard) {
  if (keyboard.linesEchoed()) {
    display.lineEndedByTheTerminal();
  } else {
    display.lineEnd();
  }
}

// A question of askText and askNumber: the prompt and "? " by the character rule, the
// typed line, the line end.
std::string askQuestion(Display& display, Keyboard& keyboard, std::string_view prompt,
                        const CallSite& site) {
  std::string answer =
      enterLine(display, keyboard, std::string(prompt).append(kQuestionMark), site);
  endTypedLine(display, keyboard);
  return answer;
}

}  // namespace

void redoFromStart(Display& display, std::string_view message) {
  if (!message.empty()) {
    display.lineEnd();
    display.writeDirect(message);
  }
  display.lineEnd();
  display.writeDirect("Redo from start");
  display.lineEnd();
}

std::string askText(Display& display, Keyboard& keyboard, std::string_view prompt,
                    const CallSite& site) {
  for (;;) {
    const std::string answer = askQuestion(display, keyboard, prompt, site);
    ItemText item = takeItemText(answer);
    if (itemFillsAnswer(answer, item)) return std::move(item.value);
    redoFromStart(display);
  }
}

float askNumber(Display& display, Keyboard& keyboard, std::string_view prompt,
                const CallSite& site) {
  for (;;) {
    const std::string answer = askQuestion(display, keyboard, prompt, site);
    const ParsedNumber number = readNumber(answer);
    if (number.refusal) {
      redoFromStart(display, errorMessage(number.refusal));
    } else if (number.rest < answer.size()) {
      redoFromStart(display);
    } else {
      return number.value;
    }
  }
}

std::string askLine(Display& display, Keyboard& keyboard, std::string_view prompt,
                    const CallSite& site) {
  std::string answer = enterLine(display, keyboard, prompt, site);
  endTypedLine(display, keyboard);
  return answer;
}

}  // namespace ravlin
