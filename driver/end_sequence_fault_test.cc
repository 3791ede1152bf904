// The end sequence when closing the files fails: every failure reported once, in order,
// the other files closed whole, the key prompt once after every report.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "driver/program_end.h"
#include "testing/dialogue.h"
#include "testing/fake_console.h"
#include "testing/fake_host.h"
#include "testing/new_text_files.h"
#include "textio/text_file.h"

namespace ravlin {
namespace {

const std::string kOldList = "*.EXE\r\nOLD.ZIP     \r\nKEEP.ZIP    \r\n";

// Three files written and left open when the program ends; the end closes them.
class EndSequenceFaultTest : public testing::Test {
 protected:
  // Both directions are redirected, so no key prompt gets into the output. The end step is only
  // stored here and runs when a test ends the program, by which time the three files are open.
  EndSequenceFaultTest() {
    host_.setCurrentDirectory("/lm/work");
    host_.put("/lm/work/RAVLIN.BBS", kOldList);
    console_.setTerminal(false, false);
    end_.addEndStep([this] { files_.closeAllTextFiles(); });
    for (int number = 1; number <= 3; ++number) {
      openNewFile(host_, files_, nameOf(number), number);
      // Number n gets 20 + 30 n lines: all three have blocks handed over and a rest.
      for (int i = 0; i < linesOf(number); ++i) files_.writeLine(number, lineOf(number, i));
    }
  }

  static std::string nameOf(int number) { return "OUT" + std::to_string(number) + ".TXT"; }
  static std::string pathOf(int number) { return "/lm/work/" + nameOf(number); }
  // Gives 50, 80 and 110 lines for files 1, 2 and 3.
  static int linesOf(int number) { return 20 + 30 * number; }
  static std::string lineOf(int number, int i) {
    return "file " + std::to_string(number) + " line " + std::to_string(i);
  }
  // The whole text a file should hold once closed, for comparison with what reached the host: 790
  // bytes for file 1, as 10 lines take 15 bytes and 40 take 16, line ends included.
  static std::string everything(int number) {
    std::string text;
    for (int i = 0; i < linesOf(number); ++i) text += lineOf(number, i) + "\r\n";
    return text;
  }
  // Stops before the address, so a report matches whatever place raised it. The leading line end
  // makes sure the report starts on a line of its own.
  static std::string reportLine(const std::string& message) {
    return "\r\n" + message + " in module QUARVELT at address ";
  }
  std::size_t count(const std::string& what) const {
    std::size_t found = 0;
    for (auto at = console_.output().find(what); at != std::string::npos;
         at = console_.output().find(what, at + 1)) {
      ++found;
    }
    return found;
  }

