#ifndef RAVLIN_BLOCKLIST_ENTRY_LINES_H_
#define RAVLIN_BLOCKLIST_ENTRY_LINES_H_

// Entry lines and the upload block list's shape. A line of the allfiles list (or of the
// list itself) is a file entry when its first byte is an ASCII letter; its entry name is
// its first 12 bytes, untrimmed. The list RAVLIN.BBS holds one "*.EXT" pattern line per
// configured extension, then the entry names, one per line.

#include <string>
#include <string_view>

namespace ravlin {

struct Configuration;
class TextFiles;

inline constexpr std::string_view kListName = "RAVLIN.BBS";
inline constexpr std::string_view kTempListName = "TEMP.BBS";
inline constexpr std::size_t kEntryNameLength = 12;

bool isEntryLine(std::string_view line);

/// The first 12 bytes of an entry line, or the whole line when it is shorter.
std::string_view entryName(std::string_view line);

/// A directory, one backslash and a file name; the backslash is there even after an empty
/// directory, which so names the root.
std::string joinPath(std::string_view directory, std::string_view name);

/// One "*." line per pass of the extension loop, in slot order, on file `number`.
void writePatternLines(TextFiles& files, int number, const Configuration& configuration);

}  // namespace ravlin

#endif  // RAVLIN_BLOCKLIST_ENTRY_LINES_H_
