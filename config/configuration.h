#ifndef RAVLIN_CONFIG_CONFIGURATION_H_
#define RAVLIN_CONFIG_CONFIGURATION_H_

// The Configuration record and its file GAVO.DAT in the current directory: the work
// directory, the allfiles list's directory and name, and the extensions to lock out.
// GAVO.DAT holds one value per line (CR LF): the three texts, the extension count in its
// printed form, then one line per extension the count calls for.

#include <array>
#include <string>

#include "runtime/run_time_error.h"

namespace ravlin {

class Host;
class TextFiles;

struct Configuration {
  static constexpr int kExtensionSlots = 20;

  std::string workDirectory;
  std::string allfilesDirectory;
  std::string allfilesName;
  /// As typed and as stored: 2.5 stays 2.5.
  float extensionCount = 0.0f;
  /// Slot i (1 to 20) is extensions[i - 1].
  std::array<std::string, kExtensionSlots> extensions;

  std::string& slot(int number) { return extensions[static_cast<std::size_t>(number - 1)]; }
  const std::string& slot(int number) const {
    return extensions[static_cast<std::size_t>(number - 1)];
  }
};

/// True when the extension loop for `count` needs no more slots than the record has.
bool extensionCountFits(float count);

/// The extension loop: index 1, 2, ... while index <= the count (taken once), each pass
/// handed the index and the slot that the rounded index names.
template <typename Pass>
void forEachExtension(float count, Pass&& pass);

/// Fills the record from GAVO.DAT (file 1) and removes one trailing backslash from each
/// directory. Raises kFileNotFound (no GAVO.DAT), kInputPastEndOfFile (the file ends
/// early), kSubscriptOutOfRange (a count above the slots, before any extension is read)
/// and the errors of reading a text file.
void loadConfiguration(TextFiles& files, Configuration& configuration);

/// Writes the record to GAVO.DAT (file 1): into a new file GAVO.TMP beside it, put on the
/// disk and renamed over GAVO.DAT, which keeps its old contents until then (a GAVO.DAT
/// that is a link is replaced by the file, never written through). Raises
/// kSubscriptOutOfRange for a count above the slots, before any file is touched, the
/// refusals of opening GAVO.DAT for writing, and those of making, writing and renaming the
/// new file.
void saveConfiguration(Host& host, TextFiles& files, const Configuration& configuration);

}  // namespace ravlin

#include "textio/number_text.h"

namespace ravlin {

template <typename Pass>
void forEachExtension(float count, Pass&& pass) {
  const float bound = count;
  for (float index = 1.0f; loopContinues(index, bound); index += 1.0f) {
    pass(index, static_cast<int>(roundToInteger(index)));
  }
}

}  // namespace ravlin

#endif  // RAVLIN_CONFIG_CONFIGURATION_H_
