#ifndef RAVLIN_TESTING_DIALOGUE_H_
#define RAVLIN_TESTING_DIALOGUE_H_

// For tests: the console side of the program over one console, made as runProgram makes
// them: the display and the keyboard.

#include <memory>

#include "console/display.h"
#include "console/keyboard.h"

namespace ravlin {

// The display starts itself when it first draws.
struct Dialogue {
  explicit Dialogue(Console& console_)
      : console(console_), owned(makeDisplay(console_)), display(*owned), keyboard(console_) {}

  Console& console;
  std::unique_ptr<Display> owned;
  Display& display;
  Keyboard keyboard;
};

}  // namespace ravlin

#endif  // RAVLIN_TESTING_DIALOGUE_H_
