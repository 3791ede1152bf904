#ifndef RAVLIN_TEXTIO_TEXT_FILE_H_
#define RAVLIN_TEXTIO_TEXT_FILE_H_

// Text files under file numbers 1 to 255: opened for reading or for writing, read by items
// (readField, readNumberField) and by whole lines (readLine), written line by line, and
// closed. Every file the program touches follows these conventions: line end CR LF, the
// end mark 1Ah ends a file that is read, items end at commas and line ends, numbers are
// written in their printed form.
//
// Nothing here returns an error: a failing step raises its run-time error with the place
// of the call. A file that is read is fetched a block at a time, a file that is written is
// handed to the host a block at a time and the rest at close; an existing file opened for
// writing keeps its old bytes until the first write-out, which cuts it to empty.

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/run_time_error.h"

namespace ravlin {

class Host;

enum class FileMode { kReading, kWriting };

class TextFiles {
 public:
  static constexpr int kLowestNumber = 1;
  static constexpr int kHighestNumber = 255;
  /// The block in which bytes go to the host, and come from it for a file that is being
  /// written at the same time. 32 KiB: one write call per block, measured to take a
  /// quarter off a full build's time against 512-byte blocks, with the same bytes on disk.
  static constexpr std::size_t kBlockSize = 32 * 1024;
  /// The block in which any other file that is read comes from the host.
  static constexpr std::size_t kReadBlockSize = 64 * 1024;
  /// A value read (an item or a line) stays shorter than this many bytes.
  static constexpr std::size_t kLongestValue = 32767;

  explicit TextFiles(Host& host);
  ~TextFiles();
  TextFiles(const TextFiles&) = delete;
  TextFiles& operator=(const TextFiles&) = delete;

  /// Raises the refusals of the name (kBadFileNameOrNumber, kBadFileName,
  /// kDeviceUnavailable), kBadFileNameOrNumber for a number outside 1 to 255,
  /// kFileAlreadyOpen (the number is in use; for writing, the file is open under another
  /// number), kPathFileAccessError for a read-only file opened for writing, and the host's
  /// refusals (kFileNotFound, kPathNotFound, kPermissionDenied, kPathFileAccessError,
  /// kTooManyFiles, ...).
  void openTextFile(std::string_view name, int number, FileMode mode,
                    const CallSite& site = CallSite::current());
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
  /// One line without its line end, into `line`, whose room is used again: a loop over a
  /// long file then allocates nothing per line. Raises kInputPastEndOfFile at the end.
  void readLine(int number, std::string& line, const CallSite& site = CallSite::current());
  /// True when no byte remains before the end or an end mark; consumes nothing.
  bool atEnd(int number, const CallSite& site = CallSite::current());

  /// The text's bytes unchanged, then CR LF.
  void writeLine(int number, std::string_view text, const CallSite& site = CallSite::current());
  /// formatNumber's text, one blank, then CR LF.
  void writeNumberLine(int number, float value, const CallSite& site = CallSite::current());

  /// True when a file is open under this canonical name, in either mode.
  bool isOpenUnder(std::string_view canonicalName) const;

 private:
  struct TextFile;
  bool isOpenForWritingUnder(std::string_view canonicalName) const;
  TextFile& fileFor(int number, const CallSite& site);
  TextFile& readerFor(int number, const CallSite& site);
  void writeOut(int number, TextFile& file, const CallSite& site);
  void putByte(int number, TextFile& file, char byte, const CallSite& site);

  Host& host_;
  std::array<std::unique_ptr<TextFile>, kHighestNumber + 1> files_;
};

}  // namespace ravlin

#endif  // RAVLIN_TEXTIO_TEXT_FILE_H_
