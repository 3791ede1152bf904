#include "driver/program_end.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "console/display.h"
#include "console/keyboard.h"

namespace ravlin {
namespace {

constexpr char kModuleName[] = "QUARVELT";
constexpr auto kKeyPromptPause = std::chrono::milliseconds(200);

std::string hex4(unsigned value) {
  char digits[5];
  std::snprintf(digits, sizeof digits, "%04X", value & 0xFFFFu);
  return digits;
}

// The report's one line, without its line ends.
std::string reportLine(int number, ErrorPlace place) {
  std::string report(errorMessage(number));
  report += " in ";
  report += "module ";
  report += kModuleName;
  report += " at address ";
  report += hex4(place.segment) + ":" + hex4(place.offset);
  return report;
}

}  // namespace

ProgramEnd::ProgramEnd(Display& display, Keyboard& keyboard)
    : display_(display), keyboard_(keyboard) {}

void ProgramEnd::addEndStep(std::function<void()> step) { endSteps_.push_back(std::move(step)); }

void ProgramEnd::writeReport(int number, ErrorPlace place) {
  currentError_ = number;
  display_.lineEnd();
  display_.writeDirect(reportLine(number, place));
  display_.lineEnd();
  display_.flush();
}

int ProgramEnd::fatalError(int number, ErrorPlace place) {
  writeReport(number, place);
  return runEndSequence();
}

int ProgramEnd::endProgram() {
  currentError_.reset();
  return runEndSequence();
}

int ProgramEnd::endOnBreak() {
  keyboard_.discardTypeAhead();
  display_.writeDirect("*Break*");
  currentError_ = exit_status::kBreak;
  return runEndSequence();
}

int ProgramEnd::runEndSequence() {
  // Exactly one end runs; a second request finds the sequence done.
  if (ended_) return currentError_.value_or(exit_status::kNormal);
  // A step that fails has its error reported, and the sequence begins again with what is
  // still left to close.
  for (bool finished = false; !finished;) {
    try {
      for (const auto& step : endSteps_) step();
      finished = true;
    } catch (const RunTimeError& failure) {
      writeReport(failure.number(), failure.place());
    }
  }
  ended_ = true;
  if (currentError_ && keyboard_.fromTerminal() && display_.onTerminal()) keyPrompt();
  display_.restoreTerminal();
  keyboard_.releaseTerminal();
  return currentError_.value_or(exit_status::kNormal);
}

void ProgramEnd::keyPrompt() {
  display_.lineEnd();
  display_.writeDirect("Hit any key to return to system");
  display_.flush();
  std::this_thread::sleep_for(kKeyPromptPause);
  keyboard_.discardTypeAhead();
  // Any key ends the wait; a resized window or a run continued after a stop is no key,
  // and the screen is drawn anew for it.
  while (keyboard_.nextKey().code == KeyCode::kScreenChanged) {
    int linesUp = 0;
    display_.catchUpWithTerminal(linesUp);
    display_.flush();
  }
  keyboard_.discardTypeAhead();  // the rest of a key that sends a sequence
  display_.lineEnd();
}

}  // namespace ravlin
