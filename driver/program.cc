#include "driver/program.h"

#include <array>
#include <memory>
#include <new>

#include "blocklist/list_modes.h"
#include "config/configuration.h"
#include "config/setup_dialogue.h"
#include "console/display.h"
#include "console/keyboard.h"
#include "driver/board_owner.h"
#include "driver/command_tail.h"
#include "driver/program_end.h"
#include "runtime/services.h"
#include "textio/text_file.h"

namespace ravlin {
namespace {

struct ModeRow {
  char letter;
  void (*run)(Services&, Configuration&);
};

// Tested in this order against the one mode letter, so at most one mode runs.
constexpr std::array<ModeRow, 3> kModeTable{{
    {'S',
     [](Services& services, Configuration& configuration) { runSetup(services, configuration); }},
    {'U',
     [](Services& services, Configuration& configuration) {
       loadConfiguration(services.files, configuration);
       updateList(services, configuration);
     }},
    {'W',
     [](Services& services, Configuration& configuration) {
       loadConfiguration(services.files, configuration);
       buildList(services, configuration);
     }},
}};

}  // namespace

int runProgram(const std::vector<std::string>& arguments, Host& host, Console& console) {
  const std::unique_ptr<Display> display = makeDisplay(console);
  Keyboard keyboard(console);
  TextFiles files(host);
  ProgramEnd end(*display, keyboard);
  end.addEndStep([&files] { files.closeAllTextFiles(); });
  // A run that fails leaves no new list of its own behind.
  end.addEndStep([&files] { files.removeNewFiles(); });
  Services services{host, files, *display, keyboard};
  Configuration configuration;

  try {
    const std::optional<char> letter = modeLetter(commandTail(arguments));
    for (const ModeRow& row : kModeTable) {
      if (letter != row.letter) continue;
      // From here to the end the keys are the run's: kept, not echoed. A tail without a
      // mode leaves the terminal alone and its keys to the shell.
      keyboard.holdTerminal();
      takeBoardOwnersIdentity(host);
      row.run(services, configuration);
    }
    return end.endProgram();
  } catch (const RunTimeError& failure) {
    return end.fatalError(failure.number(), failure.place());
  } catch (const BreakRequest&) {
    return end.endOnBreak();
  } catch (const std::bad_alloc&) {
    return end.fatalError(error::kOutOfMemory, ErrorPlace::of(CallSite::current()));
  }
}

}  // namespace ravlin
