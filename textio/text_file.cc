#include "textio/text_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/host.h"
#include "platform/short_copy.h"
#include "textio/dos_names.h"
#include "textio/host_errors.h"
#include "textio/item_text.h"
#include "textio/number_text.h"
#include "textio/text_scan.h"

namespace ravlin {

struct TextFiles::TextFile {
  bool writing = false;
  std::string canonicalName;
  HostHandle handle = -1;
  // The file on the host (device and inode), to tell another name of an open file.
  HostFileStatus identity;
  bool identityKnown = false;
  std::vector<char> block;  // writing: the block handed to the host
  std::size_t count = 0;    // writing: bytes the block holds
  ReadBlock in;             // reading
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
    if (file && file->writing && file->canonicalName == canonicalName) {
      return true;
    }
  }
  return false;
}

bool TextFiles::isOpen(const HostFileStatus& identity) const {
  for (const auto& file : files_) {
    if (file && file->identityKnown && file->identity.sameFileAs(identity)) return true;
  }
  return false;
}

void TextFiles::checkNumber(int number, const CallSite& site) const {
  if (number < kLowestNumber || number > kHighestNumber) {
    raiseError(error::kBadFileNameOrNumber, site);
  }
  if (files_[number]) raiseError(error::kFileAlreadyOpen, site);
}

void TextFiles::checkOpenForWriting(int directory, const std::string& name, const DosName& as,
                                    const CallSite& site) const {
  if (isOpenUnder(as.canonical)) raiseError(error::kFileAlreadyOpen, site);
  if (!as.directoryExists) raiseError(error::kPathNotFound, site);
  HostFileStatus status;
  if (host_.linkStatusAt(directory, name, status) != 0) return;
  // The same file under another name (a link, a directory reached another way) would
  // be both read and written.
  if (isOpen(status)) raiseError(error::kFileAlreadyOpen, site);
  // The DOS read-only attribute is the owner-write bit; checked here so that it holds
  // for root as well.
  if (status.isDirectory || !status.ownerWritable) {
    raiseError(error::kPathFileAccessError, site);
  }
}

void TextFiles::openTextFile(std::string_view name, int number, const CallSite& site) {
  const DosName resolved = resolveName(host_, name, site);
  checkNumber(number, site);

  auto file = std::make_unique<TextFile>();
  file->canonicalName = resolved.canonical;
  if (HostError e = host_.openForReading(resolved.hostPath, file->handle)) {
    raiseHostFailure(e, HostStep::kOpenForReading, site, !resolved.directoryExists);
  }
  // A reader of a file that this program writes at the same time fetches it a block of
  // the write-out's size at a time, so that it sees exactly the blocks written out before
  // each fetch. Any other file is fetched in larger reads, which deliver the same bytes
  // with far fewer calls.
  file->in.bytes.resize(isOpenForWritingUnder(resolved.canonical) ? kBlockSize : kReadBlockSize);
  file->identityKnown = host_.handleStatus(file->handle, file->identity) == 0;
  files_[number] = std::move(file);
}

void TextFiles::openTextFileAt(int directory, const std::string& name, const DosName& as,
                               int number, const CallSite& site) {
  checkNumber(number, site);
  if (!as.directoryExists) raiseError(error::kPathNotFound, site);
  auto file = std::make_unique<TextFile>();
  file->canonicalName = as.canonical;
  if (HostError e = host_.openForReadingAt(directory, name, file->handle)) {
    raiseHostFailure(e, HostStep::kOpenByName, site);
  }
  file->identityKnown = host_.handleStatus(file->handle, file->identity) == 0;
  if (!file->identityKnown || !file->identity.isRegular) {
    host_.close(file->handle);
    raiseError(error::kPathFileAccessError, site);
  }
  file->in.bytes.resize(isOpenForWritingUnder(as.canonical) ? kBlockSize : kReadBlockSize);
  files_[number] = std::move(file);
}

void TextFiles::rewindTextFile(int number, const CallSite& site) {
  TextFile& file = readerFor(number, site);
  if (HostError e = host_.rewind(file.handle)) raiseHostFailure(e, HostStep::kTransfer, site);
  std::vector<char> block = std::move(file.in.bytes);
  file.in = ReadBlock{};
  file.in.bytes = std::move(block);
}

