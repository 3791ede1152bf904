/*
 * Keeps a small file system in a map from normal absolute path to node and answers file calls from
 * it with errno values. A file call goes through enter, which logs it and consults the planned
 * faults, before walk resolves the path and the map is changed, so a planned fault leaves the
 * files as they were. A file's bytes are shared between its names and its open handles, so
 * renaming or removing a name touches the map and not the bytes. The set-up helpers resolve paths
 * by their text alone. Syncing copies the bytes aside, and a crash brings that copy back.
 */
#include "testing/fake_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <utility>

namespace ravlin {
namespace {

// Indexed by the value of HostCall, so the names stand in the order of the enum's members. A
// member added in the middle needs its name at the same place here, or log lines and fault reports
// name the wrong call.
constexpr std::string_view kCallNames[] = {
    "open-read", "create-new", "chmod",    "chown",        "read",           "rewind",
    "write",     "sync",       "close",    "status",       "lstat",          "fstat",
    "readlink",  "list",       "open-dir", "remove",       "rename-replace", "sync-dir",
    "lock",      "chdir",      "getcwd",   "set-identity",
};

// What files and directories are made with: 0666 and 0777 less a umask of 022.
constexpr unsigned kUmask = 022;

std::string_view nameOf(HostCall call) { return kCallNames[static_cast<std::size_t>(call)]; }

// Expects a normal absolute path: "/a/b" gives "/a", and "/a" gives "/" because its last slash is
// at 0. "/" gives itself, which stops ".." from climbing above the root.
std::string parentOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The slash test after the prefix keeps "/ab" from passing as something under "/a". The size test
// before it makes sure there is a character at that place, and means a directory other than "/" is
// not under itself.
bool isUnder(const std::string& path, const std::string& directory) {
  if (directory == "/") return true;
  return path.size() > directory.size() && path.compare(0, directory.size(), directory) == 0 &&
         path[directory.size()] == '/';
}

}  // namespace

// The root needs a node from the start, because walk looks up even "/" in nodes_. The member
// initializers have run by now, so it gets sequence 0 and owner 0.
FakeHost::FakeHost() : capacity_(std::numeric_limits<std::size_t>::max()) { addNode("/", true); }

FakeHost::~FakeHost() {
  for (const Fault& fault : faults_) {
    // ADD_FAILURE does not leave the loop, so one run reports each leftover fault.
    ADD_FAILURE() << "a fault was planned and never fired: " << nameOf(fault.call) << " "
                  << (fault.path.empty() ? "(any path)" : fault.path) << ", " << fault.remaining
                  << " call(s) still to come";
  }
}

// ---- paths ----------------------------------------------------------------------------

// Lexically normal and absolute: for the set-up helpers, which need no lookup.
std::string FakeHost::normal(const std::string& path) const {
  // "/a/missing/../b" becomes "/a/b" here, where walk answers ENOENT.
  const std::string full = !path.empty() && path[0] == '/' ? path : currentDirectory_ + "/" + path;
  std::string result = "/";
  for (const auto& part : hostPathComponents(full)) {
    if (part == ".") continue;
    if (part == "..") {
      result = parentOf(result);
    } else {
      result = hostPathIn(result, part);
    }
  }
  return result;
}

// Each directory on the way must exist and be a directory, as the kernel's lookup needs;
// ".." is taken from the directory reached, so "/a/missing/../b" is ENOENT.
FakeHost::Walk FakeHost::walk(const std::string& path) {
  // An error met on the way leaves path empty and node null, so callers test error first. A
  // missing last name is no error: path is set and node is null, which createNewAt and the target
  // of a rename depend on.
  Walk result;
  if (path.empty()) {
    result.error = ENOENT;
    return result;
  }
  const std::string full = path[0] == '/' ? path : currentDirectory_ + "/" + path;
  const std::vector<std::string> parts = hostPathComponents(full);
  std::string current = "/";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const auto& part = parts[i];
    if (part == ".") continue;
    if (part == "..") {
      current = parentOf(current);
      continue;
    }
    current = hostPathIn(current, part);
    // The last name may be missing or a file, so it skips the checks below. In "/a/f/." the name f
    // is not the last part, so it is checked, and a file there gives ENOTDIR.
    if (i + 1 == parts.size()) break;
    auto found = nodes_.find(current);
    if (found == nodes_.end()) {
      result.error = ENOENT;
      return result;
    }
    if (!found->second.isDirectory) {
      result.error = ENOTDIR;
      return result;
    }
  }
  result.path = current;
  auto found = nodes_.find(current);
  if (found != nodes_.end()) {
    // Points into nodes_. A std::map leaves its other elements in place when one is added or
    // erased, so the pointer holds until this very node is erased.
    result.node = &found->second;
    // A trailing slash asks for a directory: "/a/f/" is ENOTDIR when f is a file.
    if (full.back() == '/' && !result.node->isDirectory) result.error = ENOTDIR;
  }
  return result;
}

