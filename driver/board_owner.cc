/*
 * Does nothing unless the host says root started the process. It then looks up the current
 * directory, takes on that directory's owner, and tests who else may write the directory and the
 * configuration file. The switch comes first because both tests measure against the user held
 * after it. A refusal tells the operator before it raises the error, so it never returns to the
 * checks.
 */
#include "driver/board_owner.h"

#include <string>

#include "platform/host.h"
#include "textio/dos_names.h"

namespace ravlin {
namespace {

constexpr char kConfigurationFile[] = "GAVO.DAT";

[[noreturn]] void refuse(Host& host, const std::string& why, const CallSite& site) {
  host.tellOperator("ravlin: refused: " + why);
  raiseError(error::kPermissionDenied, site);
}

}  // namespace

void takeBoardOwnersIdentity(Host& host, const CallSite& site) {
  if (!host.processIdentity().startedAsRoot) return;
  std::string here;
  HostFileStatus directory;
  // A current directory that cannot be looked at holds no board to take; the run meets
  // that fault where it always did.
  if (host.currentDirectory(here) != 0 || host.status(here, directory) != 0) return;
  // With root as the owner no identity is taken, yet the write checks below still run.
  if (directory.owner != 0) {
    if (host.takeIdentityOf(directory.owner) != 0) {
      refuse(host,
             "a run as root cannot take the identity of user " + std::to_string(directory.owner) +
                 ", the owner of " + here,
             site);
    }
  }
  const unsigned user = host.processIdentity().user;
  const std::string others = " may be written by a user other than root and user " +
                             std::to_string(user) + "; run ravlin as the board's owner instead";
  if (othersMayWrite(directory, user)) refuse(host, "the directory " + here + others, site);
  const DosName configuration = formDosName(host, kConfigurationFile);
  HostFileStatus file;
  // Setup mode comes through here too, perhaps before the file exists, so a failed lookup is no
  // refusal.
  if (configuration.refusal == 0 && host.status(configuration.hostPath, file) == 0 &&
      othersMayWrite(file, user)) {
    refuse(host, configuration.hostPath + others, site);
  }
}

}  // namespace ravlin