  // The order of declaration matters: the dialogue is built from the console, the files from the
  // host, and the end from the dialogue's display and keyboard, so each must exist before the
  // next.
  FakeHost host_;
  FakeConsole console_;
  Dialogue dialogue_{console_};
  TextFiles files_{host_};
  ProgramEnd end_{dialogue_.display, dialogue_.keyboard};
};

TEST_F(EndSequenceFaultTest, FailedCloseIsReportedAndTheOtherFilesAreClosedWhole) {
  // Set after the fixture has handed over its full blocks, so the write that fails is the one
  // closing makes for the rest of file 2.
  host_.failOn(HostCall::kWrite, 1, ENOSPC, pathOf(2));
  const std::string written2 = host_.text(pathOf(2));  // the blocks handed over before
  end_.fatalError(error::kFileNotFound, ErrorPlace{0x1A2B, 0x02D9});
  EXPECT_EQ(1u, count(reportLine("File not found")));
  EXPECT_EQ(1u, count(reportLine("Disk full")));
  // fatalError writes its own report before it runs any end step, so the closing error can only
  // come second.
  EXPECT_LT(console_.output().find("File not found"), console_.output().find("Disk full"));
  EXPECT_EQ(everything(1), host_.text(pathOf(1)));
  EXPECT_EQ(written2, host_.text(pathOf(2))) << "the rest of its block is lost, no more";
  EXPECT_EQ(everything(3), host_.text(pathOf(3)));
  EXPECT_EQ(kOldList, host_.text("/lm/work/RAVLIN.BBS"));
  EXPECT_EQ(0u, host_.openHandleCount());
}

TEST_F(EndSequenceFaultTest, DiskTakingPartOfTheLastWriteOutKeepsWhatItTook) {
  // Room for the rests of files 1 and 2 and 100 bytes of file 3's; file 3 closes last.
  std::size_t onDisk = kOldList.size();
  for (int number = 1; number <= 3; ++number) onDisk += host_.text(pathOf(number)).size();
  // What files 1 and 2 still hold in memory: their whole text less the blocks already on the disk.
  const std::size_t rests = everything(1).size() + everything(2).size() -
                            host_.text(pathOf(1)).size() - host_.text(pathOf(2)).size();
  const std::size_t kept3 = host_.text(pathOf(3)).size() + 100;
  // Files 1 and 2 fit to the last byte, which leaves exactly 100 bytes for file 3, so its last
  // write is taken only in part.
  host_.setCapacity(onDisk + rests + 100);
  end_.endProgram();
  EXPECT_EQ(1u, count(reportLine("Disk full")));
  EXPECT_EQ(everything(1), host_.text(pathOf(1)));
  EXPECT_EQ(everything(2), host_.text(pathOf(2)));
  EXPECT_EQ(everything(3).substr(0, kept3), host_.text(pathOf(3)));
  EXPECT_EQ(0u, host_.openHandleCount());
}

// One run of the end step can raise only one error, so two reports need two failed runs and a
// third that finishes.
TEST_F(EndSequenceFaultTest, EachFailureOfTheEndIsReportedOnceAndTheSequenceGoesOn) {
  host_.failOn(HostCall::kWrite, 1, EIO, pathOf(1));
  host_.failOn(HostCall::kClose, 1, EROFS, pathOf(2));
  end_.endProgram();
  EXPECT_EQ(1u, count(reportLine("Device I/O error")));
  EXPECT_EQ(1u, count(reportLine("Permission denied")));
  EXPECT_LT(console_.output().find("Device I/O error"),
            console_.output().find("Permission denied"));
  EXPECT_EQ(everything(2), host_.text(pathOf(2))) << "written out before its close failed";
  EXPECT_EQ(everything(3), host_.text(pathOf(3)));
  // Holds for file 2 as well: a close that fails must still give up its handle, or the repeated
  // step would meet it again.
  EXPECT_EQ(0u, host_.openHandleCount());
}

// The fixture's console is redirected, which rules the prompt out, so this test puts a second
// dialogue and end around the same open files. The fixture's own end is never run.
TEST_F(EndSequenceFaultTest, KeyPromptFollowsOnceAfterEveryReportOfTheEnd) {
  FakeConsole terminal;
  // Queued ahead of the key because the answer must be the first input read.
  terminal.addInput("\x1b[5;1R");  // where the cursor stands, asked at start
  terminal.addInput("k");
  Dialogue dialogue(terminal);
  ProgramEnd end(dialogue.display, dialogue.keyboard);
  end.addEndStep([this] { files_.closeAllTextFiles(); });
  host_.failOn(HostCall::kWrite, 1, ENOSPC, pathOf(1));
  host_.failOn(HostCall::kWrite, 1, ENOSPC, pathOf(3));
  end.fatalError(error::kFileNotFound, ErrorPlace{1, 2});
  const std::string& shown = terminal.output();
  const auto prompt = shown.find("Hit any key to return to system");
  ASSERT_NE(std::string::npos, prompt);
  EXPECT_EQ(std::string::npos, shown.find("Hit any key", prompt + 1));
  // rfind takes the last such report, which puts the prompt behind all of them.
  EXPECT_LT(shown.rfind("Disk full"), prompt);
  EXPECT_EQ(0u, terminal.inputLeft()) << "one key awaited";
  EXPECT_EQ(everything(2), host_.text(pathOf(2)));
}

}  // namespace
}  // namespace ravlin