// nodes_ is flat and holds the tree only in its keys, so nothing here notices a missing parent or
// a name already taken, whose node would be replaced. The callers settle both beforehand.
void FakeHost::addNode(const std::string& normalPath, bool directory) {
  Node node;
  node.isDirectory = directory;
  // Gives 0755 for a directory and 0644 for a file.
  node.permissions = (directory ? 0777u : 0666u) & ~kUmask;
  node.owner = processOwner_;
  node.group = processGroup_;
  node.sequence = nextSequence_++;
  if (!directory) {
    node.file = std::make_shared<FileData>();
    node.file->inode = nextInode_++;
  }
  nodes_[normalPath] = std::move(node);
}

HostFileStatus FakeHost::statusOfNode(const std::string& normalPath, const Node& node) const {
  HostFileStatus status;
  status.isDirectory = node.isDirectory;
  status.isRegular = !node.isDirectory;
  status.ownerWritable = (node.permissions & 0200) != 0;
  status.device = deviceOf(normalPath);
  // A directory's inode is told apart from every file's by its top bit.
  status.inode = node.file ? node.file->inode : (std::uint64_t{1} << 63) | node.sequence;
  status.size = node.file ? node.file->bytes.size() : 0;
  status.permissions = node.permissions;
  status.owner = node.owner;
  status.group = node.group;
  return status;
}

std::uint64_t FakeHost::deviceOf(const std::string& normalPath) const {
  // The path decides, not the node, so a rename can ask for the device of a name that does not
  // exist yet. With "/mnt" chosen, "/mnt" and "/mnt/a" are on device 2 and "/mntx" is on device 1.
  if (secondDevice_.empty()) return 1;
  return normalPath == secondDevice_ || isUnder(normalPath, secondDevice_) ? 2 : 1;
}

std::size_t FakeHost::bytesInUse() const {
  std::size_t total = 0;
  for (const auto& [path, node] : nodes_) {
    if (node.file) total += node.file->bytes.size();
  }
  return total;
}

// The line is logged before the faults are looked at, so a call that is made to fail appears in
// the log too. Empty parts are left out: path "/a", no other path and detail "512" give "write /a
// 512".
HostError FakeHost::enter(HostCall call, const std::string& path, const std::string& other,
                          const std::string& detail) {
  std::string line(nameOf(call));
  for (const std::string* part : {&path, &other, &detail}) {
    if (!part->empty()) line += " " + *part;
  }
  log_.push_back(std::move(line));
  for (auto fault = faults_.begin(); fault != faults_.end(); ++fault) {
    if (fault->call != call) continue;
    if (!fault->path.empty()) {
      // Both sides are made normal, so a plan for "/a/b" also catches a call on "/a/./b".
      const std::string wanted = normal(fault->path);
      const bool onPath = !path.empty() && normal(path) == wanted;
      const bool onOther = !other.empty() && normal(other) == wanted;
      if (!onPath && !onOther) continue;
    }
    // Counts matching calls only. A fault planned with 3 lets two of them pass, at 2 and 1, and
    // fires on the third, at 0.
    if (--fault->remaining > 0) continue;
    // Copied out because the erase destroys the fault and invalidates the iterator. Erasing also
    // makes the fault fire once and keeps the destructor from reporting it.
    const HostError error = fault->error;
    faults_.erase(fault);
    return error;
  }
  return 0;
}

