// ravlin: keeps Larkmoor's upload block list RAVLIN.BBS.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "driver/program.h"
#include "platform/host.h"
#include "platform/posix_console.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: ravlin [/]S|U|W\n"
    "Keeps RAVLIN.BBS, the upload block list of a Larkmoor bulletin board.\n"
    "\n"
    "  S          setup: asks for the board's settings and writes GAVO.DAT\n"
    "  W          full build: writes the list anew from the allfiles list\n"
    "  U          update: adds the allfiles list's new entries to the list\n"
    "  -h, --help show this help\n"
    "  --version  show the version\n"
    "\n"
    "The mode letter may be given in either case; the list modes read GAVO.DAT from\n"
    "the current directory. Any other command tail does nothing. See ravlin(1).\n";

constexpr std::string_view kVersion = "ravlin " RAVLIN_VERSION "\n";

// The answer to the questions every Linux command takes as its one argument; none for any
// other command tail, which the DOS rule reads.
std::string_view answerTo(int argc, char** argv) {
  if (argc != 2) return {};
  const std::string_view only = argv[1];
  if (only == "--help" || only == "-h") return kUsage;
  if (only == "--version") return kVersion;
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (const std::string_view answer = answerTo(argc, argv); !answer.empty()) {
    const bool written = std::fwrite(answer.data(), 1, answer.size(), stdout) == answer.size();
    return written && std::fflush(stdout) == 0 ? 0 : 1;
  }
  std::vector<std::string> arguments(argv + 1, argv + argc);
  auto host = ravlin::makePosixHost();
  auto console = ravlin::makePosixConsole();
  return ravlin::runProgram(arguments, *host, *console);
}
