/*
 * Runs the binary as child processes over a temporary directory. The base directory holds the
 * board and, beside it, one input and one output file for each run, named by its pid. start stages
 * the input, forks, and holds the child on a pipe until its input file has its final name; finish
 * waits for the child, reads its output and removes both files. run is the two in a row. The
 * remaining functions examine a process, PATH or an output.
 */
#include "tests/binary_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace ravlin::testing_support {

Board::Board() {
  std::string pattern = (std::filesystem::temp_directory_path() / "ravlin-e2e-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, so it needs the string's own buffer.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  base_ = pattern;
  // One level below the base, so the redirected files never show among the board's own files.
  root_ = base_ / "board";
  std::filesystem::create_directory(root_);
}

Board::~Board() {
  std::error_code ignored;
  // Owner rights come back first, as remove_all cannot empty a directory its owner may not write
  // or search. The iterator enters a directory only when it moves on, after the loop has changed
  // that directory's rights.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(base_, ignored)) {
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(base_, ignored);
}

void Board::put(const std::string& relative, std::string_view bytes) const {
  const auto path = root_ / relative;
  std::filesystem::create_directories(path.parent_path());
  // The stream is a temporary, so the file is flushed and closed when this statement ends.
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Board::text(const std::string& relative) const {
  std::ifstream in(root_ / relative, std::ios::binary);
  // A marker rather than an empty text, so that a missing file differs from an empty one and a
  // failed comparison names it.
  if (!in) return "<missing " + relative + ">";
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool Board::exists(const std::string& relative) const {
  return std::filesystem::exists(root_ / relative);
}

RunResult Board::run(const std::vector<std::string>& arguments, std::string_view input,
                     const std::string& relativeDirectory) const {
  return finish(start(arguments, input, relativeDirectory));
}

// Both sides can work out the name: the child from getpid, the parent from what fork returned.
std::filesystem::path Board::inputOf(pid_t run) const {
  return base_ / ("stdin." + std::to_string(run));
}

std::filesystem::path Board::outputOf(pid_t run) const {
  return base_ / ("stdout." + std::to_string(run));
}

pid_t Board::start(const std::vector<std::string>& arguments, std::string_view input,
                   const std::string& relativeDirectory) const {
  // The input is written before the child exists, under a name the child learns from its
  // own pid, so the file is renamed to it once the pid is known.
  const auto staged = base_ / "stdin.next";
  std::ofstream(staged, std::ios::binary | std::ios::trunc)
      .write(input.data(), static_cast<std::streamsize>(input.size()));
  int ready[2];
  if (pipe(ready) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = fork();
  if (child == 0) {
    ::close(ready[1]);
    char go = 0;
    // Waits for the parent's rename. The child's copy of the write end is closed before this, or a
    // parent that ended without writing would leave the read blocked instead of giving 0.
    if (::read(ready[0], &go, 1) != 1) _exit(122);
    const int in = open(inputOf(getpid()).c_str(), O_RDONLY);
    const int out = open(outputOf(getpid()).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    // Set after the output file is made, so it governs only what the program creates; -1 keeps the
    // inherited mask.
    if (umask_ >= 0) ::umask(static_cast<mode_t>(umask_));
    // The codes 120 (directory), 121 (exec) and 122 (no start byte) tell a failed start apart.
    // _exit skips the exit handlers and stdio buffers copied from the test process.
    if (chdir((root_ / relativeDirectory).c_str()) != 0) _exit(120);
    std::vector<char*> argv{const_cast<char*>(RAVLIN_BINARY)};
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(RAVLIN_BINARY, argv.data());
    _exit(121);
  }
  ::close(ready[0]);
  std::filesystem::rename(staged, inputOf(child));
  const char go = 1;
  // Only now may the child open its input, as the rename is done.
  if (::write(ready[1], &go, 1) != 1) throw std::runtime_error("the run did not start");
  ::close(ready[1]);
  return child;
}

// Call it once for each pid, since the wait reaps the child and the files are removed. A run ended
// by SIGKILL gives 128 + 9 = 137.
RunResult Board::finish(pid_t run) const {
  int status = 0;
  waitpid(run, &status, 0);
  RunResult result;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::ifstream out(outputOf(run), std::ios::binary);
  std::ostringstream bytes;
  bytes << out.rdbuf();
  result.output = bytes.str();
  std::error_code ignored;
  std::filesystem::remove(inputOf(run), ignored);
  std::filesystem::remove(outputOf(run), ignored);
  return result;
}

// Polls the name of the kernel function the process sleeps in. An open for writing that waits for
// a reader shows the same name, so the caller must know which end the run opens.
bool waitsForAWriter(pid_t run) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream wchan("/proc/" + std::to_string(run) + "/wchan");
    std::string waitsIn;
    std::getline(wchan, waitsIn);
    if (waitsIn == "wait_for_partner") return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

bool onPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path != nullptr ? path : "";
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string_view directory = rest.substr(0, colon);
    // An empty entry is skipped: "/usr/bin::/bin" tries two directories.
    if (!directory.empty() &&
        ::access((std::string(directory) + "/" + program).c_str(), X_OK) == 0) {
      return true;
    }
    rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
  }
  return false;
}

bool endsWithReport(const std::string& output, std::string_view message) {
  // The message goes into the pattern as it is, so a '.' in it matches other characters too. The
  // leading CR LF means that a report at the very start of the output does not match.
  return std::regex_search(output, std::regex("\r\n" + std::string(message) +
                                              " in module QUARVELT at address "
                                              "[0-9A-F]{4}:[0-9A-F]{4}\r\n$"));
}

std::string tail(const std::string& output) {
  // The test keeps the unsigned subtraction from wrapping on short outputs; 1000 bytes start at
  // 700.
  return output.substr(output.size() > 300 ? output.size() - 300 : 0);
}

}  // namespace ravlin::testing_support