// Null for an unknown number and also for a directory handle, which is kept in directories_.
// Callers then log "?" as the path and answer EBADF.
FakeHost::Handle* FakeHost::handleFor(HostHandle handle) {
  auto found = handles_.find(handle);
  return found == handles_.end() ? nullptr : &found->second;
}

// ---- the Host -------------------------------------------------------------------------

HostError FakeHost::openHandle(const std::string& path, bool writing, HostHandle& handle) {
  const Walk where = walk(path);
  if (where.error) return where.error;
  if (where.node == nullptr) return ENOENT;
  if (where.node->isDirectory) return EISDIR;
  // File and directory handles take their numbers from this one counter, which never goes back, so
  // a number is in at most one of the two maps. handleStatus relies on that.
  const HostHandle number = nextHandle_++;
  // The path serves the log and the fault plan; reading and writing go through the shared file.
  handles_[number] = Handle{where.node->file, path, writing, 0};
  handle = number;
  return 0;
}

HostError FakeHost::openForReading(const std::string& path, HostHandle& handle) {
  if (HostError e = enter(HostCall::kOpenForReading, path)) return e;
  return openHandle(path, false, handle);
}

// Callers hand the empty path to enter before they answer EBADF, so a call on an unknown directory
// handle is still logged and can still meet a planned fault.
std::string FakeHost::pathIn(HostHandle directory, const std::string& name) const {
  auto found = directories_.find(directory);
  if (found == directories_.end()) return {};
  return hostPathIn(found->second, name);
}

HostError FakeHost::createNewAt(HostHandle directory, const std::string& name, unsigned permissions,
                                HostHandle& handle) {
  const std::string path = pathIn(directory, name);
  if (HostError e = enter(HostCall::kCreateNew, path)) return e;
  if (path.empty()) return EBADF;
  const Walk where = walk(path);
  if (where.error) return where.error;
  if (where.node != nullptr) return EEXIST;
  addNode(where.path, false);
  // Puts the bits asked for in place of addNode's default, less the umask: 0600 stays 0600 and
  // 0666 becomes 0644.
  nodes_[where.path].permissions = permissions & 0777 & ~kUmask;
  // openHandle does not call enter, so making a file leaves a single log line.
  return openHandle(path, true, handle);
}

HostError FakeHost::changePermissions(HostHandle handle, unsigned permissions) {
  Handle* open = handleFor(handle);
  if (HostError e = enter(HostCall::kChangePermissions, open ? open->path : "?")) return e;
  if (open == nullptr) return EBADF;
  // Permission bits sit in the node, one node for each name, while the handle knows only the file.
  // The scan reaches all the names that share it, and the umask plays no part. If no name is left,
  // nothing changes and the call succeeds.
  for (auto& [path, node] : nodes_) {
    if (node.file == open->file) node.permissions = permissions & 0777;
  }
  return 0;
}

