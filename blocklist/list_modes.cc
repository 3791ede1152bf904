#include "blocklist/list_modes.h"

#include <string>
#include <string_view>

#include "blocklist/entry_lines.h"
#include "blocklist/list_files.h"
#include "blocklist/listed_names.h"
#include "config/configuration.h"
#include "console/display.h"
#include "console/keyboard_dialogue.h"
#include "runtime/services.h"
#include "textio/text_file.h"

namespace ravlin {
namespace {

// The file numbers of the list modes.
constexpr int kListOut = 1;   // the list being written
constexpr int kAllfiles = 2;  // the allfiles list
constexpr int kOldList = 3;   // the old list, in an update

// The list's entry lines. A list is read back by the rules its first line end tells: an LF
// that no CR comes before makes it a Linux file, in which every LF ends a line. So an entry
// name holding an LF (a DOS allfiles list may have one), written as the list's first line,
// would split that entry and every later one that holds an LF on the next reading. That
// one name is written as the list reads it back, without its LF and CR bytes; every other
// line keeps its bytes.
class EntryLines {
 public:
  EntryLines(TextFiles& files, const Configuration& configuration)
      : files_(files), lineWritten_(hasPatterns(configuration)) {}

  void write(std::string_view name) {
    if (!lineWritten_ && name.find_first_of("\n\r") != std::string_view::npos) {
      std::string spelled;
      for (const char c : name) {
        if (c != '\n' && c != '\r') spelled.push_back(c);
      }
      files_.writeLine(kListOut, spelled);
    } else {
      files_.writeLine(kListOut, name);
    }
    lineWritten_ = true;
  }

 private:
  static bool hasPatterns(const Configuration& configuration) {
    bool any = false;
    forEachExtension(configuration.extensionCount, [&](float, int) { any = true; });
    return any;
  }

  TextFiles& files_;
  bool lineWritten_;
};

}  // namespace

void buildList(Services& services, const Configuration& configuration) {
  TextFiles& files = services.files;
  Display& display = services.display;
  const std::string listPath = joinPath(configuration.workDirectory, kListName);
  const std::string tempPath = joinPath(configuration.workDirectory, kTempListName);
  const std::string allfilesPath =
      joinPath(configuration.allfilesDirectory, configuration.allfilesName);

  const int workDirectory = lockWorkDirectory(services.host, listPath, allfilesPath);
  // The allfiles list is opened, and its first item skipped, before the list is looked
  // at: a missing or empty allfiles list leaves everything as it was.
  files.openTextFile(allfilesPath, kAllfiles);
  files.readField(kAllfiles);
  // The list is checked as opening it for writing would, and the new list is written
  // beside it, so that the old one is whole until the new one is.
  const ListFiles lists = listFilesOf(services.host, workDirectory, listPath, tempPath);
  files.checkOpenForWriting(lists.directory, lists.listName, lists.list);
  files.openNewTextFile(lists.directory, lists.tempName, lists.temp, kListOut,
                        files.identityToKeep(lists.directory, lists.listName));
  writePatternLines(files, kListOut, configuration);

  EntryLines entries(files, configuration);
  std::string buffer;
  files.forEachLine(kAllfiles, buffer, [&](std::string_view line) {
    if (isEntryLine(line)) {
      const std::string_view name = entryName(line);
      display.printTextAndLine("Adding ", name);
      entries.write(name);
    }
  });
  // The new list is on the disk before it takes the old one's place.
  files.syncTextFile(kListOut);
  files.closeTextFile(kListOut);
  files.closeTextFile(kAllfiles);
  replaceList(services.host, files, lists, OldList::kMayBeMissing);
}

void updateList(Services& services, const Configuration& configuration) {
  TextFiles& files = services.files;
  Display& display = services.display;
  display.clearScreen();
  const std::string tempPath = joinPath(configuration.workDirectory, kTempListName);
  const std::string allfilesPath =
      joinPath(configuration.allfilesDirectory, configuration.allfilesName);
  const std::string listPath = joinPath(configuration.workDirectory, kListName);

  const int workDirectory = lockWorkDirectory(services.host, listPath, allfilesPath);
  const ListFiles lists = listFilesOf(services.host, workDirectory, listPath, tempPath);
  files.openNewTextFile(lists.directory, lists.tempName, lists.temp, kListOut,
                        files.identityToKeep(lists.directory, lists.listName));
  files.openTextFile(allfilesPath, kAllfiles);
  writePatternLines(files, kListOut, configuration);
  files.readField(kAllfiles);

  // The old list is opened once, by its name in the held directory, and read through
  // that one handle in both passes.
  bool oldListOpen = false;
  const auto openOldList = [&] {
    files.openTextFileAt(lists.directory, lists.listName, lists.list, kOldList);
    oldListOpen = true;
  };
  EntryLines entries(files, configuration);
  std::string buffer;
  {
    // The names go with this scope: the pause and the copy ask nothing of them, and a
    // sysop who lets the pause wait holds little more than the files' blocks.
    ListedNames listed(files, openOldList, kOldList, kAllfiles);
    files.forEachLine(kAllfiles, buffer, [&](std::string_view line) {
      if (isEntryLine(line) && !listed.isListed(line)) {
        const std::string_view name = entryName(line);
        entries.write(name);
        display.printText("Adding the file ");
        display.printText(name);
        display.printLine(" To the RAVLIN.BBS file!");
      }
    });
  }

  // The first pass reads the old list only as far as it needs; the copy reads it anew.
  if (oldListOpen) {
    files.rewindTextFile(kOldList);
  } else {
    openOldList();
  }
  askLine(display, services.keyboard, "");
  files.forEachLine(kOldList, buffer, [&](std::string_view line) {
    if (isEntryLine(line)) entries.write(entryName(line));
  });
  // The new list is on the disk before it takes the old one's place.
  files.syncTextFile(kListOut);
  files.closeTextFile(kListOut);
  files.closeTextFile(kAllfiles);
  files.closeTextFile(kOldList);

  replaceList(services.host, files, lists, OldList::kMustExist);
  changeDirectory(services.host, configuration.workDirectory);
}

}  // namespace ravlin
