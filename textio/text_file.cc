#include "textio/text_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "textio/host_errors.h"
#include "textio/dos_names.h"
#include "textio/item_text.h"
#include "textio/number_text.h"

namespace ravlin {
namespace {

constexpr int kEnd = -1;
constexpr char kEndMark = 0x1A;
constexpr char kCr = 0x0D;
constexpr char kLf = 0x0A;

// The block of a file being read, with what the scans need to know about its bytes.
struct ReadBlock {
  std::vector<char> bytes;
  std::size_t count = 0;     // bytes the block holds
  std::size_t position = 0;  // next byte to take
  bool ended = false;        // the end or an end mark was met
  // The first end mark in the block (count when there is none): nothing behind it is
  // ever delivered, so it is looked for once per fetch.
  std::size_t mark = 0;
  // No NUL lies in [nulFrom, nul); nul is the first at or behind nulFrom, or count.
  std::size_t nulFrom = 0;
  std::size_t nul = 0;
};

}  // namespace

struct TextFiles::TextFile {
  FileMode mode = FileMode::kReading;
  std::string canonicalName;
  HostHandle handle = -1;
  std::vector<char> block;   // writing: the block handed to the host
  std::size_t count = 0;     // writing: bytes the block holds
  bool cutPending = false;   // writing: the first write-out cuts the file to empty
  ReadBlock in;              // reading
};

TextFiles::TextFiles(Host& host) : host_(host) {}

// Files still open here were left by a failure the end sequence did not reach; their
// handles are given back without a write-out.
TextFiles::~TextFiles() {
  for (auto& file : files_) {
    if (file) host_.close(file->handle);
  }
}

bool TextFiles::isOpenUnder(std::string_view canonicalName) const {
  for (const auto& file : files_) {
    if (file && file->canonicalName == canonicalName) return true;
  }
  return false;
}

bool TextFiles::isOpenForWritingUnder(std::string_view canonicalName) const {
  for (const auto& file : files_) {
    if (file && file->mode == FileMode::kWriting && file->canonicalName == canonicalName) {
      return true;
    }
  }
  return false;
}

void TextFiles::openTextFile(std::string_view name, int number, FileMode mode,
                             const CallSite& site) {
  const DosName resolved = resolveName(host_, name, site);
  if (number < kLowestNumber || number > kHighestNumber) {
    raiseError(error::kBadFileNameOrNumber, site);
  }
  if (files_[number]) raiseError(error::kFileAlreadyOpen, site);

  auto file = std::make_unique<TextFile>();
  file->mode = mode;
  file->canonicalName = resolved.canonical;
  const bool directoryMissing = !resolved.directoryExists;

  if (mode == FileMode::kReading) {
    if (HostError e = host_.openForReading(resolved.hostPath, file->handle)) {
      raiseError(errorNumberFor(e, HostStep::kOpenForReading, directoryMissing), site);
    }
    // A reader of a file that this program writes at the same time fetches it a block
    // of the write-out's size at a time, so that it sees exactly the blocks written out
    // before each fetch. Any other file is fetched in larger reads, which deliver the
    // same bytes with far fewer calls.
    file->in.bytes.resize(isOpenForWritingUnder(resolved.canonical) ? kBlockSize
                                                                      : kReadBlockSize);
  } else {
    if (isOpenUnder(resolved.canonical)) raiseError(error::kFileAlreadyOpen, site);
    // The DOS read-only attribute is the owner-write bit; checked here so that it holds
    // for root as well.
    HostFileStatus status;
    if (host_.status(resolved.hostPath, status) == 0 && !status.isDirectory &&
        !status.ownerWritable) {
      raiseError(error::kPathFileAccessError, site);
    }
    HostError e = host_.openForWriting(resolved.hostPath, file->handle);
    if (e == ENOENT && !directoryMissing) {
      if (HostError created = host_.createFile(resolved.hostPath)) {
        raiseError(errorNumberFor(created, HostStep::kCreate), site);
      }
      e = host_.openForWriting(resolved.hostPath, file->handle);
    }
    if (e) raiseError(errorNumberFor(e, HostStep::kOpenForWriting, directoryMissing), site);
    file->block.resize(kBlockSize);
    file->cutPending = true;
  }
  files_[number] = std::move(file);
}

TextFiles::TextFile& TextFiles::fileFor(int number, const CallSite& site) {
  if (number < kLowestNumber || number > kHighestNumber || !files_[number]) {
    raiseError(error::kBadFileNameOrNumber, site);
  }
  return *files_[number];
}

TextFiles::TextFile& TextFiles::readerFor(int number, const CallSite& site) {
  TextFile& file = fileFor(number, site);
  if (file.mode != FileMode::kReading) raiseError(error::kInputPastEndOfFile, site);
  return file;
}

// --- Reading ---------------------------------------------------------------------------

namespace {

// One byte of a file being read, or kEnd. An end mark is put back and ends the file, so
// neither it nor any byte behind it is ever delivered.
//
// Besides the byte at a time, it offers the plain stretch: the unread bytes of the block
// up to the first NUL or end mark, which the scans search and copy as a whole.
class ByteReader {
 public:
  ByteReader(Host& host, ReadBlock& block, HostHandle handle, const CallSite& site)
      : host_(host), in_(block), handle_(handle), site_(site) {}