HostError FakeHost::changeOwner(HostHandle handle, unsigned owner, unsigned group) {
  Handle* open = handleFor(handle);
  if (HostError e = enter(HostCall::kChangeOwner, open ? open->path : "?")) return e;
  if (open == nullptr) return EBADF;
  for (auto& [path, node] : nodes_) {
    if (node.file != open->file) continue;
    const bool ownerChanges = owner != kUnchangedId && owner != node.owner;
    const bool groupChanges = group != kUnchangedId && group != node.group;
    // Naming the present owner or group is not a change. A process of owner 1000 and group 100 may
    // move a file from group 50 to group 100, but gets EPERM for group 60 or for another owner.
    if (processOwner_ != 0 && (ownerChanges || (groupChanges && group != processGroup_))) {
      return EPERM;
    }
    if (owner != kUnchangedId) node.owner = owner;
    if (group != kUnchangedId) node.group = group;
  }
  return 0;
}

HostError FakeHost::read(HostHandle handle, char* buffer, std::size_t size, std::size_t& got) {
  got = 0;
  Handle* open = handleFor(handle);
  if (HostError e = enter(HostCall::kRead, open ? open->path : "?", {}, std::to_string(size))) {
    return e;
  }
  if (open == nullptr || open->writing) return EBADF;
  const std::string& bytes = open->file->bytes;
  // The end of the file is a success with got at 0. The test also keeps the subtraction below from
  // wrapping when put has shortened the file under an open handle.
  if (open->position >= bytes.size()) return 0;
  // With 10 bytes, position 8 and size 4, this gives 2; the next read gives 0.
  got = std::min(size, bytes.size() - open->position);
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(open->position), got, buffer);
  open->position += got;
  return 0;
}

HostError FakeHost::rewind(HostHandle handle) {
  Handle* open = handleFor(handle);
  if (HostError e = enter(HostCall::kRewind, open ? open->path : "?")) return e;
  if (open == nullptr) return EBADF;
  open->position = 0;
  return 0;
}

HostError FakeHost::write(HostHandle handle, const char* bytes, std::size_t size,
                          std::size_t& taken) {
  taken = 0;
  Handle* open = handleFor(handle);
  if (HostError e = enter(HostCall::kWrite, open ? open->path : "?", {}, std::to_string(size))) {
    return e;
  }
  if (open == nullptr || !open->writing) return EBADF;
  std::string& contents = open->file->bytes;
  // Only bytes beyond the file's end take room on the disk.
  const std::size_t inUse = bytesInUse();
  const std::size_t room = capacity_ > inUse ? capacity_ - inUse : 0;
  const std::size_t limit = contents.size() + room;  // the longest the file can grow to
  std::size_t fits = size;
  // With 6 bytes in this file, 2 in another and a capacity of 10, room is 2 and limit is 8.
  // Writing 5 bytes at position 6 would reach 11, so 2 fit. Overwriting bytes inside the file
  // passes even on a full disk.
  if (open->position + size > limit) fits = limit > open->position ? limit - open->position : 0;
  if (fits > 0) {
    // put may have shortened the file to below the handle's position; the gap is then filled with
    // zero bytes.
    if (contents.size() < open->position + fits) contents.resize(open->position + fits, '\0');
    std::copy_n(bytes, fits, contents.begin() + static_cast<std::ptrdiff_t>(open->position));
    open->position += fits;
  }
  taken = fits;
  // A short write keeps the bytes that fit and fails as well, so the caller has to look at taken
  // even on ENOSPC.
  return fits < size ? ENOSPC : 0;
}

HostError FakeHost::sync(HostHandle handle) {
  Handle* open = handleFor(handle);
  if (HostError e = enter(HostCall::kSync, open ? open->path : "?")) return e;
  if (open == nullptr) return EBADF;
  // The copy belongs to the file and not to the handle, so it covers bytes written through other
  // handles, and a handle opened for reading can sync them too.
  open->file->synced = open->file->bytes;
  return 0;
}

HostError FakeHost::close(HostHandle handle) {
  Handle* open = handleFor(handle);
  // Copied because the erase below destroys the Handle that holds the path, and enter still needs
  // it.
  const std::string path = open ? open->path : "?";
  // The handle is gone whatever the answer, as on Linux.
  if (open != nullptr) handles_.erase(handle);
  if (HostError e = enter(HostCall::kClose, path)) return e;
  return open == nullptr ? EBADF : 0;
}

