#include "textio/dos_names.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/host.h"
#include "textio/host_errors.h"

namespace ravlin {
namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

char upperCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool sameWithoutCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upperCase(a[i]) != upperCase(b[i])) return false;
  }
  return true;
}

// The bytes that DOS refuses in a name; "*" and "?" only where no wildcard is taken.
bool isRefused(char c, bool wildcardsTaken) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte < 0x20) return true;
  switch (c) {
    case '"': case '+': case ',': case ':': case ';': case '<': case '=': case '>':
    case '[': case ']': case '|':
      return true;
    case '*': case '?':
      return !wildcardsTaken;
    default:
      return false;
  }
}

std::vector<std::string> splitHostPath(const std::string& path) {
  std::vector<std::string> components;
  std::string component;
  for (char c : path) {
    if (c == '/') {
      if (!component.empty()) components.push_back(component);
      component.clear();
    } else {
      component += c;
    }
  }
  if (!component.empty()) components.push_back(component);
  return components;
}

std::string joinHostPath(const std::vector<std::string>& components, std::size_t count) {
  if (count == 0) return "/";
  std::string path;
  for (std::size_t i = 0; i < count; ++i) path += "/" + components[i];
  return path;
}

// Looks `component` up inside `directory`: as written when it exists, else the first entry
// in byte order that matches it without regard to case (then `component` takes that
// spelling). Answers the status of what was found; ENOENT when there is nothing.
HostError lookUp(Host& host, const std::string& directory, std::string& component,
                 HostFileStatus& status) {
  const std::string prefix = directory == "/" ? "/" : directory + "/";
  const HostError asWritten = host.status(prefix + component, status);
  if (asWritten != ENOENT) return asWritten;
  std::vector<HostDirectoryEntry> entries;
  if (host.listDirectory(directory, entries) != 0) return ENOENT;
  const std::string* best = nullptr;
  for (const auto& entry : entries) {
    if (sameWithoutCase(entry.name, component) && (best == nullptr || entry.name < *best)) {
      best = &entry.name;
    }
  }
  if (best == nullptr) return ENOENT;
  component = *best;
  return host.status(prefix + component, status);
}

}  // namespace

ResolvedName resolveName(Host& host, std::string_view name, NameUse use, const CallSite& site) {
  if (name.empty() && use == NameUse::kOpen) raiseError(error::kBadFileNameOrNumber, site);

  std::string_view rest = name;
  if (rest.size() >= 2 && rest[1] == ':') {
    // C: is the host's root and the only drive.
    if (!isLetter(rest[0]) || upperCase(rest[0]) != 'C') {
      raiseError(error::kDeviceUnavailable, site);
    }
    rest.remove_prefix(2);
  }

  // Components that come from the host (the current directory) exist as they are spelt;
  // the ones of the name are looked up below.
  std::vector<std::string> components;
  std::size_t fromHost = 0;
  if (rest.empty() || !isSeparator(rest.front())) {
    std::string current;
    if (HostError e = host.currentDirectory(current)) {
      raiseError(errorNumberFor(e, HostStep::kOpenForReading, true), site);
    }
    components = splitHostPath(current);
    fromHost = components.size();
  }

  const bool wildcardsTaken = use != NameUse::kOpen;
  bool endsInSeparator = false;
  std::size_t start = 0;
  while (start <= rest.size()) {
    std::size_t end = start;
    while (end < rest.size() && !isSeparator(rest[end])) ++end;
    const std::string_view component = rest.substr(start, end - start);
    for (char c : component) {
      if (isRefused(c, wildcardsTaken)) raiseError(error::kBadFileName, site);
    }
    endsInSeparator = component.empty() && end == rest.size() && start > 0;
    if (component == "..") {
      if (components.empty()) raiseError(error::kBadFileName, site);
      components.pop_back();
      if (fromHost > components.size()) fromHost = components.size();
    } else if (!component.empty() && component != ".") {
      components.emplace_back(component);
    }
    start = end + 1;
  }

  std::string canonical = "C:";
  for (const auto& component : components) {
    canonical += '\\';
    for (char c : component) canonical += upperCase(c);
  }
  if (components.empty() || endsInSeparator) canonical += '\\';

  if (joinHostPath(components, components.size()).size() >= PATH_MAX) {
    raiseError(error::kBadFileName, site);
  }

  // How many components name directories: all when the name ends in a separator or stands
  // for the current directory itself, else all but the last.
  const std::size_t directoryCount =
      components.empty() || endsInSeparator || rest.empty() ? components.size()
                                                             : components.size() - 1;
  ResolvedName resolved;
  if (directoryCount < components.size()) resolved.lastComponent = components.back();
  for (std::size_t i = fromHost; i < components.size() && resolved.directoryExists; ++i) {
    HostFileStatus status;
    const HostError e = lookUp(host, joinHostPath(components, i), components[i], status);
    // Only a missing directory counts; other refusals are left to the step that uses the
    // name, which then reports its own errno.
    if (i < directoryCount && (e == ENOENT || e == ENOTDIR || (e == 0 && !status.isDirectory))) {
      resolved.directoryExists = false;
    }
  }

  resolved.canonical = std::move(canonical);
  resolved.hostPath = joinHostPath(components, components.size());
  resolved.hostDirectory = joinHostPath(components, directoryCount);
  return resolved;
}

}  // namespace ravlin