  int take() {
    if (in_.ended) return kEnd;
    if (in_.position == in_.count && !fill()) return kEnd;
    const char byte = in_.bytes[in_.position++];
    if (byte == kEndMark) {
      --in_.position;
      in_.ended = true;
      return kEnd;
    }
    return static_cast<unsigned char>(byte);
  }

  // Puts back the byte last taken; the block still holds it.
  void putBack() { --in_.position; }

  // The unread bytes that hold neither NUL nor an end mark, from the next byte on; empty
  // when the next byte is one of them or the block is used up (take() then goes on).
  std::string_view plain() {
    if (in_.ended) return {};
    if (in_.position < in_.nulFrom || in_.position > in_.nul) {
      const char* from = in_.bytes.data() + in_.position;
      const void* found = std::memchr(from, 0, in_.count - in_.position);
      in_.nulFrom = in_.position;
      in_.nul = found ? static_cast<std::size_t>(static_cast<const char*>(found) -
                                                 in_.bytes.data())
                      : in_.count;
    }
    const std::size_t end = std::min(in_.nul, in_.mark);
    return std::string_view(in_.bytes.data() + in_.position, end - in_.position);
  }

  // Consumes `n` bytes of the plain stretch.
  void skip(std::size_t n) { in_.position += n; }

 private:
  bool fill() {
    std::size_t got = 0;
    if (HostError e = host_.read(handle_, in_.bytes.data(), in_.bytes.size(), got)) {
      raiseError(errorNumberFor(e, HostStep::kTransfer), site_);
    }
    in_.count = got;
    in_.position = 0;
    const void* mark = std::memchr(in_.bytes.data(), kEndMark, got);
    in_.mark = mark ? static_cast<std::size_t>(static_cast<const char*>(mark) -
                                               in_.bytes.data())
                    : got;
    in_.nulFrom = 1;  // looked for when first asked
    in_.nul = 0;
    if (got == 0) in_.ended = true;
    return got != 0;
  }

