/*
 * Drives each way of ending the program over a fake console and checks the exit status, the text
 * shown and the input used up. The report's wording is tested on redirected output, where no
 * prompt can mix with it. The fixture then varies which directions are a terminal, since the
 * prompt needs both, and counts the runs of one end step.
 */
#include "driver/program_end.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "console/display.h"
#include "testing/dialogue.h"
#include "testing/fake_console.h"

namespace ravlin {
namespace {

// What fatalError writes on redirected output: nothing but the report.
std::string reportOf(int number, ErrorPlace place) {
  FakeConsole console;
  console.setTerminal(false, false);
  Dialogue dialogue(console);
  ProgramEnd end(dialogue.display, dialogue.keyboard);
  // The error number itself is the exit status, even for one that has no message of its own.
  EXPECT_EQ(number, end.fatalError(number, place));
  return console.output();
}

TEST(ErrorReportTest, IsOneLineOfItsOwnWithThePlaceInHexadecimal) {
  struct Case {
    int number;
    ErrorPlace place;
    const char* report;
  };
  // Small values show the padding to four digits, as 2 becomes 0002. The last three numbers share
  // the message used where there is none for the number.
  const Case cases[] = {
      {53, {0x1A2B, 0x02D9}, "\r\nFile not found in module QUARVELT at address 1A2B:02D9\r\n"},
      {61, {0x0E5B, 0x002A}, "\r\nDisk full in module QUARVELT at address 0E5B:002A\r\n"},
      {75, {0xFFFF, 0}, "\r\nPath/File access error in module QUARVELT at address FFFF:0000\r\n"},
      {1, {1, 2}, "\r\nUnprintable error in module QUARVELT at address 0001:0002\r\n"},
      {77, {1, 2}, "\r\nUnprintable error in module QUARVELT at address 0001:0002\r\n"},
      {255, {1, 2}, "\r\nUnprintable error in module QUARVELT at address 0001:0002\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(c.report, reportOf(c.number, c.place));
  }
}

class ProgramEndTest : public testing::Test {
 protected:
  // A console with both flags as given; on a terminal the start place is answered first.
  void useConsole(bool input, bool output) {
    console_.setTerminal(input, output);
    if (output && input) console_.addInput("\x1b[3;1R");
    // Built anew on each call, so a test can loop over several consoles. An end runs its sequence
    // only once, and a second pass with the old one would skip it.
    dialogue_ = std::make_unique<Dialogue>(console_);
    end_ = std::make_unique<ProgramEnd>(dialogue_->display, dialogue_->keyboard);
    end_->addEndStep([this] { ++endStepRuns_; });
  }

  FakeConsole console_;
  std::unique_ptr<Dialogue> dialogue_;
  std::unique_ptr<ProgramEnd> end_;
  int endStepRuns_ = 0;
};

TEST_F(ProgramEndTest, NormalEndShowsNothingAndIsZero) {
  useConsole(true, true);
  EXPECT_EQ(0, end_->endProgram());
  EXPECT_EQ(1, endStepRuns_);
  EXPECT_EQ(std::string::npos, console_.output().find("Hit any key"));
  // The second call returns early with the status already held, so the step count below stays at
  // 1.
  EXPECT_EQ(0, end_->endProgram()) << "the end runs once";
  EXPECT_EQ(1, endStepRuns_);
}

TEST_F(ProgramEndTest, FatalErrorWithRedirectedOutputWritesTheReportAndNoPrompt) {
  for (const auto& [input, output] : {std::pair{false, false}, {true, false}}) {
    SCOPED_TRACE(input);
    console_.clearOutput();
    useConsole(input, output);
    console_.addInput("k");
    // Taken after the key is queued, because unread keys pile up: the second pass starts with the
    // k the first one left.
    const std::size_t keys = console_.inputLeft();
    EXPECT_EQ(53, end_->fatalError(53, ErrorPlace{0x1A2B, 0x02D9}));
    EXPECT_EQ("\r\nFile not found in module QUARVELT at address 1A2B:02D9\r\n", console_.output());
    EXPECT_EQ(keys, console_.inputLeft()) << "no key awaited";
  }
}

// What was typed early is discarded after the prompt is shown, so it cannot end the wait; the k is
// the key that does. No input left means that the cursor answer and the k were both read.
TEST_F(ProgramEndTest, FatalErrorOnTheConsoleAwaitsOneKeyTypedAfterThePrompt) {
  useConsole(true, true);
  console_.addTypeAhead("typed early");
  console_.addInput("k");
  EXPECT_EQ(62, end_->fatalError(62, ErrorPlace{1, 2}));
  EXPECT_EQ(0u, console_.inputLeft());
  EXPECT_FALSE(console_.held()) << "the terminal is given back at the end";
  EXPECT_GE(console_.discards(), 1);
  EXPECT_NE(std::string::npos, console_.output().find("Hit any key to return to system"));
}

TEST_F(ProgramEndTest, BreakShowsBreakAndIs130) {
  // A break is kept in the same field as an error number, so it follows the same prompt rule:
  // shown with both directions on the terminal, left out when redirected.
  for (const auto& [input, output, prompt] :
       {std::tuple{true, true, true}, {false, false, false}}) {
    SCOPED_TRACE(input);
    console_.clearOutput();
    useConsole(input, output);
    // Queued only where a prompt will wait for it.
    if (prompt) console_.addInput("k");
    EXPECT_EQ(130, end_->endOnBreak());
    EXPECT_NE(std::string::npos, console_.output().find("*Break*"));
    EXPECT_EQ(prompt, console_.output().find("Hit any key") != std::string::npos);
    EXPECT_EQ(std::string::npos, console_.output().find("Redo from start"));
  }
}

}  // namespace
}  // namespace ravlin
