/*
 * Fills the caller's record answer by answer, then saves it and shows the closing text. An error
 * raised midway therefore leaves the record partly changed and the file unwritten. The extension
 * count is checked as it is typed, so the loop and the save that follow get one that fits.
 */
#include "config/setup_dialogue.h"

#include "config/configuration.h"
#include "console/display.h"
#include "console/keyboard_dialogue.h"
#include "runtime/services.h"

namespace ravlin {
namespace {

constexpr char kWorkDirectoryPrompt[] = " What is the work directory for Larkmoor? (C:\\LM\\WORK)";
constexpr char kAllfilesDirectoryPrompt[] =
    " What is the directory where your allfiles list resides?";
constexpr char kAllfilesNamePrompt[] = " What is the name of your allfiles list?";
constexpr char kExtensionsPrompt[] = " Do you have any special extensions you wish to lock out?";
constexpr char kCountPrompt[] = "How many different extensions do you wish to lock out?";
constexpr char kExtensionPrompt[] = " Enter the extension to lock out?";

// The count of extensions, asked again while it needs more slots than the record has.
float askExtensionCount(Display& display, Keyboard& keyboard) {
  // Only a count that fits leaves the loop: 20.5 is returned, 21 brings the message and the
  // question again.
  for (;;) {
    const float count = askNumber(display, keyboard, kCountPrompt);
    if (extensionCountFits(count)) return count;
    redoFromStart(display, errorMessage(error::kSubscriptOutOfRange));
  }
}

}  // namespace

void runSetup(Services& services, Configuration& configuration) {
  Display& display = services.display;
  Keyboard& keyboard = services.keyboard;
  display.clearScreen();
  display.printLine("");
  display.printLine("");
  configuration.workDirectory = askText(display, keyboard, kWorkDirectoryPrompt);
  configuration.allfilesDirectory = askText(display, keyboard, kAllfilesDirectoryPrompt);
  configuration.allfilesName = askText(display, keyboard, kAllfilesNamePrompt);
  const std::string extensionsAnswer = askText(display, keyboard, kExtensionsPrompt);

  // Cleared first, so that an answer not starting with Y or y, an empty one included, means no
  // extensions even if the record came in with some. Old texts in the slots then go unwritten.
  configuration.extensionCount = 0.0f;
  if (!extensionsAnswer.empty() && (extensionsAnswer[0] == 'Y' || extensionsAnswer[0] == 'y')) {
    configuration.extensionCount = askExtensionCount(display, keyboard);
    forEachExtension(configuration.extensionCount, [&](float index, int slot) {
      display.printText("EXTENSION ");
      display.printNumberLine(index);
      configuration.slot(slot) = askText(display, keyboard, kExtensionPrompt);
    });
  }

  // Comes before the closing text, so that a failed save raises its error instead of announcing a
  // finished setup.
  saveConfiguration(services.host, services.files, configuration);

  display.clearScreen();
  display.printLine("");
  display.printLine("");
  display.printLine(" You have now completed the setup routine.  To run this");
  display.printLine("program from now on use either /U or /W on the command Line to activate");
  display.printLine("the RAVLIN program.");
}

}  // namespace ravlin
