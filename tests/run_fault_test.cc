// A whole run on the fake host whose service steps fail twice: both failures are reported
// in order, every file is closed, and the old list stays as it was.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "driver/program.h"
#include "runtime/run_time_error.h"
#include "testing/fake_console.h"
#include "testing/fake_host.h"
#include "testing/text_lines.h"

namespace ravlin {
namespace {

const std::string kOldList = "*.EXE\r\nOLD.ZIP     \r\nKEEP.ZIP    \r\n";
const std::string kTempPath = "/lm/work/TEMP.BBS";

// A whole update run on the fake host: the allfiles list fails to be read in the middle of
// the first pass, and then the end's closing of the new list fails too. Both are reported,
// in that order; every file is closed; the new list keeps all that was written to it; the
// old list is untouched.
TEST(RunFaultTest, FailureWhileTheEndClosesTheNewListIsReportedAfterTheFirst) {
  FakeHost host;
  host.setCurrentDirectory("/lm/work");
  host.put("/lm/work/GAVO.DAT", "\\LM\\WORK\r\n\\LM\\FILES\r\nALL.TXT\r\n 1 \r\nEXE\r\n");
  host.put("/lm/work/RAVLIN.BBS", kOldList);
  // More than any block the host is asked for at once, so that the list is read in parts.
  host.put("/lm/files/ALL.TXT", numberedLines("NEW", 20000));
  host.failOn(HostCall::kRead, 2, EIO, "/lm/files/ALL.TXT");
  host.failOn(HostCall::kClose, 1, EROFS, kTempPath);
  // The end removes the failed run's new list; here the host refuses, so that what the
  // list held can be seen. The refusal is no error of the run.
  host.failOn(HostCall::kRemoveName, 2, EPERM, kTempPath);
  FakeConsole console;
  console.setTerminal(false, false);
  console.addInput("\r\n");

  const int status = runProgram({"U"}, host, console);
  const std::string& output = console.output();
  const auto ioError = output.find("\r\nDevice I/O error in module QUARVELT at address ");
  const auto denied = output.find("\r\nPermission denied in module QUARVELT at address ");
  ASSERT_NE(std::string::npos, ioError) << output.substr(output.size() - 300);
  ASSERT_NE(std::string::npos, denied) << output.substr(output.size() - 300);
  EXPECT_LT(ioError, denied);
  std::size_t reports = 0;
  for (auto at = output.find(" in module QUARVELT"); at != std::string::npos;
       at = output.find(" in module QUARVELT", at + 1)) {
    ++reports;
  }
  EXPECT_EQ(2u, reports) << "the refused removal is no third";
  // Each report makes its error the current one, so the status is that of the last.
  EXPECT_EQ(error::kPermissionDenied, status);
  EXPECT_EQ(0u, host.openHandleCount());
  EXPECT_EQ(kOldList, host.text("/lm/work/RAVLIN.BBS"));

  // The new list: the pattern, then whole lines of the names added before the failure,
  // each of which the screen reported.
  const std::string temp = host.text(kTempPath);
  // The first line is the skipped first item.
  const std::string whole = "*.EXE\r\n" + numberedLines("NEW", 20000).substr(7);
  ASSERT_GT(temp.size(), std::string("*.EXE\r\n").size());
  EXPECT_TRUE(whole.compare(0, temp.size(), temp) == 0)
      << "the new list is not the start of the whole one: " << temp.substr(0, 40);
  EXPECT_EQ("\r\n", temp.substr(temp.size() - 2)) << "no line cut off";
  const std::size_t lastStart = temp.rfind("\r\n", temp.size() - 3) + 2;
  const std::string lastName = temp.substr(lastStart, temp.size() - 2 - lastStart);
  EXPECT_NE(std::string::npos,
            output.find("Adding the file " + lastName + " To the RAVLIN.BBS file!"))
      << "what the screen reported is in the file";
}

}  // namespace
}  // namespace ravlin
