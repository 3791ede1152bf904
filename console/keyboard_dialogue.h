#ifndef RAVLIN_CONSOLE_KEYBOARD_DIALOGUE_H_
#define RAVLIN_CONSOLE_KEYBOARD_DIALOGUE_H_

// The keyboard dialogue: a question on the screen and one typed answer, taken through the
// line editor (console/line_editor.h) with the keys of the keyboard (console/keyboard.h).
//
// askText and askNumber write the prompt and "? " at the cursor (no item fit rule), take
// one entry, end the line and check the answer; one that does not fit is asked for again
// after "Redo from start" (behind the error's message when the number did not convert).
// askLine writes the prompt as it is and gives the whole entry unchanged. When standard
// output is not a terminal, the editing is not shown: the output holds the prompt, the
// entry as finally typed and the line end.
//
// Two things end a question early. The break key (Ctrl-C, or an interrupt held since
// before or coming during the entry) leaves the cursor behind the typed text and throws
// BreakRequest, for the program's entry to end through endOnBreak. The end of standard
// input before the entry is ended raises kInputPastEndOfFile.

#include <string>
#include <string_view>

#include "runtime/run_time_error.h"

namespace ravlin {

class Display;
class Keyboard;

/// Prompt, "? ", one entry; the answer by the item text rule (an empty entry gives the
/// empty text). Asks again while something but blanks follows the item.
std::string askText(Display& display, Keyboard& keyboard, std::string_view prompt,
                    const CallSite& site = CallSite::current());

/// Prompt, "? ", one entry; the answer is the number that parseNumber reads from the whole
/// entry (an empty entry gives 0). Asks again while text follows the number or the number
/// does not convert (kOverflow, kTypeMismatch, shown by their messages).
float askNumber(Display& display, Keyboard& keyboard, std::string_view prompt,
                const CallSite& site = CallSite::current());

/// The prompt unchanged (an empty one shows nothing), one entry; gives every character as
/// typed. No answer is refused.
std::string askLine(Display& display, Keyboard& keyboard, std::string_view prompt,
                    const CallSite& site = CallSite::current());

/// What a question shows for an answer that does not fit: a line end, the message of the
/// error that refused it (when one did) and a line end, then "Redo from start" and a line
/// end. The question is then asked again.
void redoFromStart(Display& display, std::string_view message = {});

}  // namespace ravlin

#endif  // RAVLIN_CONSOLE_KEYBOARD_DIALOGUE_H_
