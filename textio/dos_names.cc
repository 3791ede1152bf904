#include "textio/dos_names.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/host.h"
#include "runtime/ascii.h"
#include "textio/host_errors.h"

namespace ravlin {
namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool sameWithoutCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upperCase(a[i]) != upperCase(b[i])) return false;
  }
  return true;
}

// The bytes that DOS refuses in a name; "*" and "?" too, since opening takes no wildcards.
bool isRefused(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte < 0x20) return true;
  switch (c) {
    case '"':
    case '+':
    case ',':
    case ':':
    case ';':
    case '<':
    case '=':
    case '>':
    case '[':
    case ']':
    case '|':
    case '*':
    case '?':
      return true;
    default:
      return false;
  }
}

std::string joinHostPath(const std::vector<std::string>& components, std::size_t count) {
  std::string path = "/";
  for (std::size_t i = 0; i < count; ++i) path = hostPathIn(path, components[i]);
  return path;
}

// Looks `component` up inside `directory`: as written when it exists, else the first name
// in byte order that matches it without regard to case (then `component` takes that
// spelling). Answers the status of what was found; ENOENT when there is nothing. A listing
// that fails for another reason than a missing directory (no descriptor or memory left,
// no read access) is `listingFailure`, the reason why the name cannot be found.
HostError lookUp(Host& host, const std::string& directory, std::string& component,
                 HostFileStatus& status, HostError& listingFailure) {
  const HostError asWritten = host.status(hostPathIn(directory, component), status);
  if (asWritten != ENOENT) return asWritten;
  std::vector<std::string> names;
  if (HostError e = host.listDirectory(directory, names)) {
    if (e != ENOENT && e != ENOTDIR && e != EINTR) listingFailure = e;
    return ENOENT;
  }
  const std::string* best = nullptr;
  for (const auto& name : names) {
    if (sameWithoutCase(name, component) && (best == nullptr || name < *best)) best = &name;
  }
  if (best == nullptr) return ENOENT;
  component = *best;
  return host.status(hostPathIn(directory, component), status);
}

}  // namespace

DosName formDosName(Host& host, std::string_view name) {
  DosName formed;
  if (name.empty()) {
    formed.refusal = error::kBadFileNameOrNumber;
    return formed;
  }

  std::string_view rest = name;
  if (rest.size() >= 2 && rest[1] == ':') {
    // C: is the host's root and the only drive.
    if (upperCase(rest[0]) != 'C') {
      formed.refusal = error::kDeviceUnavailable;
      return formed;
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
      formed.refusal = errorNumberFor(e, HostStep::kOpenForReading, true);
      return formed;
    }
    components = hostPathComponents(current);
    fromHost = components.size();
  }

  bool endsInSeparator = false;
  std::size_t start = 0;
  while (start <= rest.size()) {
    std::size_t end = start;
    while (end < rest.size() && !isSeparator(rest[end])) ++end;
    const std::string_view component = rest.substr(start, end - start);
    for (char c : component) {
      if (isRefused(c)) {
        formed.refusal = error::kBadFileName;
        return formed;
      }
    }
    endsInSeparator = component.empty() && end == rest.size() && start > 0;
    if (component == "..") {
      if (components.empty()) {
        formed.refusal = error::kBadFileName;
        return formed;
      }
      components.pop_back();
      if (fromHost > components.size()) fromHost = components.size();
    } else if (!component.empty() && component != ".") {
      components.emplace_back(component);
    }
    start = end + 1;
  }

  if (joinHostPath(components, components.size()).size() >= PATH_MAX) {
    formed.refusal = error::kBadFileName;
    return formed;
  }
  formed.canonical = "C:";
  for (const auto& component : components) {
    formed.canonical += '\\';
    for (char c : component) formed.canonical += upperCase(c);
  }
  if (components.empty() || endsInSeparator) formed.canonical += '\\';

  // How many components name directories: all when the name ends in a separator or
  // stands for the current directory itself, else all but the last.
  const std::size_t directoryCount = components.empty() || endsInSeparator || rest.empty()
                                         ? components.size()
                                         : components.size() - 1;
  for (std::size_t i = fromHost; i < components.size() && formed.directoryExists; ++i) {
    HostFileStatus status;
    HostError listingFailure = 0;
    const HostError e =
        lookUp(host, joinHostPath(components, i), components[i], status, listingFailure);
    // A name that could not be looked for is refused with the reason, as its open would be.
    if (listingFailure != 0) {
      formed.refusal = errorNumberFor(listingFailure, HostStep::kOpenForReading);
      return formed;
    }
    // Only a missing directory counts; other refusals are left to the step that uses the
    // name, which then reports its own errno.
    if (i < directoryCount && (e == ENOENT || e == ENOTDIR || (e == 0 && !status.isDirectory))) {
      formed.directoryExists = false;
    }
  }
  formed.hostPath = joinHostPath(components, components.size());
  formed.hostDirectory = joinHostPath(components, directoryCount);
  return formed;
}

DosName resolveName(Host& host, std::string_view name, const CallSite& site) {
  DosName formed = formDosName(host, name);
  if (formed.refusal) raiseError(formed.refusal, site);
  return formed;
}

DosName dosNameOfHostPath(Host& host, const std::string& hostPath) {
  const std::vector<std::string> components = hostPathComponents(hostPath);
  DosName name;
  name.canonical = "C:";
  for (const auto& component : components) {
    name.canonical += '\\';
    for (char c : component) name.canonical += upperCase(c);
  }
  if (components.empty()) name.canonical += '\\';
  name.hostPath = joinHostPath(components, components.size());
  name.hostDirectory = joinHostPath(components, components.empty() ? 0 : components.size() - 1);
  HostFileStatus status;
  name.directoryExists = host.status(name.hostDirectory, status) == 0 && status.isDirectory;
  return name;
}

}  // namespace ravlin
