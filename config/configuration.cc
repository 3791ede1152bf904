#include "config/configuration.h"

#include "textio/text_file.h"

namespace ravlin {
namespace {

constexpr char kConfigurationFile[] = "GAVO.DAT";
constexpr int kConfigurationNumber = 1;

void dropTrailingBackslash(std::string& directory) {
  if (!directory.empty() && directory.back() == '\\') directory.pop_back();
}

}  // namespace

bool extensionCountFits(float count) {
  return !loopContinues(static_cast<float>(Configuration::kExtensionSlots + 1), count);
}

void loadConfiguration(TextFiles& files, Configuration& configuration) {
  files.openTextFile(kConfigurationFile, kConfigurationNumber, FileMode::kReading);
  configuration.workDirectory = files.readField(kConfigurationNumber);
  configuration.allfilesDirectory = files.readField(kConfigurationNumber);
  configuration.allfilesName = files.readField(kConfigurationNumber);
  configuration.extensionCount = files.readNumberField(kConfigurationNumber);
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

void saveConfiguration(TextFiles& files, const Configuration& configuration) {
  if (!extensionCountFits(configuration.extensionCount)) {
    raiseError(error::kSubscriptOutOfRange, CallSite::current());
  }
  files.openTextFile(kConfigurationFile, kConfigurationNumber, FileMode::kWriting);
  files.writeLine(kConfigurationNumber, configuration.workDirectory);
  files.writeLine(kConfigurationNumber, configuration.allfilesDirectory);
  files.writeLine(kConfigurationNumber, configuration.allfilesName);
  files.writeNumberLine(kConfigurationNumber, configuration.extensionCount);
  forEachExtension(configuration.extensionCount, [&](float, int slot) {
    files.writeLine(kConfigurationNumber, configuration.slot(slot));
  });
  files.closeTextFile(kConfigurationNumber);
}

}  // namespace ravlin
