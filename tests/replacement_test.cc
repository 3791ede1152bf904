// The new list on its way to the old one's place, as the built program takes it on real
// files: what it refuses to write (another name of the allfiles list, judged by device
// and inode), the order in which it puts the list on the disk (seen by strace), and the
// identity the new list keeps (a run under another user's credentials). The cases that
// need root, strace or a mount namespace are skipped without them.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/binary_run.h"

namespace ravlin {
namespace {

using testing_support::Board;
using testing_support::endsWithReport;

namespace fs = std::filesystem;

std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Runs `command` in `directory` with `input` on standard input, after `prepare` (in the
// child, with the input and output open, before the exec; it ends the child with 77 when the case
// cannot be made). Gives the exit status (128 + signal), or 77.
int runPrepared(
    const std::vector<std::string>& command, const fs::path& directory, std::string_view input,
    const fs::path& scratch, const std::function<bool()>& prepare = [] { return true; }) {
  const fs::path in = scratch / "prepared.stdin";
  const fs::path out = scratch / "prepared.stdout";
  std::ofstream(in, std::ios::binary)
      .write(input.data(), static_cast<std::streamsize>(input.size()));
  const pid_t child = ::fork();
  if (child == 0) {
    const int inFd = ::open(in.c_str(), O_RDONLY);
    const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (!prepare()) _exit(77);
    if (inFd < 0 || outFd < 0 || ::chdir(directory.c_str()) != 0) _exit(120);
    ::dup2(inFd, 0);
    ::dup2(outFd, 1);
    std::vector<char*> argv;
    argv.reserve(command.size() + 1);
    for (const auto& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    _exit(121);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class ReplacementTest : public testing::Test {
 protected:
  void SetUp() override {
    board_.put("GAVO.DAT", kGavo);
    board_.put("FILES/ALL.TXT", allfiles_);
    fs::create_directories(work());
  }
  fs::path work() const { return board_.root() / "WORK"; }

  Board board_;
  const std::string allfiles_ = allfilesOf({"NEW.ZIP     a new file"});
  const std::string oldList_ = crlf({"*.EXE", "OLD.ZIP"});
};

// TEMP.BBS another name of the allfiles list: the full build, which has the allfiles list
// open when it makes the new list, refuses to write it with 55 and changes nothing; the
// update makes the new list before it opens the allfiles list, so TEMP.BBS is then only a
// name, removed by its name as whatever else stands there.
TEST_F(ReplacementTest, TemporaryListThatIsAnotherNameOfTheAllfilesList) {
  board_.put("WORK/RAVLIN.BBS", oldList_);
  fs::create_hard_link(board_.root() / "FILES/ALL.TXT", work() / "TEMP.BBS");

  const auto build = board_.run({"W"});
  EXPECT_EQ(55, build.status) << build.output;
  EXPECT_TRUE(endsWithReport(build.output, "File already open")) << build.output;
  EXPECT_EQ(oldList_, board_.text("WORK/RAVLIN.BBS"));
  EXPECT_EQ(allfiles_, board_.text("FILES/ALL.TXT"));
  EXPECT_EQ(2u, fs::hard_link_count(board_.root() / "FILES/ALL.TXT")) << "the link stays";

  const auto update = board_.run({"U"}, "\r\n");
  EXPECT_EQ(0, update.status) << update.output;
  EXPECT_EQ(crlf({"*.EXE", "NEW.ZIP     ", "OLD.ZIP"}), board_.text("WORK/RAVLIN.BBS"));
  EXPECT_EQ(allfiles_, board_.text("FILES/ALL.TXT"));
  EXPECT_FALSE(board_.exists("WORK/TEMP.BBS"));
}

// One file is one device and one inode: the list and the allfiles list on two file systems
// with the same inode number are two files, and the same file by a hard link is one. The
// two file systems are tmpfs mounts in a mount namespace of the run's own, so they vanish
// with it.
TEST_F(ReplacementTest, SameFileIsTheSameDeviceAndInode) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting in a namespace of its own needs root";
  const struct {
    const char* title;
    bool twoFileSystems;
    int status;
  } cases[] = {
      {"same inode number on two file systems: two files", true, 0},
      {"a hard link on one file system: one file", false, 55},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    fs::remove_all(work());
    fs::remove_all(board_.root() / "FILES");
    fs::create_directories(work());
    fs::create_directories(board_.root() / "FILES");
    const fs::path seen = board_.root() / "seen";
    fs::remove(seen);
    auto prepare = [&] {
      if (::unshare(CLONE_NEWNS) != 0) return false;
      if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
      if (::mount("tmpfs", work().c_str(), "tmpfs", 0, "size=1m,mode=0755") != 0) return false;
      const fs::path allfiles = (c.twoFileSystems ? board_.root() / "FILES" : work()) / "ALL.TXT";
      if (c.twoFileSystems &&
          ::mount("tmpfs", allfiles.parent_path().c_str(), "tmpfs", 0, "size=1m,mode=0755") != 0) {
        return false;
      }
      // The first file made on a fresh tmpfs gets the same inode number on each.
      std::ofstream(allfiles, std::ios::binary) << allfiles_;
      if (c.twoFileSystems) {
        std::ofstream(work() / "RAVLIN.BBS", std::ios::binary) << oldList_;
      } else {
        fs::create_hard_link(allfiles, work() / "RAVLIN.BBS");
      }
      struct stat list {};
      struct stat all {};
      if (::stat((work() / "RAVLIN.BBS").c_str(), &list) != 0 ||
          ::stat(allfiles.c_str(), &all) != 0 || list.st_ino != all.st_ino) {
        return false;
      }
      // The run looks at the allfiles list through FILES in either case.
      if (!c.twoFileSystems) {
        fs::remove_all(board_.root() / "FILES");
        fs::create_directory_symlink(work(), board_.root() / "FILES");
      }
      std::ofstream(seen) << (list.st_dev == all.st_dev ? "one device" : "two devices");
      return true;
    };
    // The run is a child of a shell in the namespace, which copies the list out of it.
    const std::string script = std::string("\"") + RAVLIN_BINARY +
                               "\" W; status=$?; cat WORK/RAVLIN.BBS >list.after; exit $status";
    const int status =
        runPrepared({"sh", "-c", script}, board_.root(), {}, board_.root().parent_path(), prepare);
    if (status == 77) GTEST_SKIP() << "no mount namespace with two tmpfs mounts to be had";
    EXPECT_EQ(c.twoFileSystems ? "two devices" : "one device", fileText(seen));
    EXPECT_EQ(c.status, status);
    EXPECT_EQ(c.twoFileSystems ? crlf({"*.EXE", "NEW.ZIP     "}) : allfiles_,
              board_.text("list.after"));
    fs::remove(board_.root() / "list.after");
    fs::remove(board_.root() / "FILES");
  }
}

// The new list is on the disk before it takes the old one's place, and its new name is on
// the disk before the run ends: its last write, its fsync, the rename, then the fsync of the
// work directory, in that order, in each list mode.
TEST_F(ReplacementTest, NewListIsWrittenSyncedRenamedAndTheDirectorySynced) {
  if (!testing_support::onPath("strace")) GTEST_SKIP() << "no strace on PATH";
  const fs::path trace = board_.root().parent_path() / "trace";
  for (const char* mode : {"W", "U"}) {
    SCOPED_TRACE(mode);
    board_.put("WORK/RAVLIN.BBS", oldList_);
    const int status =
        runPrepared({"strace", "-f", "-y", "-qq", "-o", trace.string(), "-e",
                     "trace=write,fsync,fdatasync,rename,renameat,renameat2", RAVLIN_BINARY, mode},
                    board_.root(), "\r\n", board_.root().parent_path(), [] {
                      // LeakSanitizer cannot work under ptrace: the sanitizer build's traced
                      // runs look for no leaks.
                      return ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1) == 0;
                    });
    ASSERT_EQ(0, status);
    const std::string work = fs::canonical(this->work()).string();
    const std::string temp = work + "/TEMP.BBS";
    // Each call's kind and the file or files it names, in order; the rest is passed over.
    std::vector<std::string> steps;
    std::istringstream lines(fileText(trace));
    const std::regex call(R"(^\d+ +(write|fsync|fdatasync|rename|renameat|renameat2)\((.*)$)");
    for (std::string line; std::getline(lines, line);) {
      std::smatch m;
      if (!std::regex_search(line, m, call)) continue;
      const std::string name = m[1];
      const std::string rest = m[2];
      if (name == "write" && rest.find("<" + temp + ">") != std::string::npos) {
        steps.push_back("write TEMP.BBS");
      } else if ((name == "fsync" || name == "fdatasync") &&
                 rest.find("<" + temp + ">") != std::string::npos) {
        steps.push_back("sync TEMP.BBS");
      } else if ((name == "fsync" || name == "fdatasync") &&
                 rest.find("<" + work + ">") != std::string::npos) {
        steps.push_back("sync WORK");
      } else if (name.starts_with("rename") && rest.find("TEMP.BBS") != std::string::npos &&
                 rest.find("RAVLIN.BBS") != std::string::npos) {
        steps.push_back("rename TEMP.BBS RAVLIN.BBS");
      }
    }
    // Consecutive writes of the list count as one step.
    std::vector<std::string> merged;
    for (const std::string& step : steps) {
      if (merged.empty() || merged.back() != step) merged.push_back(step);
    }
    EXPECT_EQ((std::vector<std::string>{"write TEMP.BBS", "sync TEMP.BBS",
                                        "rename TEMP.BBS RAVLIN.BBS", "sync WORK"}),
              merged)
        << fileText(trace);
  }
}

// The lines of a trace that strace wrote of the calls `calls` of a run of ravlin in the
// board's root with `mode`, `input` typed, and `inject` (an strace tampering, or empty).
// Gives the run's exit status and the trace.
struct Traced {
  int status = -1;
  std::vector<std::string> lines;
};

Traced traced(const Board& board, const char* mode, const std::string& calls,
              const std::string& inject = {}) {
  const fs::path trace = board.root().parent_path() / "trace";
  std::vector<std::string> command = {"strace", "-f", "-y", "-qq", "-o", trace.string()};
  command.insert(command.end(), {"-e", "trace=" + calls});
  if (!inject.empty()) command.insert(command.end(), {"-e", "inject=" + inject});
  command.insert(command.end(), {RAVLIN_BINARY, mode});
  Traced result;
  result.status = runPrepared(command, board.root(), "\r\n", board.root().parent_path(), [] {
    // LeakSanitizer cannot work under ptrace.
    return ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1) == 0;
  });
  std::istringstream lines(fileText(trace));
  for (std::string line; std::getline(lines, line);) result.lines.push_back(line);
  return result;
}

// The new list's name is on the disk before the run ends well: when the work directory's
// fsync fails, the run ends with its error and the new list in place. A file system that
// cannot sync a directory (EINVAL) has nothing more to do, and the run ends well.
TEST_F(ReplacementTest, AFailedFsyncOfTheWorkDirectoryEndsTheRunWithTheNewListInPlace) {
  if (!testing_support::onPath("strace")) GTEST_SKIP() << "no strace on PATH";
  const std::string work = fs::canonical(this->work()).string();
  const struct {
    const char* error;
    int status;
    const char* report;
  } cases[] = {{"EIO", 57, "Device I/O error"}, {"EINVAL", 0, nullptr}};
  for (const char* mode : {"W", "U"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(mode) + ", the directory's fsync failing with " + c.error);
      board_.put("WORK/RAVLIN.BBS", oldList_);
      // The new list's own fsync is the first, the work directory's the second.
      const Traced run = traced(board_, mode, "fsync,fdatasync",
                                std::string("fsync:error=") + c.error + ":when=2");
      std::vector<std::string> injected;
      for (const std::string& line : run.lines) {
        if (line.find("(INJECTED)") != std::string::npos) injected.push_back(line);
      }
      ASSERT_EQ(1u, injected.size());
      EXPECT_NE(std::string::npos, injected[0].find("<" + work + ">")) << injected[0];
      EXPECT_EQ(c.status, run.status);
      const std::string output = fileText(board_.root().parent_path() / "prepared.stdout");
      if (c.report != nullptr) {
        EXPECT_TRUE(endsWithReport(output, c.report)) << output;
      }
      const std::string expected = std::string(mode) == "W"
                                       ? crlf({"*.EXE", "NEW.ZIP     "})
                                       : crlf({"*.EXE", "NEW.ZIP     ", "OLD.ZIP"});
      EXPECT_EQ(expected, board_.text("WORK/RAVLIN.BBS"));
      EXPECT_FALSE(board_.exists("WORK/TEMP.BBS"));
    }
  }
}

// A new list that takes an old one's place is made so that only the run may open it (mode
// 0600) until it has the old list's owner, group and mode; one made where there is no old
// list gets what making a file gives (0666 less the umask) at once.
TEST_F(ReplacementTest, TheNewListIsTheRunsAloneUntilItHasTheOldListsIdentity) {
  if (!testing_support::onPath("strace")) GTEST_SKIP() << "no strace on PATH";
  const std::regex made(R"re("TEMP\.BBS", O_WRONLY\|O_CREAT\|O_EXCL[^,]*, (0[0-7]+)\) = \d+)re");
  for (const bool oldListThere : {true, false}) {
    SCOPED_TRACE(oldListThere ? "an old list" : "no old list");
    fs::remove(work() / "RAVLIN.BBS");
    if (oldListThere) {
      board_.put("WORK/RAVLIN.BBS", oldList_);
      ASSERT_EQ(0, ::chmod((work() / "RAVLIN.BBS").c_str(), 0644));
    }
    const Traced run = traced(board_, "W", "openat,fchown,fchmod");
    ASSERT_EQ(0, run.status);
    // The kinds of the calls on TEMP.BBS in order, the make with the mode it asks for.
    std::vector<std::string> steps;
    for (const std::string& line : run.lines) {
      std::smatch m;
      if (std::regex_search(line, m, made)) {
        steps.push_back("make " + m[1].str());
      } else if (line.find("TEMP.BBS>") != std::string::npos) {
        if (line.find("fchown(") != std::string::npos) steps.push_back("chown");
        if (line.find("fchmod(") != std::string::npos) steps.push_back("chmod");
      }
    }
    const std::vector<std::string> expected =
        oldListThere ? std::vector<std::string>{"make 0600", "chown", "chmod"}
                     : std::vector<std::string>{"make 0666"};
    EXPECT_EQ(expected, steps);
    struct stat list {};
    ASSERT_EQ(0, ::stat((work() / "RAVLIN.BBS").c_str(), &list));
    if (oldListThere) {
      EXPECT_EQ(0644u, list.st_mode & 07777);
    }
  }
}

// A numeric user and two groups that the system does not know, so that nothing is added to
// its user database and nothing is left when the test is killed; the kernel's checks of a
// change of owner or group go by the process's credentials alone.
struct Credentials {
  uid_t user;
  gid_t primary;
  gid_t supplementary;
};

bool unknownIds(Credentials& found) {
  for (unsigned id = 61000; id < 64000; id += 3) {
    if (::getpwuid(id) == nullptr && ::getgrgid(id) == nullptr && ::getgrgid(id + 1) == nullptr &&
        ::getgrgid(id + 2) == nullptr) {
      found = {static_cast<uid_t>(id), static_cast<gid_t>(id + 1), static_cast<gid_t>(id + 2)};
      return true;
    }
  }
  return false;
}

// A run whose supplementary group, not its primary one, owns the list: it may not give the
// new list the list's owner (root), so it gives it the list's group, which it may.
TEST_F(ReplacementTest, NewListKeepsAGroupTheRunHasAsASupplementaryOne) {
  if (::geteuid() != 0) GTEST_SKIP() << "running under other credentials needs root";
  Credentials who{};
  if (!unknownIds(who)) GTEST_SKIP() << "no free user and group numbers";
  board_.put("WORK/RAVLIN.BBS", oldList_);
  const fs::path list = work() / "RAVLIN.BBS";
  ASSERT_EQ(0, ::chown(list.c_str(), 0, who.supplementary));
  ASSERT_EQ(0, ::chmod(list.c_str(), 0664));
  // The work directory belongs to the list's owner, so the list's owner and group are the
  // ones to keep; the run may write it as a member of its group.
  ASSERT_EQ(0, ::chown(work().c_str(), 0, who.supplementary));
  ASSERT_EQ(0, ::chmod(work().c_str(), 0775));
  // The run must reach the board and the binary.
  for (fs::path up = board_.root(); up != up.root_path(); up = up.parent_path()) {
    struct stat s {};
    if (::stat(up.c_str(), &s) == 0 && (s.st_mode & S_IXOTH) == 0)
      ::chmod(up.c_str(), s.st_mode | 0755);
    if (up == board_.root().parent_path()) break;
  }
  const int status =
      runPrepared({RAVLIN_BINARY, "W"}, board_.root(), {}, board_.root().parent_path(), [&] {
        const gid_t groups[] = {who.supplementary};
        return ::setgroups(1, groups) == 0 && ::setgid(who.primary) == 0 && ::setuid(who.user) == 0;
      });
  if (status == 77) GTEST_SKIP() << "the credentials could not be taken";
  ASSERT_EQ(0, status) << fileText(board_.root().parent_path() / "prepared.stdout");
  struct stat after {};
  ASSERT_EQ(0, ::stat(list.c_str(), &after));
  EXPECT_EQ(who.supplementary, after.st_gid) << "the list's group";
  EXPECT_EQ(who.user, after.st_uid) << "the run may not give the list to root";
  EXPECT_EQ(0664u, after.st_mode & 07777);
  EXPECT_EQ(crlf({"*.EXE", "NEW.ZIP     "}), board_.text("WORK/RAVLIN.BBS"));
}

}  // namespace
}  // namespace ravlin