HostError FakeHost::status(const std::string& path, HostFileStatus& status) {
  if (HostError e = enter(HostCall::kStatus, path)) return e;
  const Walk where = walk(path);
  if (where.error) return where.error;
  if (where.node == nullptr) return ENOENT;
  status = statusOfNode(where.path, *where.node);
  return 0;
}

HostError FakeHost::linkStatusAt(HostHandle directory, const std::string& name,
                                 HostFileStatus& status) {
  const std::string path = pathIn(directory, name);
  if (HostError e = enter(HostCall::kLinkStatus, path)) return e;
  if (path.empty()) return EBADF;
  const Walk where = walk(path);
  if (where.error) return where.error;
  if (where.node == nullptr) return ENOENT;
  status = statusOfNode(where.path, *where.node);
  return 0;
}

HostError FakeHost::handleStatus(HostHandle handle, HostFileStatus& status) {
  if (auto directory = directories_.find(handle); directory != directories_.end()) {
    if (HostError e = enter(HostCall::kHandleStatus, directory->second)) return e;
    const Walk where = walk(directory->second);
    if (where.node == nullptr) return ENOENT;
    status = statusOfNode(where.path, *where.node);
    return 0;
  }
  Handle* open = handleFor(handle);
  if (HostError e = enter(HostCall::kHandleStatus, open ? open->path : "?")) return e;
  if (open == nullptr) return EBADF;
  // Searched by the shared file and not by open->path, so the answer follows a rename. With two
  // names, the first in path order answers.
  for (const auto& [path, node] : nodes_) {
    if (node.file == open->file) {
      status = statusOfNode(path, node);
      return 0;
    }
  }
  // A file whose last name has gone.
  status = HostFileStatus{};
  // The inode still lets a caller see that the handle's file is not the one now found under the
  // old name.
  status.inode = open->file->inode;
  return 0;
}

HostError FakeHost::listDirectory(const std::string& path, std::vector<std::string>& names) {
  // Cleared ahead of the fault check, so a failed call leaves no names from an earlier one.
  names.clear();
  if (HostError e = enter(HostCall::kList, path)) return e;
  const Walk where = walk(path);
  if (where.error) return where.error;
  if (where.node == nullptr) return ENOENT;
  if (!where.node->isDirectory) return ENOTDIR;
  std::vector<std::pair<std::uint64_t, std::string>> found;
  for (const auto& [childPath, node] : nodes_) {
    // "/" is its own parent by parentOf, so without the first test the root would be listed inside
    // itself under an empty name.
    if (childPath != "/" && parentOf(childPath) == where.path) {
      found.emplace_back(node.sequence, childPath.substr(childPath.rfind('/') + 1));
    }
  }
  // Turns the map's path order into the order of making. No two nodes have the same sequence, so
  // the name never decides.
  std::sort(found.begin(), found.end());
  for (auto& [sequence, name] : found) names.push_back(std::move(name));
  return 0;
}

HostError FakeHost::openDirectory(HostHandle base, const std::string& path, HostHandle& directory) {
  std::string full = path;
  // An absolute path ignores base, and a relative one on the current-directory handle is left for
  // walk to resolve. An unknown base makes full empty, which ends in EBADF below.
  if (base != kCurrentDirectoryHandle && (path.empty() || path[0] != '/')) {
    full = pathIn(base, path);
  }
  if (HostError e = enter(HostCall::kOpenDirectory, full)) return e;
  if (full.empty()) return EBADF;
  const Walk where = walk(full);
  if (where.error) return where.error;
  if (where.node == nullptr) return ENOENT;
  if (!where.node->isDirectory) return ENOTDIR;
  const HostHandle number = nextHandle_++;
  // Keeps the absolute path that walk found, not the one passed in, so a later changeDirectory
  // does not move the handle.
  directories_[number] = where.path;
  directory = number;
  return 0;
}

