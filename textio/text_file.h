#ifndef RAVLIN_TEXTIO_TEXT_FILE_H_
#define RAVLIN_TEXTIO_TEXT_FILE_H_

// Text files under file numbers 1 to 255: opened for reading, or made new for writing, read
// by items (readField, readNumberField) and by whole lines (readLine), written line by
// line, and closed. Every file the program touches follows these conventions: line end
// CR LF, the end mark 1Ah ends a file that is read, items end at commas and line ends,
// numbers are written in their printed form.
//
// Nothing here returns an error: a failing step raises its run-time error with the place
// of the call. A file that is read is fetched a block at a time, a file that is written is
// handed to the host a block at a time and the rest at close. No file is written in place:
// a file that is written is a new one, which takes the place of an old one only by
// putNewFileInPlace.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/run_time_error.h"
#include "textio/text_scan.h"

namespace ravlin {

class Host;
struct DosName;
struct HostFileStatus;

/// What a new file takes from the file whose place it takes: its permission bits, its
/// group and its owner (kUnchangedId: the run's own).
struct FileIdentity {
  unsigned permissions = 0;
  unsigned owner = 0;
  unsigned group = 0;
};

class TextFiles {
 public:
  static constexpr int kLowestNumber = 1;
  static constexpr int kHighestNumber = 255;
  /// The block in which bytes go to the host, and come from it for a file that is being
  /// written at the same time: one write call per block.
  static constexpr std::size_t kBlockSize = std::size_t{32} * 1024;
  /// The block in which any other file that is read comes from the host.
  static constexpr std::size_t kReadBlockSize = std::size_t{64} * 1024;
  /// A value read (an item or a line) stays shorter than this many bytes.
  static constexpr std::size_t kLongestValue = ravlin::kLongestValue;

  explicit TextFiles(Host& host);
  ~TextFiles();
  TextFiles(const TextFiles&) = delete;
  TextFiles& operator=(const TextFiles&) = delete;

  /// Opens the file `name` for reading under `number`. Raises the refusals of the name
  /// (kBadFileNameOrNumber, kBadFileName, kDeviceUnavailable), kBadFileNameOrNumber for a
  /// number outside 1 to 255, kFileAlreadyOpen (the number is in use), and the host's
  /// refusals (kFileNotFound, kPathNotFound, kPermissionDenied, kPathFileAccessError,
  /// kTooManyFiles, ...).
  void openTextFile(std::string_view name, int number, const CallSite& site = CallSite::current());
  /// Opens for reading, under `number`, the file `name` inside the directory handle
  /// `directory`, by that name alone: a link there is refused, never followed, and so is
  /// anything that is no ordinary file (a FIFO, a device), with kPathFileAccessError.
  /// `as` is the file's DOS name. Raises as openTextFile does.
  void openTextFileAt(int directory, const std::string& name, const DosName& as, int number,
                      const CallSite& site = CallSite::current());
  /// Reads a file open for reading again from its first byte.
  void rewindTextFile(int number, const CallSite& site = CallSite::current());
  /// The refusals that opening the file `name` inside `directory` (its DOS name `as`) for
  /// writing would meet, without opening or making it: kFileAlreadyOpen (an open file has
  /// the name, or is the same file on the host), kPathNotFound (a directory on the way is
  /// missing), kPathFileAccessError (a read-only file, or a directory).
  void checkOpenForWriting(int directory, const std::string& name, const DosName& as,
                           const CallSite& site = CallSite::current()) const;
  /// Opens under `number`, for writing, a new file of this run named `name` inside the
  /// directory handle `directory` (its DOS name `as`): whatever has the name is removed by
  /// the name alone (never opened or followed), and the file is made afresh where nothing
  /// is, with the identity `like` (as far as the run may give its group and owner; what
  /// making a file gives when there is none). Raises kBadFileNameOrNumber and
  /// kFileAlreadyOpen for the number, kFileAlreadyOpen when the name is that of an open
  /// file, kPathNotFound, and the host's refusals as creating a file does, a refused
  /// owner or group among them unless the run may not give it. Until it is put in
  /// place, the file is removed by removeNewFiles.
  void openNewTextFile(int directory, const std::string& name, const DosName& as, int number,
                       const std::optional<FileIdentity>& like,
                       const CallSite& site = CallSite::current());
  /// What a new file that takes the place of `name` in `directory` keeps of it: its
  /// permission bits, group and owner. Nothing (what making a file gives) when no ordinary
  /// file has the name, or when its owner is neither the directory's owner nor the run's
  /// user: such a file was put there by another, who is not to own its successor.
  std::optional<FileIdentity> identityToKeep(int directory, const std::string& name) const;
  /// Puts the new file `as` (named `newName` in `directory`, written and closed) in the
  /// place of `name` there, in one atomic rename, keeps it, and puts the change of names
  /// on the disk. A refused rename raises kFileNotFound, kPathNotFound,
  /// kFileAlreadyExists, kRenameAcrossDisks or kIllegalFunctionCall by its reason; a
  /// failed sync of the directory raises its error with the new file in place.
  void putNewFileInPlace(int directory, const std::string& newName, const DosName& as,
                         const std::string& name, const CallSite& site = CallSite::current());
  /// Removes every new file that was not kept, by its name; the end step of a run that
  /// fails. What the host refuses is left: there is no one to tell.
  void removeNewFiles();
  /// Writes out the rest of a file open for writing and closes it; a free number does
  /// nothing. A failed write-out closes the file all the same, then raises its error
  /// (kDiskFull when the host took only part of the block).
  void closeTextFile(int number, const CallSite& site = CallSite::current());
  /// Writes out what the block holds and puts the file's bytes on the disk; the file stays
  /// open. Raises as a write-out does; a failed sync closes the file.
  void syncTextFile(int number, const CallSite& site = CallSite::current());
  /// Closes every open file as closeTextFile does; stops at the first failure, which it
  /// raises with the failed file already closed and the others still open.
  void closeAllTextFiles(const CallSite& site = CallSite::current());

