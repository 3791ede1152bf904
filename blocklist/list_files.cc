#include "blocklist/list_files.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/host.h"
#include "textio/host_errors.h"
#include "textio/dos_names.h"
#include "textio/text_file.h"

namespace ravlin {
namespace {

char upperCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool hasWildcard(std::string_view component) {
  return component.find_first_of("*?") != std::string_view::npos;
}

// Hidden, as DOS search treats a file with the hidden attribute: never found.
bool isHidden(std::string_view name) { return !name.empty() && name.front() == '.'; }

// One part (name part or extension) against its pattern: "?" takes one character, "*" the
// rest of the part, whatever stands behind it in the pattern.
bool matchesPart(std::string_view name, std::string_view pattern) {
  std::size_t at = 0;
  for (char p : pattern) {
    if (p == '*') return true;
    if (at == name.size()) return false;
    if (p != '?' && upperCase(p) != upperCase(name[at])) return false;
    ++at;
  }
  return at == name.size();
}

// DOS file search on a host name: both split at their last dot; a name without one has an
// empty extension, so "*" finds only such names and "*.*" finds every name.
bool matchesPattern(std::string_view name, std::string_view pattern) {
  const auto split = [](std::string_view text) {
    const std::size_t dot = text.rfind('.');
    if (dot == std::string_view::npos) return std::pair{text, std::string_view{}};
    return std::pair{text.substr(0, dot), text.substr(dot + 1)};
  };
  const auto [base, extension] = split(name);
  const auto [basePattern, extensionPattern] = split(pattern);
  return matchesPart(base, basePattern) && matchesPart(extension, extensionPattern);
}

std::string inDirectory(const std::string& directory, const std::string& name) {
  return directory == "/" ? "/" + name : directory + "/" + name;
}

// The checks a name gets before a rename, for the new name and the old one alike.
ResolvedName renameName(Host& host, const TextFiles& files, std::string_view name,
                        const CallSite& site) {
  ResolvedName resolved = resolveName(host, name, NameUse::kRename, site);
  if (hasWildcard(resolved.lastComponent)) raiseError(error::kBadFileName, site);
  if (files.isOpenUnder(resolved.canonical)) raiseError(error::kFileAlreadyOpen, site);
  return resolved;
}

// A name ending in a separator, or an empty one, stands for a directory, which holds no
// file of that name; the host is not asked to move the directory itself.
void requireFileName(const ResolvedName& from, const CallSite& site) {
  if (from.lastComponent.empty()) raiseError(error::kFileNotFound, site);
}

}  // namespace

void deleteFiles(Host& host, const TextFiles& files, std::string_view name,
                 const CallSite& site) {
  const ResolvedName resolved = resolveName(host, name, NameUse::kDelete, site);
  const std::string& pattern = resolved.lastComponent;
  if (pattern.empty() || !resolved.directoryExists || isHidden(pattern)) {
    raiseError(error::kFileNotFound, site);
  }

  // The host names of the matches, taken once before the first is deleted.
  std::vector<std::string> matches;
  if (hasWildcard(pattern)) {
    std::vector<HostDirectoryEntry> entries;
    if (host.listDirectory(resolved.hostDirectory, entries) != 0) {
      raiseError(error::kFileNotFound, site);
    }
    for (const auto& entry : entries) {
      if (!entry.isDirectory && !isHidden(entry.name) && matchesPattern(entry.name, pattern)) {
        matches.push_back(entry.name);
      }
    }
    std::sort(matches.begin(), matches.end());
  } else {
    // A plain name is the one file that opening it would reach, not every file that
    // matches it without regard to case.
    HostFileStatus status;
    if (host.status(resolved.hostPath, status) == 0 && !status.isDirectory) {
      matches.push_back(resolved.hostPath.substr(resolved.hostPath.rfind('/') + 1));
    }
  }
  if (matches.empty()) raiseError(error::kFileNotFound, site);

  const std::string directoryCanonical =
      resolved.canonical.substr(0, resolved.canonical.size() - pattern.size());
  for (const auto& match : matches) {
    std::string canonical = directoryCanonical;
    for (char c : match) canonical += upperCase(c);
    if (files.isOpenUnder(canonical)) raiseError(error::kFileAlreadyOpen, site);
    const std::string path = inDirectory(resolved.hostDirectory, match);
    // The owner-write bit is the read-only attribute; Linux would let root (and anyone who
    // may write the directory) remove the file regardless.
    HostFileStatus status;
    if (HostError e = host.status(path, status)) {
      raiseError(errorNumberFor(e, HostStep::kDelete), site);
    }
    if (!status.ownerWritable) raiseError(error::kPathFileAccessError, site);
    if (HostError e = host.removeFile(path)) {
      raiseError(errorNumberFor(e, HostStep::kDelete), site);
    }
  }
}

void renameFile(Host& host, const TextFiles& files, std::string_view oldName,
                std::string_view newName, const CallSite& site) {
  const ResolvedName to = renameName(host, files, newName, site);
  const ResolvedName from = renameName(host, files, oldName, site);
  requireFileName(from, site);
  if (HostError e = host.renameNoReplace(from.hostPath, to.hostPath)) {
    const bool directoryMissing = !from.directoryExists || !to.directoryExists;
    raiseError(errorNumberFor(e, HostStep::kRename, directoryMissing), site);
  }
}

void changeDirectory(Host& host, std::string_view path, const CallSite& site) {
  const char drive = path.empty() ? '\0' : upperCase(path[0]);
  const bool driveAlone = path.size() == 2 && path[1] == ':' && drive >= 'A' && drive <= 'Z';
  if (path.empty() || driveAlone) return;
  ResolvedName resolved;
  try {
    resolved = resolveName(host, path, NameUse::kOpen, site);
  } catch (const RunTimeError& refused) {
    // A path that no directory can have is a path not found; a wrong drive stays 68.
    if (refused.number() != error::kBadFileName) throw;
    raiseError(error::kPathNotFound, site);
  }
  if (!resolved.directoryExists || host.changeDirectory(resolved.hostPath) != 0) {
    raiseError(error::kPathNotFound, site);
  }
}

void replaceFile(Host& host, const TextFiles& files, std::string_view tempName,
                 std::string_view listName, const CallSite& site) {
  // What deleteFiles would find wrong with the list, without deleting it.
  const ResolvedName list = resolveName(host, listName, NameUse::kDelete, site);
  if (hasWildcard(list.lastComponent)) raiseError(error::kBadFileName, site);
  if (list.lastComponent.empty() || !list.directoryExists || isHidden(list.lastComponent)) {
    raiseError(error::kFileNotFound, site);
  }
  HostFileStatus status;
  if (HostError e = host.status(list.hostPath, status)) {
    raiseError(errorNumberFor(e, HostStep::kDelete), site);
  }
  if (status.isDirectory) raiseError(error::kFileNotFound, site);
  if (files.isOpenUnder(list.canonical)) raiseError(error::kFileAlreadyOpen, site);
  if (!status.ownerWritable) raiseError(error::kPathFileAccessError, site);

  const ResolvedName temp = renameName(host, files, tempName, site);
  requireFileName(temp, site);
  // One rename that replaces: the list's name holds the old list or the new one at every
  // moment, never neither.
  if (HostError e = host.renameReplacing(temp.hostPath, list.hostPath)) {
    const bool directoryMissing = !temp.directoryExists || !list.directoryExists;
    raiseError(errorNumberFor(e, HostStep::kRename, directoryMissing), site);
  }
  if (HostError e = host.syncDirectory(list.hostDirectory)) {
    raiseError(errorNumberFor(e, HostStep::kTransfer), site);
  }
  if (temp.hostDirectory != list.hostDirectory) {
    if (HostError e = host.syncDirectory(temp.hostDirectory)) {
      raiseError(errorNumberFor(e, HostStep::kTransfer), site);
    }
  }
}

}  // namespace ravlin
