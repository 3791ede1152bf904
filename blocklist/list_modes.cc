#include "blocklist/list_modes.h"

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

}  // namespace

void buildList(Services& services, const Configuration& configuration) {
  TextFiles& files = services.files;
  Display& display = services.display;
  const std::string listPath = joinPath(configuration.workDirectory, kListName);
  const std::string allfilesPath =
      joinPath(configuration.allfilesDirectory, configuration.allfilesName);

  // The allfiles list is opened, and its first item skipped, before the list is opened
  // for writing: a missing or empty allfiles list leaves the old list as it was.
  files.openTextFile(allfilesPath, kAllfiles, FileMode::kReading);
  files.readField(kAllfiles);
  files.openTextFile(listPath, kListOut, FileMode::kWriting);
  writePatternLines(files, kListOut, configuration);

  std::string line;
  while (!files.atEnd(kAllfiles)) {
    files.readLine(kAllfiles, line);
    if (isEntryLine(line)) {
      const std::string_view name = entryName(line);
      display.printText("Adding ");
      display.printLine(name);
      files.writeLine(kListOut, name);
    }
  }
  files.closeTextFile(kListOut);
  files.closeTextFile(kAllfiles);
}

void updateList(Services& services, const Configuration& configuration) {
  TextFiles& files = services.files;
  Display& display = services.display;
  display.clearScreen();
  const std::string tempPath = joinPath(configuration.workDirectory, kTempListName);
  const std::string allfilesPath =
      joinPath(configuration.allfilesDirectory, configuration.allfilesName);
  const std::string listPath = joinPath(configuration.workDirectory, kListName);

  files.openTextFile(tempPath, kListOut, FileMode::kWriting);
  files.openTextFile(allfilesPath, kAllfiles, FileMode::kReading);
  writePatternLines(files, kListOut, configuration);
  files.readField(kAllfiles);

  ListedNames listed(files, listPath, kOldList);
  std::string line;
  while (!files.atEnd(kAllfiles)) {
    files.readLine(kAllfiles, line);
    if (isEntryLine(line) && !listed.isListed(line)) {
      const std::string_view name = entryName(line);
      files.writeLine(kListOut, name);
      display.printText("Adding the file ");
      display.printText(name);
      display.printLine(" To the RAVLIN.BBS file!");
    }
  }

  // The first pass reads the old list only as far as it needs; the copy reads it anew.
  files.closeTextFile(kOldList);
  files.openTextFile(listPath, kOldList, FileMode::kReading);
  askLine(display, services.keyboard, "");
  while (!files.atEnd(kOldList)) {
    files.readLine(kOldList, line);
    if (isEntryLine(line)) files.writeLine(kListOut, entryName(line));
  }
  // The new list is on the disk before it takes the old one's place.
  files.syncTextFile(kListOut);
  files.closeTextFile(kListOut);
  files.closeTextFile(kAllfiles);
  files.closeTextFile(kOldList);

  replaceList(services.host, files, tempPath, listPath);
  changeDirectory(services.host, configuration.workDirectory);
}

}  // namespace ravlin