void TextFiles::openNewTextFile(int directory, const std::string& name, const DosName& as,
                                int number, const std::optional<FileIdentity>& like,
                                const CallSite& site) {
  checkNumber(number, site);
  if (isOpenUnder(as.canonical)) raiseError(error::kFileAlreadyOpen, site);
  if (!as.directoryExists) raiseError(error::kPathNotFound, site);
  HostFileStatus there;
  if (host_.linkStatusAt(directory, name, there) == 0 && isOpen(there)) {
    raiseError(error::kFileAlreadyOpen, site);
  }

  // Whatever has the name goes, by its name alone: a file left by a crash, a link planted
  // there, a FIFO, another name of the list. The new file is then made where nothing is.
  if (HostError e = host_.removeNameAt(directory, name); e != 0 && e != ENOENT) {
    raiseHostFailure(e, HostStep::kCreate, site);
  }
  auto file = std::make_unique<TextFile>();
  file->writing = true;
  file->canonicalName = as.canonical;
  // Until it has the model's group and owner, no one else may open it.
  if (HostError e = host_.createNewAt(directory, name, like ? 0600 : 0666, file->handle)) {
    raiseHostFailure(e, HostStep::kCreate, site);
  }
  newFiles_.push_back(NewFile{as.hostPath, directory, name});
  if (like) {
    // The owner only when the run may give it; else the group, when the run may.
    HostError e = host_.changeOwner(file->handle, like->owner, like->group);
    if (e == EPERM && like->owner != kUnchangedId) {
      e = host_.changeOwner(file->handle, kUnchangedId, like->group);
    }
    if (e == 0 || e == EPERM) e = host_.changePermissions(file->handle, like->permissions);
    if (e) {
      host_.close(file->handle);
      raiseHostFailure(e, HostStep::kCreate, site);
    }
  }
  file->identityKnown = host_.handleStatus(file->handle, file->identity) == 0;
  file->block.resize(kBlockSize);
  files_[number] = std::move(file);
}

std::optional<FileIdentity> TextFiles::identityToKeep(int directory,
                                                      const std::string& name) const {
  HostFileStatus old;
  HostFileStatus holder;
  if (host_.linkStatusAt(directory, name, old) != 0 || !old.isRegular ||
      host_.handleStatus(directory, holder) != 0) {
    return std::nullopt;
  }
  if (old.owner != holder.owner && old.owner != host_.processIdentity().user) return std::nullopt;
  return FileIdentity{old.permissions, old.owner, old.group};
}

void TextFiles::putNewFileInPlace(int directory, const std::string& newName, const DosName& as,
                                  const std::string& name, const CallSite& site) {
  // One rename that replaces: the name holds the old file or the new one at every
  // moment, never neither.
  if (HostError e = host_.renameReplacingAt(directory, newName, directory, name)) {
    raiseHostFailure(e, HostStep::kRename, site);
  }
  // It has taken the old file's place: it is kept, whatever comes after.
  std::erase_if(newFiles_, [&](const NewFile& file) { return file.hostPath == as.hostPath; });
  if (HostError e = host_.syncDirectory(directory)) {
    raiseHostFailure(e, HostStep::kTransfer, site);
  }
}

void TextFiles::removeNewFiles() {
  // Taken from the list before the host is asked, so that a failure is not met again.
  std::vector<NewFile> unkept;
  unkept.swap(newFiles_);
  for (const NewFile& file : unkept) host_.removeNameAt(file.directory, file.name);
}

TextFiles::TextFile& TextFiles::fileFor(int number, const CallSite& site) {
  if (number < kLowestNumber || number > kHighestNumber || !files_[number]) {
    raiseError(error::kBadFileNameOrNumber, site);
  }
  return *files_[number];
}

TextFiles::TextFile& TextFiles::readerFor(int number, const CallSite& site) {
  TextFile& file = fileFor(number, site);
  if (file.writing) raiseError(error::kInputPastEndOfFile, site);
  return file;
}

