#include "config/setup_dialogue.h"

#include "config/configuration.h"
#include "runtime/services.h"
#include "console/display.h"
#include "console/keyboard_dialogue.h"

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
float askExtensionCount(Display& display) {
  for (;;) {
    const float count = askNumber(display, kCountPrompt);
    try {
      checkExtensionCount(count);
      return count;
    } catch (const RunTimeError& failure) {
      display.lineEnd();
      display.writeDirect(errorMessage(failure.number()));
      display.lineEnd();
      display.writeDirect("Redo from start");
      display.lineEnd();
    }
  }
}

}  // namespace

void runSetup(Services& services, Configuration& configuration) {
  Display& display = services.display;
  display.clearScreen();
  display.printLine("");
  display.printLine("");
  configuration.workDirectory = askText(display, kWorkDirectoryPrompt);
  configuration.allfilesDirectory = askText(display, kAllfilesDirectoryPrompt);
  configuration.allfilesName = askText(display, kAllfilesNamePrompt);
  const std::string extensionsAnswer = askText(display, kExtensionsPrompt);

  configuration.extensionCount = 0.0f;
  if (!extensionsAnswer.empty() && (extensionsAnswer[0] == 'Y' || extensionsAnswer[0] == 'y')) {
    configuration.extensionCount = askExtensionCount(display);
    forEachExtension(configuration.extensionCount, [&](float index, int slot) {
      display.printText("EXTENSION ");
      display.printNumberLine(index);
      configuration.slot(slot) = askText(display, kExtensionPrompt);
    });
  }

  saveConfiguration(services.files, configuration);

  display.clearScreen();
  display.printLine("");
  display.printLine("");
  display.printLine(" You have now completed the setup routine.  To run this");
  display.printLine("program from now on use either /U or /W on the command Line to activate");
  display.printLine("the RAVLIN program.");
}

}  // namespace ravlin