HostError FakeHost::lockDirectory(HostHandle directory) {
  auto found = directories_.find(directory);
  const std::string path = found == directories_.end() ? "?" : found->second;
  if (HostError e = enter(HostCall::kLockDirectory, path)) return e;
  if (found == directories_.end()) return EBADF;
  // The lookup finds its node because directories are not taken out of nodes_: removal and rename
  // both refuse them.
  const Node& node = nodes_.at(path);
  if (processOwner_ != 0 && node.owner == processOwner_ && (node.permissions & 0400) == 0) {
    return EBADF;
  }
  // The texts can be compared directly because both are normal: holdLockElsewhere normalises its
  // path, and the handle's path came from walk.
  for (const std::string& held : lockedElsewhere_) {
    if (held == path) return EWOULDBLOCK;
  }
  locked_.push_back(path);
  return 0;
}

HostError FakeHost::openForReadingAt(HostHandle directory, const std::string& name,
                                     HostHandle& handle) {
  const std::string path = pathIn(directory, name);
  if (HostError e = enter(HostCall::kOpenForReading, path)) return e;
  if (path.empty()) return EBADF;
  return openHandle(path, false, handle);
}

HostError FakeHost::readLinkAt(HostHandle directory, const std::string& name, std::string&) {
  const std::string path = pathIn(directory, name);
  if (HostError e = enter(HostCall::kLinkTarget, path)) return e;
  if (path.empty()) return EBADF;
  const Walk where = walk(path);
  if (where.error) return where.error;
  // A name that exists is a file or a directory, so the answer is EINVAL, as readlink gives for
  // anything but a symbolic link.
  return where.node == nullptr ? ENOENT : EINVAL;
}

HostError FakeHost::removeNameAt(HostHandle directory, const std::string& name) {
  const std::string path = pathIn(directory, name);
  if (HostError e = enter(HostCall::kRemoveName, path)) return e;
  if (path.empty()) return EBADF;
  const Walk where = walk(path);
  if (where.error) return where.error;
  if (where.node == nullptr) return ENOENT;
  if (where.node->isDirectory) return EISDIR;
  nodes_.erase(where.path);  // open handles keep the bytes
  return 0;
}

// The order of Linux's checks: the directories of both paths, the file systems, the old
// name, then the new one.
HostError FakeHost::renameReplacingAt(HostHandle fromDirectory, const std::string& from,
                                      HostHandle toDirectory, const std::string& to) {
  const std::string fromPath = pathIn(fromDirectory, from);
  const std::string toPath = pathIn(toDirectory, to);
  if (HostError e = enter(HostCall::kRenameReplacing, fromPath, toPath)) return e;
  if (fromPath.empty() || toPath.empty()) return EBADF;
  const Walk source = walk(fromPath);
  if (source.error) return source.error;
  const Walk target = walk(toPath);
  if (target.error) return target.error;
  if (deviceOf(source.path) != deviceOf(target.path)) return EXDEV;
  if (source.node == nullptr) return ENOENT;
  if (source.node->isDirectory) return EISDIR;  // the program renames files only
  if (target.node != nullptr) {
    // Ends before the sequence is renewed, so a rename onto itself keeps the file's place in the
    // listing.
    if (source.path == target.path) return 0;
    if (target.node->isDirectory) return EISDIR;
  }
  // Moved out first, because the erase destroys the node that source.node points to. Assigning
  // over the target drops its old node, but the old bytes live on while a handle shares them.
  Node moved = std::move(*source.node);
  nodes_.erase(source.path);
  moved.sequence = nextSequence_++;
  nodes_[target.path] = std::move(moved);
  return 0;
}

