// The questions a Linux command answers (--help, -h, --version) through the binary, and
// the DOS rule for every other command tail.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/binary_run.h"

namespace ravlin {
namespace {

using testing_support::Board;
using testing_support::endsWithReport;

// The upstream version of the package's latest changelog entry: "ravlin (1.0.0-1) ...".
std::string changelogVersion() {
  std::ifstream changelog(std::filesystem::path(RAVLIN_SOURCE_DIR) / "debian/changelog");
  std::string first;
  std::getline(changelog, first);
  const auto open = first.find('(');
  const auto hyphen = first.rfind('-', first.find(')'));
  if (open == std::string::npos || hyphen == std::string::npos) return "<no version>";
  return first.substr(open + 1, hyphen - open - 1);
}

TEST(CommandLineTest, HelpPrintsTheUsageOnStandardOutput) {
  Board board;
  const auto help = board.run({"--help"});
  EXPECT_EQ(0, help.status);
  EXPECT_TRUE(help.output.starts_with("Usage: ravlin [/]S|U|W\n")) << help.output;
  for (const char* named :
       {"setup", "full build", "update", "--help", "-h", "--version", "ravlin(1)"}) {
    EXPECT_NE(std::string::npos, help.output.find(named)) << "the usage names " << named;
  }
  EXPECT_TRUE(help.output.ends_with(".\n"));
  EXPECT_EQ(std::string::npos, help.output.find('\r')) << "Linux line ends";
  std::istringstream lines(help.output);
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    EXPECT_LE(line.size(), 80u) << line;
  }
  EXPECT_LE(count, 24) << "short: one screen";

  const auto h = board.run({"-h"});
  EXPECT_EQ(0, h.status);
  EXPECT_EQ(help.output, h.output);
  EXPECT_TRUE(std::filesystem::is_empty(board.root())) << "no file touched";
}

TEST(CommandLineTest, VersionPrintsTheVersion) {
  Board board;
  const auto version = board.run({"--version"});
  EXPECT_EQ(0, version.status);
  EXPECT_EQ("ravlin " + changelogVersion() + "\n", version.output);
  EXPECT_TRUE(std::filesystem::is_empty(board.root())) << "no file touched";
}

// Only the exact single arguments are questions: every other tail is read by the DOS rule,
// so a tail without a mode letter does nothing and one with a mode runs it.
TEST(CommandLineTest, EveryOtherTailKeepsTheDosRule) {
  Board board;
  for (const std::vector<std::string>& tail :
       std::vector<std::vector<std::string>>{{"-hx"},
                                             {"--help", "x"},
                                             {"x", "--help"},
                                             {"/h"},
                                             {"-H"},
                                             {"--HELP"},
                                             {"--Version"},
                                             {"--help "},
                                             {" --help"},
                                             {"-h", "-h"},
                                             {"--version", "--help"},
                                             {"--versions"},
                                             {"-help"},
                                             {"-v"},
                                             {"-V"}}) {
    SCOPED_TRACE(testing::PrintToString(tail));
    const auto result = board.run(tail);
    EXPECT_EQ(0, result.status);
    EXPECT_EQ("", result.output);
  }
  EXPECT_TRUE(std::filesystem::is_empty(board.root())) << "no file touched";

  // A mode letter first: the mode runs, and here finds no GAVO.DAT.
  for (const std::vector<std::string>& tail : std::vector<std::vector<std::string>>{
           {"W", "--help"}, {"/u", "--version"}, {"W--help"}, {"U", "-h"}}) {
    SCOPED_TRACE(testing::PrintToString(tail));
    const auto result = board.run(tail);
    EXPECT_EQ(53, result.status);
    EXPECT_TRUE(endsWithReport(result.output, "File not found")) << result.output;
  }
}

}  // namespace
}  // namespace ravlin
