#include "textio/text_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/host_errors.h"
#include "platform/host_names.h"
#include "textio/item_text.h"
#include "textio/number_text.h"

namespace ravlin {
namespace {

constexpr int kEnd = -1;
constexpr char kEndMark = 0x1A;
constexpr char kCr = 0x0D;
constexpr char kLf = 0x0A;

}  // namespace

struct TextFiles::TextFile {
  FileMode mode = FileMode::kReading;
  std::string canonicalName;
  HostHandle handle = -1;
  std::vector<char> block = std::vector<char>(kBlockSize);
  std::size_t count = 0;     // bytes the block holds
  std::size_t position = 0;  // next byte to take (reading)
  bool ended = false;        // reading: the end or an end mark was met
  bool cutPending = false;   // writing: the first write-out cuts the file to empty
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

void TextFiles::openTextFile(std::string_view name, int number, FileMode mode,
                             const CallSite& site) {
  const ResolvedName resolved = resolveName(host_, name, NameUse::kOpen, site);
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
class ByteReader {
 public:
  ByteReader(Host& host, std::vector<char>& block, std::size_t& count, std::size_t& position,
             bool& ended, HostHandle handle, const CallSite& site)
      : host_(host), block_(block), count_(count), position_(position), ended_(ended),
        handle_(handle), site_(site) {}

  int take() {
    if (ended_) return kEnd;
    if (position_ == count_ && !fill()) return kEnd;
    const char byte = block_[position_++];
    if (byte == kEndMark) {
      --position_;
      ended_ = true;
      return kEnd;
    }
    return static_cast<unsigned char>(byte);
  }

  // Puts back the byte last taken; the block still holds it.
  void putBack() { --position_; }

 private:
  bool fill() {
    std::size_t got = 0;
    if (HostError e = host_.read(handle_, block_.data(), block_.size(), got)) {
      raiseError(errorNumberFor(e, HostStep::kTransfer), site_);
    }
    count_ = got;
    position_ = 0;
    if (got == 0) ended_ = true;
    return got != 0;
  }

  Host& host_;
  std::vector<char>& block_;
  std::size_t& count_;
  std::size_t& position_;
  bool& ended_;
  HostHandle handle_;
  const CallSite& site_;
};

ByteReader readerOf(Host& host, auto& file, const CallSite& site) {
  return ByteReader(host, file.block, file.count, file.position, file.ended, file.handle, site);
}

// Appends a byte to a value being gathered; a value stays shorter than 32767 bytes.
void gather(std::string& text, int byte, const CallSite& site) {
  text.push_back(static_cast<char>(byte));
  if (text.size() >= TextFiles::kLongestValue) raiseError(error::kIllegalFunctionCall, site);
}

enum class ItemKind { kString, kNumeric };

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
    for (c = in.take(); c != kEnd && c != '"'; c = in.take()) {
      if (c != 0) gather(text, c, site);
    }
    if (c == kEnd) return text;
    afterDelimiter = true;
  } else {
    bool afterLf = false;
    for (;; c = in.take()) {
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
  ByteReader in = readerOf(host_, file, site);
  return takeItemText(scanItem(in, ItemKind::kString, site)).value;
}

float TextFiles::readNumberField(int number, const CallSite& site) {
  TextFile& file = readerFor(number, site);
  ByteReader in = readerOf(host_, file, site);
  return parseNumber(scanItem(in, ItemKind::kNumeric, site), site).value;
}

std::string TextFiles::readLine(int number, const CallSite& site) {
  TextFile& file = readerFor(number, site);
  ByteReader in = readerOf(host_, file, site);
  int c = in.take();
  if (c == kEnd) raiseError(error::kInputPastEndOfFile, site);
  std::string line;
  bool afterLf = false;
  for (; c != kEnd; c = in.take()) {
    if (c == kCr && !afterLf) {
      c = in.take();
      if (c != kEnd && c != kLf) in.putBack();
      break;
    }
    if (c == 0) continue;
    gather(line, c, site);
    afterLf = c == kLf;
  }
  return line;
}

bool TextFiles::atEnd(int number, const CallSite& site) {
  TextFile& file = fileFor(number, site);
  if (file.mode != FileMode::kReading) raiseError(error::kBadFileMode, site);
  ByteReader in = readerOf(host_, file, site);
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
  writeLine(number, formatNumber(value) + ' ', site);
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
