#include "tests/binary_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace ravlin::testing_support {

Board::Board() {
  std::string pattern = (std::filesystem::temp_directory_path() / "ravlin-e2e-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  base_ = pattern;
  root_ = base_ / "board";
  std::filesystem::create_directory(root_);
}

Board::~Board() {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(base_, ignored)) {
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(base_, ignored);
}

void Board::put(const std::string& relative, std::string_view bytes) const {
  const auto path = root_ / relative;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(),
                                                                static_cast<std::streamsize>(bytes.size()));
}

std::string Board::text(const std::string& relative) const {
  std::ifstream in(root_ / relative, std::ios::binary);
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
  const auto inputPath = base_ / "stdin";
  const auto outputPath = base_ / "stdout";
  std::ofstream(inputPath, std::ios::binary | std::ios::trunc)
      .write(input.data(), static_cast<std::streamsize>(input.size()));
  const pid_t child = fork();
  if (child == 0) {
    const int in = open(inputPath.c_str(), O_RDONLY);
    const int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    if (chdir((root_ / relativeDirectory).c_str()) != 0) _exit(120);
    std::vector<char*> argv{const_cast<char*>(RAVLIN_BINARY)};
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(RAVLIN_BINARY, argv.data());
    _exit(121);
  }
  int status = 0;
  waitpid(child, &status, 0);
  RunResult result;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::ifstream out(outputPath, std::ios::binary);
  std::ostringstream bytes;
  bytes << out.rdbuf();
  result.output = bytes.str();
  std::filesystem::remove(inputPath);
  std::filesystem::remove(outputPath);
  return result;
}

std::string crlf(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (auto line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

}  // namespace ravlin::testing_support