HostError FakeHost::syncDirectory(HostHandle directory) {
  auto found = directories_.find(directory);
  if (HostError e =
          enter(HostCall::kSyncDirectory, found == directories_.end() ? "?" : found->second)) {
    return e;
  }
  // There is nothing to flush: a name changes in nodes_ at once and crash does not undo it, so
  // only the handle is checked.
  return found == directories_.end() ? EBADF : 0;
}

HostError FakeHost::changeDirectory(const std::string& path) {
  if (HostError e = enter(HostCall::kChangeDirectory, path)) return e;
  const Walk where = walk(path);
  if (where.error) return where.error;
  if (where.node == nullptr) return ENOENT;
  if (!where.node->isDirectory) return ENOTDIR;
  currentDirectory_ = where.path;
  return 0;
}

HostError FakeHost::currentDirectory(std::string& path) {
  if (HostError e = enter(HostCall::kCurrentDirectory, {})) return e;
  path = currentDirectory_;
  return 0;
}

ProcessIdentity FakeHost::processIdentity() {
  return ProcessIdentity{processOwner_, startedAsRoot_};
}

HostError FakeHost::takeIdentityOf(unsigned user) {
  if (HostError e = enter(HostCall::kTakeIdentity, {}, {}, std::to_string(user))) return e;
  auto found = users_.find(user);
  // An unknown user is reported ahead of a missing right, so a process that is not root also gets
  // ENOENT for one.
  if (found == users_.end()) return ENOENT;
  if (processOwner_ != 0) return EPERM;
  // startedAsRoot_ is left alone, so processIdentity still tells who started the process. After
  // root takes user 1000, a further call for a known user gives EPERM, because the owner is no
  // longer 0.
  processOwner_ = user;
  processGroup_ = found->second;
  return 0;
}

void FakeHost::tellOperator(std::string_view line) { toldOperator_.emplace_back(line); }

void FakeHost::addUser(unsigned user, unsigned group) { users_[user] = group; }

// ---- set-up and inspection ------------------------------------------------------------

void FakeHost::makeDirectory(const std::string& path) {
  std::string current = "/";
  // Goes from the top down, so a parent is in nodes_ before its child is added.
  for (const auto& part : hostPathComponents(normal(path))) {
    current = hostPathIn(current, part);
    auto found = nodes_.find(current);
    if (found == nodes_.end()) {
      addNode(current, true);
    } else if (!found->second.isDirectory) {
      throw std::logic_error("FakeHost: " + current + " is a file");
    }
  }
}

void FakeHost::put(const std::string& path, std::string_view bytes) {
  const std::string where = normal(path);
  if (where == "/") throw std::logic_error("FakeHost: cannot put a file at /");
  makeDirectory(parentOf(where));
  auto found = nodes_.find(where);
  if (found == nodes_.end()) {
    addNode(where, false);
    // The earlier search ended at end(), and addNode returns nothing, so the new node is looked up
    // again.
    found = nodes_.find(where);
  } else if (found->second.isDirectory) {
    throw std::logic_error("FakeHost: " + where + " is a directory");
  }
  found->second.permissions |= 0200;
  // Changes the file in place, so open handles and other names see the new bytes at once. A rename
  // over the path instead leaves open handles with the old ones.
  found->second.file->bytes = std::string(bytes);
  found->second.file->synced = found->second.file->bytes;
}

const FakeHost::Node& FakeHost::fileAt(const std::string& path) const {
  auto found = nodes_.find(normal(path));
  if (found == nodes_.end() || found->second.isDirectory) {
    throw std::logic_error("FakeHost: no file " + path);
  }
  return found->second;
}

std::string FakeHost::text(const std::string& path) const { return fileAt(path).file->bytes; }

bool FakeHost::exists(const std::string& path) const { return nodes_.count(normal(path)) > 0; }

FakeHost::Node& FakeHost::nodeAt(const std::string& path) {
  auto found = nodes_.find(normal(path));
  if (found == nodes_.end()) throw std::logic_error("FakeHost: nothing at " + path);
  return found->second;
}

