#ifndef RAVLIN_TESTING_BOARD_FIXTURES_H_
#define RAVLIN_TESTING_BOARD_FIXTURES_H_

// For tests: the board that unit and end-to-end tests set up again and again. Its
// configuration has the work directory WORK, the allfiles list FILES\ALL.TXT and the one
// extension EXE; its allfiles lists begin with a header line that is no entry.

#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

#include "blocklist/list_files.h"
#include "platform/host.h"
#include "textio/text_file.h"

namespace ravlin {

/// The lines given, each ended by CR LF.
inline std::string crlf(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (const std::string_view line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

/// The board's GAVO.DAT.
inline const std::string kGavo = crlf({"WORK", "FILES", "ALL.TXT", " 1 ", "EXE"});

/// The header line of the board's allfiles lists.
inline constexpr std::string_view kAllfilesHeader = "Larkmoor: all files";

/// An allfiles list of the header line and one line for each of `names`.
inline std::string allfilesOf(std::initializer_list<std::string_view> names) {
  std::string text = crlf({kAllfilesHeader});
  for (const std::string_view name : names) text += crlf({name});
  return text;
}

/// An allfiles list of the header line and `count` entries F00000.ZIP, F00001.ZIP, ...
/// from F<from>, each name followed on its line by `description`.
inline std::string allfilesOf(int from, int count,
                              std::string_view description = "    1234  a file") {
  std::string text = crlf({kAllfilesHeader});
  for (int i = from; i < from + count; ++i) {
    char name[24];
    std::snprintf(name, sizeof name, "F%05d.ZIP", i);
    text += name;
    text += description;
    text += "\r\n";
  }
  return text;
}

/// The list of the entries allfilesOf(from, count) names, behind the pattern line *.EXE:
/// each name as the list holds it, its first 12 bytes.
inline std::string listOf(int from, int count) {
  std::string text = crlf({"*.EXE"});
  for (int i = from; i < from + count; ++i) {
    char name[24];
    std::snprintf(name, sizeof name, "F%05d.ZIP  ", i);
    text += crlf({name});
  }
  return text;
}

/// The update's replacement of the list named `list` by the new list named `temp`.
inline void replaceByNames(Host& host, TextFiles& files, std::string_view temp,
                           std::string_view list) {
  replaceList(host, files, listFilesOf(host, lockWorkDirectory(host, list, list), list, temp),
              OldList::kMustExist);
}

}  // namespace ravlin

#endif  // RAVLIN_TESTING_BOARD_FIXTURES_H_
