/*
 * Builds the print operations from steps that the concrete displays supply. The fit rule must run
 * before the write, as it judges the whole item against the columns left; present comes last.
 */
#include "console/display.h"

#include "console/redirected_display.h"
#include "console/terminal_display.h"
#include "platform/console.h"
#include "textio/number_text.h"

namespace ravlin {

void Display::printText(std::string_view text) {
  fitItem(text.size());
  write(text);
  present();
}

void Display::printLine(std::string_view text) {
  fitItem(text.size());
  write(text);
  endLine();
  present();
}

// Each item is fitted separately: from column 1 of 80, 40 then 50 characters take two lines.
void Display::printTextAndLine(std::string_view text, std::string_view line) {
  printText(text);
  printLine(line);
}

void Display::printNumberLine(float value) { printLine(printedForm(value)); }

void Display::writeDirect(std::string_view bytes) {
  write(bytes);
  present();
}

void Display::lineEnd() {
  endLine();
  present();
}

std::unique_ptr<Display> makeDisplay(Console& console) {
  if (console.outputIsTerminal()) return std::make_unique<TerminalDisplay>(console);
  return std::make_unique<RedirectedDisplay>(console);
}

}  // namespace ravlin