void FakeHost::setReadOnly(const std::string& path, bool readOnly) {
  Node& node = nodeAt(path);
  // Clears the write bits of owner, group and others, but gives back the owner's alone: 0664
  // becomes 0444 and then 0644.
  node.permissions = readOnly ? node.permissions & ~0222u : node.permissions | 0200u;
}

void FakeHost::setIdentity(const std::string& path, unsigned permissions, unsigned owner,
                           unsigned group) {
  Node& node = nodeAt(path);
  node.permissions = permissions & 0777;
  node.owner = owner;
  node.group = group;
}

HostFileStatus FakeHost::statusOf(const std::string& path) const {
  const std::string where = normal(path);
  auto found = nodes_.find(where);
  if (found == nodes_.end()) throw std::logic_error("FakeHost: nothing at " + path);
  return statusOfNode(where, found->second);
}

void FakeHost::link(const std::string& existing, const std::string& name) {
  const Node& file = fileAt(existing);
  // The copy shares the FileData, which makes both names one inode with one set of bytes. The
  // permission bits, owner and group are copied, which is why changePermissions and changeOwner
  // visit all the nodes of a file.
  Node second = file;
  second.sequence = nextSequence_++;
  makeDirectory(parentOf(normal(name)));
  nodes_[normal(name)] = std::move(second);
}

void FakeHost::runAs(unsigned owner, unsigned group) {
  processOwner_ = owner;
  processGroup_ = group;
  // Set here and not in takeIdentityOf: this says how the process began, not what it became later.
  startedAsRoot_ = owner == 0;
}

void FakeHost::holdLockElsewhere(const std::string& path) {
  lockedElsewhere_.push_back(normal(path));
}

void FakeHost::setCurrentDirectory(const std::string& path) {
  // The directory has to exist first, since walk checks each directory on the way of a relative
  // path. Both calls resolve path against the old current directory, because the assignment comes
  // last.
  makeDirectory(path);
  currentDirectory_ = normal(path);
}

// Counts file handles; directory handles are kept apart in directories_.
std::size_t FakeHost::openHandleCount() const { return handles_.size(); }

std::map<std::string, std::string> FakeHost::snapshot() const {
  std::map<std::string, std::string> disk;
  for (const auto& [path, node] : nodes_) {
    if (node.isDirectory) {
      // The root already ends in a slash, so adding one would make its key "//".
      disk[path == "/" ? path : path + "/"] = "";
    } else {
      disk[path] = node.file->bytes;
    }
  }
  return disk;
}

std::vector<std::string> FakeHost::logOf(HostCall call) const {
  std::vector<std::string> lines;
  const std::string_view name = nameOf(call);
  for (const auto& line : log_) {
    // The name must be followed by a space or the end of the line, or "read" would also pick up
    // "readlink" and "sync" would pick up "sync-dir".
    if (line.compare(0, name.size(), name) == 0 &&
        (line.size() == name.size() || line[name.size()] == ' ')) {
      lines.push_back(line);
    }
  }
  return lines;
}

void FakeHost::failOn(HostCall call, int nth, HostError error, std::string_view path) {
  // The path is stored as given; enter normalises it when it compares a call with the plan.
  faults_.push_back(Fault{call, std::string(path), nth, error});
}

void FakeHost::setSecondDevice(const std::string& prefix) { secondDevice_ = normal(prefix); }

void FakeHost::crash() {
  // Goes straight into the log, past enter, so no fault applies to it. HostCall has no member for
  // it, so logOf does not return this line.
  log_.push_back("crash");
  handles_.clear();
  for (auto& [path, node] : nodes_) {
    // The nodes themselves stay, so names made, renamed or removed before the crash remain as they
    // were. A file with two names is put back twice, with the same result.
    if (node.file) node.file->bytes = node.file->synced;
  }
}

}  // namespace ravlin
