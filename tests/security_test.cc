// A run as root gives no other user anything, and every list step stays in the one locked
// directory: each attack tried as a hostile local user would try it, on boards that the
// test makes with real users and groups of its own (made with useradd and removed after).
// The user is "the attacker", who owns or may write the board; root runs ravlin there as
// cron would. A "root-only file" is a stand-in made in the scratch directory, mode 0600
// and owned by root. Without root, nothing here can be set up, and the tests are skipped.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/binary_run.h"

namespace ravlin::testing_support {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kSecret = "password=hunter2\nroot:$y$j9T$abcdefgh\nAPIKEY=0123456789\n";

// A user of the system made for one test, with a group of the same name, removed again at
// its end. Tests run in parallel, each in a process of its own, so the name holds the pid.
class SystemUser {
 public:
  explicit SystemUser(const std::string& role) : name_("rvl" + role + std::to_string(::getpid())) {
    const std::string command = "useradd --no-create-home --user-group --shell /usr/sbin/nologin " +
                                name_ + " >/dev/null 2>&1";
    // useradd refuses while another holds the user database's lock: try again.
    for (int attempt = 0; attempt < 50 && std::system(command.c_str()) != 0; ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const passwd* entry = ::getpwnam(name_.c_str());
    if (entry == nullptr) throw std::runtime_error("useradd " + name_ + " failed");
    uid_ = entry->pw_uid;
    gid_ = entry->pw_gid;
  }
  ~SystemUser() {
    const std::string command = "userdel " + name_ + " >/dev/null 2>&1";
    for (int attempt = 0; attempt < 50 && std::system(command.c_str()) != 0; ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  SystemUser(const SystemUser&) = delete;
  SystemUser& operator=(const SystemUser&) = delete;

  const std::string& name() const { return name_; }
  uid_t uid() const { return uid_; }
  gid_t gid() const { return gid_; }

 private:
  std::string name_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
};

// A group of the system made for one test, removed at its end.
class SystemGroup {
 public:
  explicit SystemGroup(const std::string& role) : name_("rvl" + role + std::to_string(::getpid())) {
    const std::string command = "groupadd " + name_ + " >/dev/null 2>&1";
    for (int attempt = 0; attempt < 50 && std::system(command.c_str()) != 0; ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const group* entry = ::getgrnam(name_.c_str());
    if (entry == nullptr) throw std::runtime_error("groupadd " + name_ + " failed");
    gid_ = entry->gr_gid;
  }
  ~SystemGroup() {
    const std::string command = "groupdel " + name_ + " >/dev/null 2>&1";
    for (int attempt = 0; attempt < 50 && std::system(command.c_str()) != 0; ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  SystemGroup(const SystemGroup&) = delete;
  SystemGroup& operator=(const SystemGroup&) = delete;

  const std::string& name() const { return name_; }
  gid_t gid() const { return gid_; }

 private:
  std::string name_;
  gid_t gid_ = 0;
};

struct Outcome {
  int status = -1;
  std::string output;  // standard output
  std::string errors;  // standard error
};

std::string textOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

struct stat statusOf(const fs::path& path) {
  struct stat status {};
  ::lstat(path.c_str(), &status);
  return status;
}

class SecurityTest : public testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root: makes users and runs ravlin as root";
    std::string pattern = "/tmp/ravlin-security-XXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(pattern.data()));
    scratch_ = pattern;
    ::chmod(scratch_.c_str(), 0755);
    fs::create_directory(scratch_ / "io");
    ::chmod((scratch_ / "io").c_str(), 0700);
    attacker_.emplace("a");
  }
  void TearDown() override {
    if (!scratch_.empty()) {
      std::error_code ignored;
      fs::remove_all(scratch_, ignored);
    }
  }

  fs::path at(const std::string& relative) const { return scratch_ / relative; }

  void makeDirectory(const std::string& relative, mode_t mode, uid_t owner, gid_t group) {
    fs::create_directories(at(relative));
    ASSERT_EQ(0, ::chown(at(relative).c_str(), owner, group));
    ASSERT_EQ(0, ::chmod(at(relative).c_str(), mode));
  }
  void put(const std::string& relative, const std::string& bytes, mode_t mode, uid_t owner,
           gid_t group) {
    std::ofstream(at(relative), std::ios::binary | std::ios::trunc) << bytes;
    ASSERT_EQ(0, ::chown(at(relative).c_str(), owner, group));
    ASSERT_EQ(0, ::chmod(at(relative).c_str(), mode));
  }
  void putSecret(const std::string& relative) { put(relative, kSecret, 0600, 0, 0); }

  // A board in `relative` of `owner`: GAVO.DAT (relative paths, work/ and files/ALL.TXT),
  // the work directory with `list` as its list (none when empty), and an allfiles list of
  // three entries.
  void makeBoard(const std::string& relative, uid_t owner, gid_t group,
                 const std::string& list = listOf(0, 2)) {
    makeDirectory(relative, 0755, owner, group);
    put(relative + "/GAVO.DAT", crlf({"work", "files", "ALL.TXT", " 1 ", "EXE"}), 0644, owner,
        group);
    makeDirectory(relative + "/work", 0755, owner, group);
    makeDirectory(relative + "/files", 0755, owner, group);
    put(relative + "/files/ALL.TXT", allfilesOf(0, 3), 0644, owner, group);
    if (!list.empty()) put(relative + "/work/RAVLIN.BBS", list, 0644, owner, group);
  }
  void makeBoardOfAttacker(const std::string& relative = "board",
                           const std::string& list = listOf(0, 2)) {
    makeBoard(relative, attacker().uid(), attacker().gid(), list);
  }

  // Starts ravlin in `relative` with `input` on standard input, as root or as `user`.
  pid_t start(const std::string& relative, const std::string& mode, const std::string& input,
              const SystemUser* user = nullptr) {
    const fs::path in = at("io/in." + std::to_string(runs_));
    std::ofstream(in, std::ios::binary) << input;
    const fs::path out = at("io/out." + std::to_string(runs_));
    const fs::path err = at("io/err." + std::to_string(runs_));
    ++runs_;
    const pid_t child = ::fork();
    if (child == 0) {
      const int inFd = ::open(in.c_str(), O_RDONLY);
      const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(inFd, 0);
      ::dup2(outFd, 1);
      ::dup2(errFd, 2);
      if (::chdir(at(relative).c_str()) != 0) _exit(120);
      if (user != nullptr && (::initgroups(user->name().c_str(), user->gid()) != 0 ||
                              ::setgid(user->gid()) != 0 || ::setuid(user->uid()) != 0)) {
        _exit(119);
      }
      ::execl(RAVLIN_BINARY, RAVLIN_BINARY, mode.c_str(), static_cast<char*>(nullptr));
      _exit(121);
    }
    outputs_[child] = {out, err};
    return child;
  }
  // Waits for a started run; one that has not ended in 20 seconds is killed (-1).
  Outcome finish(pid_t run) {
    Outcome result;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    int status = 0;
    while (::waitpid(run, &status, WNOHANG) != run) {
      if (Clock::now() > deadline) {
        ::kill(run, SIGKILL);
        ::waitpid(run, &status, 0);
        result.output = textOf(outputs_[run].first);
        return result;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.output = textOf(outputs_[run].first);
    result.errors = textOf(outputs_[run].second);
    return result;
  }
  Outcome run(const std::string& relative, const std::string& mode,
              const std::string& input = "\r\n", const SystemUser* user = nullptr) {
    return finish(start(relative, mode, input, user));
  }

  // The root-only stand-in is as it was: its bytes, its owner and its mode.
  void expectSecretUntouched(const std::string& relative) {
    EXPECT_EQ(kSecret, textOf(at(relative)));
    const struct stat status = statusOf(at(relative));
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(0u, status.st_uid);
    EXPECT_EQ(0600u, status.st_mode & 07777);
  }
  // No byte of the stand-in shows in the output, nor in any file of the scratch
  // directory but the stand-in itself.
  void expectSecretNowhere(const Outcome& run, const std::string& secret) {
    EXPECT_EQ(std::string::npos, run.output.find("password=hun")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("root:$y$j9T$")) << run.output;
    for (const auto& entry : fs::recursive_directory_iterator(scratch_)) {
      if (entry.is_symlink() || !entry.is_regular_file() || entry.path() == at(secret)) continue;
      if (entry.path().parent_path() == at("io")) continue;
      const std::string bytes = textOf(entry.path());
      EXPECT_EQ(std::string::npos, bytes.find("password=hun")) << entry.path();
      EXPECT_EQ(std::string::npos, bytes.find("root:$y$j9T$")) << entry.path();
    }
  }
  void expectNoTemporaryListIn(const std::string& relative) {
    EXPECT_FALSE(fs::exists(fs::symlink_status(at(relative + "/TEMP.BBS"))))
        << relative << "/TEMP.BBS";
  }

  const SystemUser& attacker() const { return *attacker_; }

  fs::path scratch_;
  std::optional<SystemUser> attacker_;
  int runs_ = 0;
  std::map<pid_t, std::pair<fs::path, fs::path>> outputs_;
};

// The board's owner, an ordinary user, links RAVLIN.BBS to a root-only file, or to a file
// that does not exist (a shell's start-up file, say). A root run is that user's run: it
// may replace, read or create nothing the user could not.
TEST_F(SecurityTest, APlantedLinkToARootOnlyFileGivesItsPlanterNothing) {
  struct Case {
    const char* mode;
    const char* target;  // in the scratch directory
    bool exists;
  };
  const Case cases[] = {
      {"W", "secret", true},
      {"U", "secret", true},
      {"W", "profile", false},
      {"U", "profile", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " through a link to " + c.target);
    fs::remove_all(at("board"));
    makeBoardOfAttacker();
    // An entry line that would be a command in a shell's start-up file.
    put("board/files/ALL.TXT", crlf({"header", "a;. ~hbob/p"}), 0644, attacker().uid(),
        attacker().gid());
    if (c.exists) putSecret(c.target);
    fs::remove(at("board/work/RAVLIN.BBS"));
    fs::create_symlink(at(c.target), at("board/work/RAVLIN.BBS"));
    ASSERT_EQ(0, ::lchown(at("board/work/RAVLIN.BBS").c_str(), attacker().uid(), attacker().gid()));
    const Outcome result = run("board", c.mode);
    EXPECT_EQ(75, result.status) << result.output;
    EXPECT_TRUE(endsWithReport(result.output, "Path/File access error")) << result.output;
    if (c.exists) {
      expectSecretUntouched(c.target);
      expectSecretNowhere(result, c.target);
    } else {
      EXPECT_FALSE(fs::exists(fs::symlink_status(at(c.target)))) << "no file made there";
    }
    EXPECT_TRUE(fs::is_symlink(at("board/work/RAVLIN.BBS")));
    expectNoTemporaryListIn(".");
    expectNoTemporaryListIn("board/work");
  }
}

// Root's own board links its list to a file of a directory that a user may write; the user
// turns that file into a link to a root-only file. Only the first link is ever followed,
// and a directory that another may write is refused to a root run at once.
TEST_F(SecurityTest, OnlyTheListsOwnLinkIsFollowedNeverAChainOrALinkIntoAnotherUsersDirectory) {
  struct Case {
    const char* what;
    mode_t listsMode;  // the directory that root's link points into
    bool listsOfAttacker;
    int status;
  };
  const Case cases[] = {
      {"the user owns the directory", 0755, true, 70},
      {"everyone may write the directory", 0777, false, 70},
      {"root's directory, the named file itself a link", 0755, false, 75},
  };
  for (const char* mode : {"W", "U"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(mode) + ": " + c.what);
      fs::remove_all(at("board"));
      fs::remove_all(at("lists"));
      makeBoard("board", 0, 0, "");
      makeDirectory("lists", c.listsMode, c.listsOfAttacker ? attacker().uid() : 0,
                    c.listsOfAttacker ? attacker().gid() : 0);
      putSecret("secret");
      fs::create_symlink(at("lists/ravlin.bbs"), at("board/work/RAVLIN.BBS"));
      // What the user does in the directory: the named file is a link to the stand-in.
      fs::create_symlink(at("secret"), at("lists/ravlin.bbs"));
      const Outcome result = run("board", mode);
      EXPECT_EQ(c.status, result.status) << result.output;
      if (c.status == 70) {
        EXPECT_NE(std::string::npos, result.errors.find("may be written by a user other than"))
            << result.errors;
      }
      expectSecretUntouched("secret");
      expectSecretNowhere(result, "secret");
      EXPECT_TRUE(fs::is_symlink(at("lists/ravlin.bbs")));
      expectNoTemporaryListIn("lists");
      expectNoTemporaryListIn("board/work");
    }
  }
}

// Anyone who may write the work directory swaps the list, while an update holds TEMP.BBS,
// for a link to a root-only file or for a FIFO. The update reads the list by its name in
// the held directory, never through a link, and only an ordinary file: it ends with 75,
// at once, and nothing of the stand-in is anywhere. The moment is made exact by an
// allfiles list that is a FIFO: the update waits in its open with TEMP.BBS made.
TEST_F(SecurityTest, AListSwappedWhileTheUpdateRunsIsNeverFollowedNorWaitedFor) {
  struct Case {
    const char* what;
    void (*swap)(const fs::path& list, const fs::path& secret);
  };
  const Case cases[] = {
      {"a link to a root-only file",
       [](const fs::path& list, const fs::path& secret) {
         fs::remove(list);
         fs::create_symlink(secret, list);
       }},
      {"a FIFO",
       [](const fs::path& list, const fs::path&) {
         fs::remove(list);
         ::mkfifo(list.c_str(), 0666);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(at("board"));
    makeBoardOfAttacker("board", listOf(0, 2000));
    putSecret("secret");
    const fs::path fifo = at("board/files/ALL.TXT");
    fs::remove(fifo);
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0644));
    const pid_t update = start("board", "U", "\r\n");
    ASSERT_TRUE(waitsForAWriter(update));
    ASSERT_TRUE(fs::exists(at("board/work/TEMP.BBS")));
    c.swap(at("board/work/RAVLIN.BBS"), at("secret"));
    std::ofstream(fifo, std::ios::binary) << allfilesOf(1500, 1000);
    const Outcome result = finish(update);
    EXPECT_EQ(75, result.status) << "ended, not waiting on the FIFO: " << tail(result.output);
    EXPECT_TRUE(endsWithReport(result.output, "Path/File access error")) << tail(result.output);
    expectSecretUntouched("secret");
    expectSecretNowhere(result, "secret");
    expectNoTemporaryListIn("board/work");
  }
}

// Board B's list is a link to board A's list. A run on either board locks the directory
// where A's list and its TEMP.BBS are, so the two exclude each other: the second is
// refused at once, and the first puts its own whole list in place.
TEST_F(SecurityTest, BoardsThatShareAListByALinkExcludeEachOther) {
  struct Case {
    const char* first;   // the board whose update waits on its allfiles list
    const char* second;  // the board whose full build comes meanwhile
  };
  for (const Case& c : {Case{"A", "B"}, Case{"B", "A"}}) {
    SCOPED_TRACE(std::string("an update of ") + c.first + ", then a full build of " + c.second);
    fs::remove_all(at("A"));
    fs::remove_all(at("B"));
    makeBoard("A", 0, 0, listOf(0, 2000));
    makeBoard("B", 0, 0, "");
    fs::create_symlink("../../A/work/RAVLIN.BBS", at("B/work/RAVLIN.BBS"));
    const fs::path fifo = at(std::string(c.first) + "/files/ALL.TXT");
    fs::remove(fifo);
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0644));
    const pid_t update = start(c.first, "U", "\r\n");
    ASSERT_TRUE(waitsForAWriter(update));
    const Outcome refused = run(c.second, "W");
    EXPECT_EQ(70, refused.status) << refused.output;
    EXPECT_TRUE(endsWithReport(refused.output, "Permission denied")) << refused.output;
    std::ofstream(fifo, std::ios::binary) << allfilesOf(1500, 1000);
    const Outcome updated = finish(update);
    ASSERT_EQ(0, updated.status) << tail(updated.output);
    EXPECT_EQ(crlf({"*.EXE"}) + listOf(2000, 500).substr(7) + listOf(0, 2000).substr(7),
              textOf(at("A/work/RAVLIN.BBS")));
    EXPECT_TRUE(fs::is_symlink(at("B/work/RAVLIN.BBS")));
    expectNoTemporaryListIn("A/work");
    expectNoTemporaryListIn("B/work");
  }
}

// The work directory is reached through a link, repointed to another board's work
// directory while the update runs. Every step stays in the directory held open: the list
// of the first is replaced, the other board is not touched, and no TEMP.BBS is left.
TEST_F(SecurityTest, AWorkDirectoryRepointedMidRunChangesNothing) {
  makeBoard("A", 0, 0, listOf(0, 2000));
  makeBoard("other", 0, 0, crlf({"*.EXE", "THEIRS.ZIP"}));
  put("A/GAVO.DAT", crlf({"WORK", "files", "ALL.TXT", " 1 ", "EXE"}), 0644, 0, 0);
  fs::create_directory_symlink("work", at("A/WORK"));
  const fs::path fifo = at("A/files/ALL.TXT");
  fs::remove(fifo);
  ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0644));
  const pid_t update = start("A", "U", "\r\n");
  ASSERT_TRUE(waitsForAWriter(update));
  ASSERT_TRUE(fs::exists(at("A/work/TEMP.BBS")));
  fs::remove(at("A/WORK"));
  fs::create_directory_symlink(at("other/work"), at("A/WORK"));
  std::ofstream(fifo, std::ios::binary) << allfilesOf(1500, 1000);
  const Outcome result = finish(update);
  ASSERT_EQ(0, result.status) << tail(result.output);
  EXPECT_EQ(crlf({"*.EXE"}) + listOf(2000, 500).substr(7) + listOf(0, 2000).substr(7),
            textOf(at("A/work/RAVLIN.BBS")));
  EXPECT_EQ(crlf({"*.EXE", "THEIRS.ZIP"}), textOf(at("other/work/RAVLIN.BBS")));
  expectNoTemporaryListIn("A/work");
  expectNoTemporaryListIn("other/work");
}

// A work directory that may be searched but not read (0300) cannot be locked: the run is
// refused with 70 before it touches a file, whether root starts it or its owner does, so
// no second run can replace the list under a first.
TEST_F(SecurityTest, AWorkDirectoryThatCannotBeReadIsRefusedBeforeAnythingIsTouched) {
  for (const bool asRoot : {true, false}) {
    for (const char* mode : {"W", "U"}) {
      SCOPED_TRACE(std::string(mode) + (asRoot ? " started by root" : " run by the owner"));
      fs::remove_all(at("board"));
      makeBoardOfAttacker();
      ASSERT_EQ(0, ::chmod(at("board/work").c_str(), 0300));
      const Outcome result = run("board", mode, "\r\n", asRoot ? nullptr : &attacker());
      EXPECT_EQ(70, result.status) << result.output;
      EXPECT_TRUE(endsWithReport(result.output, "Permission denied")) << result.output;
      ::chmod(at("board/work").c_str(), 0755);
      EXPECT_EQ(listOf(0, 2), textOf(at("board/work/RAVLIN.BBS")));
      expectNoTemporaryListIn("board/work");
    }
  }
}

// A work directory that users other than root may write (world-writable and sticky, or
// writable by a group) is refused to a root run, with the reason on standard error: a list
// planted there before the first run as root (RAVLIN.BBS, or ravlin.bbs that the lookup
// without regard to case finds) never becomes the board's list of its planter.
TEST_F(SecurityTest, ARootRunRefusesAWorkDirectoryThatOthersMayWrite) {
  const SystemGroup sysops("g");
  struct Case {
    const char* what;
    mode_t mode;
    bool groupOfSysops;
    const char* planted;
  };
  const Case cases[] = {
      {"sticky and world-writable, RAVLIN.BBS planted", 01777, false, "RAVLIN.BBS"},
      {"sticky and world-writable, ravlin.bbs planted", 01777, false, "ravlin.bbs"},
      {"writable by a group", 0775, true, "RAVLIN.BBS"},
  };
  for (const char* mode : {"W", "U"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(mode) + ": " + c.what);
      fs::remove_all(at("board"));
      makeBoard("board", 0, 0, "");
      makeDirectory("board/work", c.mode, 0, c.groupOfSysops ? sysops.gid() : 0);
      const std::string planted = "board/work/" + std::string(c.planted);
      put(planted, crlf({"*.EXE", "PLANTED.ZIP"}), 0666, attacker().uid(), attacker().gid());
      const Outcome result = run("board", mode);
      EXPECT_EQ(70, result.status) << result.output;
      EXPECT_TRUE(endsWithReport(result.output, "Permission denied")) << result.output;
      EXPECT_NE(std::string::npos, result.errors.find("the work directory")) << result.errors;
      EXPECT_NE(std::string::npos, result.errors.find("run ravlin as the board's owner"))
          << result.errors;
      EXPECT_EQ(crlf({"*.EXE", "PLANTED.ZIP"}), textOf(at(planted)));
      EXPECT_EQ(attacker().uid(), statusOf(at(planted)).st_uid);
      expectNoTemporaryListIn("board/work");
    }
  }
}

// The board's own user runs in a sticky directory of its own where another user planted
// the list: the new list is the runner's, made as a first list is, and the planter can
// neither own nor write it.
TEST_F(SecurityTest, APlantedListNeverHandsItsPlanterTheBoardsList) {
  const SystemUser owner("o");
  for (const char* planted : {"RAVLIN.BBS", "ravlin.bbs"}) {
    SCOPED_TRACE(planted);
    fs::remove_all(at("board"));
    makeBoard("board", owner.uid(), owner.gid(), "");
    ASSERT_EQ(0, ::chmod(at("board/work").c_str(), 01777));
    const std::string list = "board/work/" + std::string(planted);
    put(list, crlf({"*.EXE", "PLANTED.ZIP"}), 0666, attacker().uid(), attacker().gid());
    const Outcome result = run("board", "W", "", &owner);
    ASSERT_EQ(0, result.status) << result.output;
    EXPECT_EQ(listOf(0, 3), textOf(at(list)));
    const struct stat status = statusOf(at(list));
    EXPECT_EQ(owner.uid(), status.st_uid);
    EXPECT_EQ(owner.gid(), status.st_gid);
    EXPECT_EQ(0u, status.st_mode & 0022) << "not writable by the planter";
    expectNoTemporaryListIn("board/work");
  }
}

// The setup as root in a user's directory: a GAVO.DAT that is a link to a root-only file
// is replaced by a file of the user, the stand-in never written; and a setup that fails
// leaves the old GAVO.DAT whole, so the next update still runs.
TEST_F(SecurityTest, TheSetupNeverWritesThroughALinkAndAFailedOneLeavesTheOldFileWhole) {
  const std::string answers = "work\r\nfiles\r\nALL.TXT\r\nno\r\n";
  makeBoardOfAttacker();
  putSecret("secret");
  fs::remove(at("board/GAVO.DAT"));
  fs::create_symlink(at("secret"), at("board/GAVO.DAT"));
  const Outcome setup = run("board", "S", answers);
  ASSERT_EQ(0, setup.status) << setup.output;
  expectSecretUntouched("secret");
  EXPECT_FALSE(fs::is_symlink(at("board/GAVO.DAT")));
  EXPECT_EQ(crlf({"work", "files", "ALL.TXT", " 0 "}), textOf(at("board/GAVO.DAT")));
  EXPECT_EQ(attacker().uid(), statusOf(at("board/GAVO.DAT")).st_uid) << "the board owner's";

  const std::string before = crlf({"work", "files", "ALL.TXT", " 1 ", "EXE"});
  put("board/GAVO.DAT", before, 0644, attacker().uid(), attacker().gid());
  makeDirectory("board/GAVO.TMP", 0755, attacker().uid(), attacker().gid());
  const Outcome failed = run("board", "S", answers);
  EXPECT_EQ(75, failed.status) << failed.output;
  EXPECT_EQ(before, textOf(at("board/GAVO.DAT")));
  fs::remove(at("board/GAVO.TMP"));
  const Outcome update = run("board", "U");
  EXPECT_EQ(0, update.status) << update.output;
}

// Whoever may write GAVO.DAT names the allfiles list. In a user's board, a root run is the
// user's, so a root-only file named there cannot be read (75); a GAVO.DAT that a user other
// than root may write in root's own directory is refused (70) before it is read.
TEST_F(SecurityTest, AHostileGavoDatReadsOnlyWhatItsWriterCould) {
  putSecret("secret");
  makeBoardOfAttacker();
  put("board/GAVO.DAT", crlf({"work", at("").string(), "secret", " 1 ", "EXE"}), 0644,
      attacker().uid(), attacker().gid());
  makeBoard("rootboard", 0, 0);
  put("rootboard/GAVO.DAT", crlf({"work", at("").string(), "secret", " 1 ", "EXE"}), 0644,
      attacker().uid(), attacker().gid());
  struct Case {
    const char* board;
    int status;
  };
  for (const char* mode : {"W", "U"}) {
    for (const Case& c : {Case{"board", 75}, Case{"rootboard", 70}}) {
      SCOPED_TRACE(std::string(mode) + " in " + c.board);
      const std::string list = std::string(c.board) + "/work/RAVLIN.BBS";
      const Outcome result = run(c.board, mode);
      EXPECT_EQ(c.status, result.status) << result.output;
      expectSecretUntouched("secret");
      expectSecretNowhere(result, "secret");
      EXPECT_EQ(listOf(0, 2), textOf(at(list)));
      expectNoTemporaryListIn(std::string(c.board) + "/work");
    }
  }
}

// A root run in a board of a user is that user's run from the start: the new list and
// everything it makes belong to the user, and a board whose owner the system does not
// know is refused.
TEST_F(SecurityTest, ARootRunInAUsersBoardIsThatUsersRun) {
  makeBoardOfAttacker();
  put("board/work/RAVLIN.BBS", listOf(0, 2), 0640, attacker().uid(), attacker().gid());
  const Outcome build = run("board", "W");
  ASSERT_EQ(0, build.status) << build.output;
  const struct stat list = statusOf(at("board/work/RAVLIN.BBS"));
  EXPECT_EQ(attacker().uid(), list.st_uid);
  EXPECT_EQ(attacker().gid(), list.st_gid);
  EXPECT_EQ(0640u, list.st_mode & 07777);
  EXPECT_EQ(listOf(0, 3), textOf(at("board/work/RAVLIN.BBS")));

  makeBoard("nobody", 0, 0);
  // An owner the user database does not know.
  const uid_t unknown = 4000000000u;
  ASSERT_EQ(nullptr, ::getpwuid(unknown));
  ASSERT_EQ(0, ::chown(at("nobody").c_str(), unknown, unknown));
  const Outcome refused = run("nobody", "W");
  EXPECT_EQ(70, refused.status) << refused.output;
  EXPECT_NE(std::string::npos, refused.errors.find("cannot take the identity")) << refused.errors;
  EXPECT_EQ(listOf(0, 2), textOf(at("nobody/work/RAVLIN.BBS")));
}

}  // namespace
}  // namespace ravlin::testing_support
