// ravlin: keeps Larkmoor's upload block list RAVLIN.BBS.

#include <string>
#include <vector>

#include "driver/program.h"
#include "platform/host.h"
#include "platform/posix_console.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  auto host = ravlin::makePosixHost();
  auto console = ravlin::makePosixConsole();
  return ravlin::runProgram(arguments, *host, *console);
}
