/*
 * Reads and writes the configuration record as a text file, one value per line, in an order that
 * loading and saving must share. The same count check guards the extension loop in both. Loading
 * trims the directories once the file is closed, whereas saving writes them as they stand in the
 * record.
 */
#include "config/configuration.h"

#include <string>

#include "platform/host.h"
#include "textio/dos_names.h"
#include "textio/host_errors.h"
#include "textio/text_file.h"

namespace ravlin {
namespace {

constexpr char kConfigurationFile[] = "GAVO.DAT";
// The new configuration, written beside GAVO.DAT before it takes its place.
constexpr char kNewConfigurationFile[] = "GAVO.TMP";
constexpr int kConfigurationNumber = 1;

void dropTrailingBackslash(std::string& directory) {
  if (!directory.empty() && directory.back() == '\\') directory.pop_back();
}

}  // namespace

// Asks whether the loop would still run at index 21: a count of 20.9 ends after slot 20 and fits,
// 21 does not.
bool extensionCountFits(float count) {
  return !loopContinues(static_cast<float>(Configuration::kExtensionSlots + 1), count);
}

void loadConfiguration(TextFiles& files, Configuration& configuration) {
  files.openTextFile(kConfigurationFile, kConfigurationNumber);
  configuration.workDirectory = files.readField(kConfigurationNumber);
  configuration.allfilesDirectory = files.readField(kConfigurationNumber);
  configuration.allfilesName = files.readField(kConfigurationNumber);
  configuration.extensionCount = files.readNumberField(kConfigurationNumber);
  // slot() does not check its index, so a count of 21 would reach extensions[20], one past the
  // end; the check has to precede the loop.
  if (!extensionCountFits(configuration.extensionCount)) {
    raiseError(error::kSubscriptOutOfRange, CallSite::current());
  }
  forEachExtension(configuration.extensionCount, [&](float, int slot) {
    configuration.slot(slot) = files.readField(kConfigurationNumber);
  });
  files.closeTextFile(kConfigurationNumber);
  dropTrailingBackslash(configuration.workDirectory);
  dropTrailingBackslash(configuration.allfilesDirectory);
}

void saveConfiguration(Host& host, TextFiles& files, const Configuration& configuration) {
  if (!extensionCountFits(configuration.extensionCount)) {
    raiseError(error::kSubscriptOutOfRange, CallSite::current());
  }
  // Written as the lists are: a fresh file beside GAVO.DAT, on the disk, then renamed
  // over it, so that GAVO.DAT is the old one or the new one at every moment, and a
  // GAVO.DAT that is a link is replaced, never written through.
  const DosName old = resolveName(host, kConfigurationFile);
  const DosName fresh = resolveName(host, kNewConfigurationFile);
  // With no slash, rfind gives npos, and adding 1 wraps to 0, which keeps the whole path as the
  // name.
  const std::string oldName = old.hostPath.substr(old.hostPath.rfind('/') + 1);
  const std::string freshName = fresh.hostPath.substr(fresh.hostPath.rfind('/') + 1);
  int directory = -1;
  if (HostError e = host.openDirectory(kCurrentDirectoryHandle, ".", directory)) {
    raiseHostFailure(e, HostStep::kCreate, CallSite::current());
  }
  files.checkOpenForWriting(directory, oldName, old);
  files.openNewTextFile(directory, freshName, fresh, kConfigurationNumber,
                        files.identityToKeep(directory, oldName));
  files.writeLine(kConfigurationNumber, configuration.workDirectory);
  files.writeLine(kConfigurationNumber, configuration.allfilesDirectory);
  files.writeLine(kConfigurationNumber, configuration.allfilesName);
  files.writeNumberLine(kConfigurationNumber, configuration.extensionCount);
  forEachExtension(configuration.extensionCount, [&](float, int slot) {
    files.writeLine(kConfigurationNumber, configuration.slot(slot));
  });
  // The sync needs the file still open, and must precede the rename, or a crash could leave the
  // final name on incomplete contents.
  files.syncTextFile(kConfigurationNumber);
  files.closeTextFile(kConfigurationNumber);
  files.putNewFileInPlace(directory, freshName, fresh, oldName);
}

}  // namespace ravlin