  Host& host_;
  ReadBlock& in_;
  HostHandle handle_;
  const CallSite& site_;
};

// Appends a byte to a value being gathered; a value stays shorter than 32767 bytes.
void gather(std::string& text, int byte, const CallSite& site) {
  text.push_back(static_cast<char>(byte));
  if (text.size() >= TextFiles::kLongestValue) raiseError(error::kIllegalFunctionCall, site);
}

// Gathers the first `n` bytes of the plain stretch at once, consuming them. When the value
// reaches its longest length on the way, only the bytes up to that one are consumed, as
// byte by byte, and 5 is raised.
void gatherRun(std::string& text, ByteReader& in, std::string_view run, std::size_t n,
               const CallSite& site) {
  const std::size_t room = TextFiles::kLongestValue - text.size();
  const std::size_t taken = std::min(n, room);
  text.append(run.data(), taken);
  in.skip(taken);
  if (taken == room) raiseError(error::kIllegalFunctionCall, site);
}

enum class ItemKind { kString, kNumeric };

// Bytes that end a run of an unquoted string item's text.
bool endsItemRun(char c) { return c == ',' || c == kCr || c == kLf; }

// The item scan: gathers one item's text and consumes its delimiter.
std::string scanItem(ByteReader& in, ItemKind kind, const CallSite& site) {
  const bool numeric = kind == ItemKind::kNumeric;
  int c;
  do {
    c = in.take();
  } while (c == ' ');
  if (c == kEnd) raiseError(error::kInputPastEndOfFile, site);

  std::string text;
  bool afterDelimiter = false;  // behind a closing quote or a blank delimiter
  if (!numeric && c == '"') {
    text.push_back('"');
    for (;;) {
      const std::string_view run = in.plain();
      const std::size_t quote = run.find('"');
      const std::size_t n = quote == std::string_view::npos ? run.size() : quote;
      if (n > 0) gatherRun(text, in, run, n, site);
      c = in.take();
      if (c == kEnd || c == '"') break;
      if (c != 0) gather(text, c, site);
    }
    if (c == kEnd) return text;
    afterDelimiter = true;
  } else {
    bool afterLf = false;
    in.putBack();
    for (;;) {
      if (!numeric) {
        // The bytes that simply go into the text, taken a run at a time.
        const std::string_view run = in.plain();
        std::size_t n = 0;
        while (n < run.size() && !endsItemRun(run[n])) ++n;
        if (n > 0) {
          afterLf = false;
          gatherRun(text, in, run, n, site);
        }
      }
      c = in.take();
      if (c == kEnd || c == ',') return text;
      if (numeric && c == ' ') {
        afterDelimiter = true;
        break;
      }
      if (c == kCr) {
        if (!afterLf) break;
        afterLf = false;  // a CR behind LF bytes is dropped and does not end the item
        continue;
      }
      if (c == 0) continue;
      if (c == kLf) {
        afterLf = true;
        if (numeric) gather(text, c, site);
        continue;
      }
      afterLf = false;
      gather(text, c, site);
    }
  }

  if (afterDelimiter) {
    do {
      c = in.take();
    } while (c == ' ');
    if (c == kEnd || c == ',') return text;
    if (c != kCr) {
      in.putBack();
      return text;
    }
  }
  // Behind a CR: an LF is part of the line end.
  c = in.take();
  if (c != kEnd && c != kLf) in.putBack();
  return text;
}

}  // namespace

std::string TextFiles::readField(int number, const CallSite& site) {
  TextFile& file = readerFor(number, site);
  ByteReader in(host_, file.in, file.handle, site);
  std::string text = scanItem(in, ItemKind::kString, site);
  // An unquoted item's text holds no comma; when it begins with none of the bytes that
  // the item text rule drops, its value is the text without its trailing blanks.
  if (!text.empty() && text[0] != '"' && text[0] != ' ' && text[0] != '\t' && text[0] != '\n') {
    const std::size_t end = text.find_last_not_of(' ');
    text.resize(end == std::string::npos ? 0 : end + 1);
    return text;
  }
  return takeItemText(text).value;
}

float TextFiles::readNumberField(int number, const CallSite& site) {
  TextFile& file = readerFor(number, site);
  ByteReader in(host_, file.in, file.handle, site);
  return parseNumber(scanItem(in, ItemKind::kNumeric, site), site).value;
}

std::string TextFiles::readLine(int number, const CallSite& site) {
  std::string line;
  readLine(number, line, site);
  return line;
}

void TextFiles::readLine(int number, std::string& line, const CallSite& site) {
  TextFile& file = readerFor(number, site);
  ByteReader in(host_, file.in, file.handle, site);
  int c = in.take();
  if (c == kEnd) raiseError(error::kInputPastEndOfFile, site);
  in.putBack();
  line.clear();
  bool afterLf = false;
  for (;;) {
    // A run of the plain stretch up to the CR that ends the line; a CR directly behind
    // an LF stays in the line.
    const std::string_view run = in.plain();
    std::size_t end = 0;
    bool atLineEnd = false;
    while (end < run.size()) {
      const void* found = std::memchr(run.data() + end, kCr, run.size() - end);
      if (!found) {
        end = run.size();
        break;
      }
      const std::size_t cr = static_cast<std::size_t>(static_cast<const char*>(found) -
                                                      run.data());
      if (!(cr == 0 ? afterLf : run[cr - 1] == kLf)) {
        end = cr;
        atLineEnd = true;
        break;
      }
      end = cr + 1;
    }
    if (end > 0) {
      gatherRun(line, in, run, end, site);
      afterLf = run[end - 1] == kLf;
    }
    if (!atLineEnd) {
      // A NUL, the end mark, or the end of the block: one byte at a time.
      c = in.take();
      if (c == kEnd) return;
      if (c == 0) continue;
      if (c != kCr || afterLf) {
        gather(line, c, site);
        afterLf = c == kLf;
        continue;
      }
    } else {
      in.skip(1);
    }
    // The CR that ends the line; an LF behind it belongs to the line end.
    c = in.take();
    if (c != kEnd && c != kLf) in.putBack();
    return;
  }
}

bool TextFiles::atEnd(int number, const CallSite& site) {
  TextFile& file = fileFor(number, site);
  if (file.mode != FileMode::kReading) raiseError(error::kBadFileMode, site);
  ByteReader in(host_, file.in, file.handle, site);
  if (in.take() == kEnd) return true;
  in.putBack();
  return false;
}

// --- Writing ---------------------------------------------------------------------------

// Hands the block to the host. A write that the host takes only in part closes the file
// (it keeps what was taken) and frees its number before the error is raised, so that the
// end sequence does not try the same write-out again.
void TextFiles::writeOut(int number, TextFile& file, const CallSite& site) {
  HostError e = 0;
  std::size_t taken = 0;
  if (file.cutPending) {
    file.cutPending = false;
    e = host_.truncate(file.handle);
  }
  if (!e && file.count > 0) {
    e = host_.write(file.handle, file.block.data(), file.count, taken);
    if (!e && taken < file.count) e = ENOSPC;
  }
  file.count = 0;
  if (e) {
    host_.close(file.handle);
    files_[number].reset();
    raiseError(errorNumberFor(e, HostStep::kTransfer), site);
  }
}

void TextFiles::writeLine(int number, std::string_view text, const CallSite& site) {
  TextFile& file = fileFor(number, site);
  if (file.mode != FileMode::kWriting) raiseError(error::kBadFileMode, site);
  auto put = [&](std::string_view bytes) {
    while (!bytes.empty()) {
      // A full block is written out only when the next byte arrives.
      if (file.count == kBlockSize) writeOut(number, file, site);
      const std::size_t room = std::min(kBlockSize - file.count, bytes.size());
      std::memcpy(file.block.data() + file.count, bytes.data(), room);
      file.count += room;
      bytes.remove_prefix(room);
    }
  };
  put(text);
  put("\r\n");
}

void TextFiles::writeNumberLine(int number, float value, const CallSite& site) {
  writeLine(number, printedForm(value), site);
}

// --- Closing ---------------------------------------------------------------------------

void TextFiles::closeTextFile(int number, const CallSite& site) {
  if (number < kLowestNumber || number > kHighestNumber || !files_[number]) return;
  TextFile& file = *files_[number];
  if (file.mode == FileMode::kWriting) writeOut(number, file, site);
  const HostHandle handle = file.handle;
  files_[number].reset();
  if (HostError e = host_.close(handle)) raiseError(errorNumberFor(e, HostStep::kTransfer), site);
}

void TextFiles::syncTextFile(int number, const CallSite& site) {
  TextFile& file = fileFor(number, site);
  if (file.mode != FileMode::kWriting) raiseError(error::kBadFileMode, site);
  writeOut(number, file, site);
  if (HostError e = host_.sync(file.handle)) {
    host_.close(file.handle);
    files_[number].reset();
    raiseError(errorNumberFor(e, HostStep::kTransfer), site);
  }
}

void TextFiles::closeAllTextFiles(const CallSite& site) {
  for (int number = kLowestNumber; number <= kHighestNumber; ++number) {
    closeTextFile(number, site);
  }
}

}  // namespace ravlin
