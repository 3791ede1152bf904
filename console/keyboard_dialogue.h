#ifndef RAVLIN_CONSOLE_KEYBOARD_DIALOGUE_H_
#define RAVLIN_CONSOLE_KEYBOARD_DIALOGUE_H_

// The keyboard dialogue: a question on the screen and one typed answer, taken through the
// line editor (console/line_editor.h) with the keys of the keyboard (console/keyboard.h).
//
// askText and askNumber write the prompt and "? " at the cursor (no item fit rule), take
// one typed line, end the line and check the answer; one that does not fit is asked for again
// after "Redo from start" (behind the error's message when the number did not convert).
// askLine writes the prompt as it is and gives the whole typed line unchanged. When standard
// output is not a terminal, the editing is not shown: the output holds the prompt, the
// line as finally typed and the line end.
//
// Two things end a question early. The break key (Ctrl-C, or an interrupt held since
// before or coming while the line is typed) leaves the cursor behind the typed text and throws
// BreakRequest, for runProgram to end through endOnBreak. The end of standard input
// before the line is ended raises kInputPastEndOfFile.

#include <string>
#include <string_view>

#include "runtime/run_time_error.h"

namespace ravlin {

class Display;
class Keyboard;

/// Prompt, "? ", one typed line; the answer by the item text rule (an empty line gives the
/// empty text). Asks again while something but blanks follows the item.
std::string askText(Display& display, Keyboard& keyboard, std::string_view prompt,
                    const CallSite& site = CallSite::current());

/// Prompt, "? ", one typed line; the answer is the number that parseNumber reads from the
/// whole line (an empty line gives 0). Asks again while text follows the number or the number
/// does not convert (kOverflow, kTypeMismatch, shown by their messages).
float askNumber(Display& display, Keyboard& keyboard, std::string_view prompt,
                const CallSite& site = CallSite::current());

/// The prompt unchanged (an empty one shows nothing), one typed line; gives every character
/// as typed. No answer is refused.
std::string askLine(Display& display, Keyboard& keyboard, std::string_view prompt,
                    const CallSite& site = CallSite::current());

/// What a question shows for an answer that does not fit: a line end, the message of the
/// error that refused it (when one did) and a line end, then "Redo from start" and a line
/// end. The question is then asked again.
void redoFromStart(Display& display, std::string_view message = {});

}  // namespace ravlin

#endif  // RAVLIN_CONSOLE_KEYBOARD_DIALOGUE_H_