  /// One string item, by the item scan and the item text rule. Raises kInputPastEndOfFile
  /// at the end, kIllegalFunctionCall for a value that reaches kLongestValue bytes.
  std::string readField(int number, const CallSite& site = CallSite::current());
  /// One numeric item, converted by parseNumber, whose refusals it raises.
  float readNumberField(int number, const CallSite& site = CallSite::current());
  /// One line without its line end: a view of the file's block while the line lies whole
  /// in it, else of `buffer`, whose room is used again, so a loop over a long file copies
  /// and allocates nothing per line. The view holds until the file is next read or
  /// closed. Raises kInputPastEndOfFile at the end.
  std::string_view readLine(int number, std::string& buffer,
                            const CallSite& site = CallSite::current());
  /// Each line of file `number` to its end, in turn, to `visit`: what a loop of atEnd and
  /// readLine gives, the lines that lie whole in the block taken in a row. `visit` neither
  /// reads nor closes the file.
  template <typename Visit>
  void forEachLine(int number, std::string& buffer, Visit&& visit,
                   const CallSite& site = CallSite::current()) {
    ReadBlock& in = blockFor(number, site);
    for (;;) {
      for (std::string_view line = ByteReader::wholeLine(in); line.data() != nullptr;
           line = ByteReader::wholeLine(in)) {
        visit(line);
      }
      if (atEnd(number, site)) return;
      visit(readLine(number, buffer, site));
    }
  }
  /// The bytes fetched from file `number` and not read yet, as far as its block holds them:
  /// what the next reads will take (before the rules of items and lines are applied), for
  /// a reader that wants to ready itself for them. Valid until the file is next read.
  std::string_view unreadBytes(int number, const CallSite& site = CallSite::current());
  /// The length in bytes the file had on the host when it was opened (0 when the host
  /// did not tell it).
  std::uint64_t sizeWhenOpened(int number, const CallSite& site = CallSite::current());
  /// True when no byte remains before the end or an end mark; consumes nothing.
  bool atEnd(int number, const CallSite& site = CallSite::current());

  /// The text's bytes unchanged, then CR LF.
  void writeLine(int number, std::string_view text, const CallSite& site = CallSite::current());
  /// formatNumber's text, one blank, then CR LF.
  void writeNumberLine(int number, float value, const CallSite& site = CallSite::current());

  /// True when a file is open under this canonical name, for reading or for writing.
  bool isOpenUnder(std::string_view canonicalName) const;

 private:
  struct TextFile;
  bool isOpenForWritingUnder(std::string_view canonicalName) const;
  /// True when an open file is the file `identity` tells.
  bool isOpen(const HostFileStatus& identity) const;
  void checkNumber(int number, const CallSite& site) const;
  TextFile& fileFor(int number, const CallSite& site);
  TextFile& readerFor(int number, const CallSite& site);
  ReadBlock& blockFor(int number, const CallSite& site);
  void writeOut(int number, TextFile& file, const CallSite& site);
  [[gnu::noinline]] void writeLineAcross(int number, TextFile& file, std::string_view text,
                                         const CallSite& site);

  Host& host_;
  std::array<std::unique_ptr<TextFile>, kHighestNumber + 1> files_;
  struct NewFile {
    std::string hostPath;
    int directory;
    std::string name;
  };
  std::vector<NewFile> newFiles_;  // the new files not kept yet
};

}  // namespace ravlin

#endif  // RAVLIN_TEXTIO_TEXT_FILE_H_