ReadBlock& TextFiles::blockFor(int number, const CallSite& site) {
  return readerFor(number, site).in;
}

// --- Reading ---------------------------------------------------------------------------

std::string TextFiles::readField(int number, const CallSite& site) {
  TextFile& file = readerFor(number, site);
  ByteReader in(host_, file.in, file.handle, site);
  std::string text = scanItem(in, ItemKind::kString, site);
  // The value lies inside the text: it is cut out in place.
  const std::string_view value = viewItemText(text).value;
  const auto from = static_cast<std::size_t>(value.data() - text.data());
  text.resize(from + value.size());
  text.erase(0, from);
  return text;
}

float TextFiles::readNumberField(int number, const CallSite& site) {
  TextFile& file = readerFor(number, site);
  ByteReader in(host_, file.in, file.handle, site);
  return parseNumber(scanItem(in, ItemKind::kNumeric, site), site).value;
}

std::string_view TextFiles::readLine(int number, std::string& buffer, const CallSite& site) {
  TextFile& file = readerFor(number, site);
  if (const std::string_view line = ByteReader::wholeLine(file.in); line.data() != nullptr) {
    return line;
  }
  ByteReader in(host_, file.in, file.handle, site);
  return scanLine(in, buffer, site);
}

std::string_view TextFiles::unreadBytes(int number, const CallSite& site) {
  const ReadBlock& in = readerFor(number, site).in;
  if (in.ended || in.position >= in.mark) return {};
  return std::string_view(in.bytes.data() + in.position, in.mark - in.position);
}

std::uint64_t TextFiles::sizeWhenOpened(int number, const CallSite& site) {
  const TextFile& file = fileFor(number, site);
  return file.identityKnown ? file.identity.size : 0;
}

bool TextFiles::atEnd(int number, const CallSite& site) {
  TextFile& file = fileFor(number, site);
  if (file.writing) raiseError(error::kBadFileMode, site);
  if (ByteReader::byteInBlock(file.in)) return false;
  ByteReader in(host_, file.in, file.handle, site);
  if (in.take() == kEndOfBytes) return true;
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
  if (file.count > 0) {
    e = host_.write(file.handle, file.block.data(), file.count, taken);
    if (!e && taken < file.count) e = ENOSPC;
  }
  file.count = 0;
  if (e) {
    host_.close(file.handle);
    files_[number].reset();
    raiseHostFailure(e, HostStep::kTransfer, site);
  }
}

void TextFiles::writeLine(int number, std::string_view text, const CallSite& site) {
  TextFile& file = fileFor(number, site);
  if (!file.writing) raiseError(error::kBadFileMode, site);
  if (file.count + text.size() + 2 <= kBlockSize) {  // the line fits the block as it is
    char* to = file.block.data() + file.count;
    copyShort(to, text.data(), text.size());
    to[text.size()] = '\r';
    to[text.size() + 1] = '\n';
    file.count += text.size() + 2;
    return;
  }
  writeLineAcross(number, file, text, site);
}

// A line that fills the block: the full block is written out when the next byte arrives.
void TextFiles::writeLineAcross(int number, TextFile& file, std::string_view text,
                                const CallSite& site) {
  auto put = [&](std::string_view bytes) {
    while (!bytes.empty()) {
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
  if (file.writing) writeOut(number, file, site);
  const HostHandle handle = file.handle;
  files_[number].reset();
  if (HostError e = host_.close(handle)) raiseHostFailure(e, HostStep::kTransfer, site);
}

void TextFiles::syncTextFile(int number, const CallSite& site) {
  TextFile& file = fileFor(number, site);
  if (!file.writing) raiseError(error::kBadFileMode, site);
  writeOut(number, file, site);
  if (HostError e = host_.sync(file.handle)) {
    host_.close(file.handle);
    files_[number].reset();
    raiseHostFailure(e, HostStep::kTransfer, site);
  }
}

void TextFiles::closeAllTextFiles(const CallSite& site) {
  for (int number = kLowestNumber; number <= kHighestNumber; ++number) {
    closeTextFile(number, site);
  }
}

}  // namespace ravlin
