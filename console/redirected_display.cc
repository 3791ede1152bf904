#include "console/redirected_display.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "console/screen.h"
#include "platform/console.h"
#include "platform/output_buffer.h"
#include "platform/short_copy.h"

namespace ravlin {
namespace {

bool isControl(char c) { return static_cast<unsigned char>(c) < 0x20; }

// Not zero exactly when a byte of the word is below 20h: subtracting 20h from every byte
// borrows into a byte whose top bit was clear exactly when one is. (Which top bits are
// set says nothing more: a borrow may set one above a control byte.)
template <typename Word>
Word controlBits(Word word) {
  constexpr Word kOnes = static_cast<Word>(~Word{0}) / 0xFF;
  return static_cast<Word>(static_cast<Word>(word - 0x20 * kOnes) & ~word & (0x80 * kOnes));
}

template <typename Word>
Word wordAt(const char* bytes) {
  Word word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// The same for a text longer than 16 bytes, eight bytes at a time.
[[gnu::noinline]] bool longTextHoldsControl(std::string_view bytes) {
  for (std::size_t at = 0; at + 8 < bytes.size(); at += 8) {
    if (controlBits(wordAt<std::uint64_t>(bytes.data() + at)) != 0) return true;
  }
  return controlBits(wordAt<std::uint64_t>(bytes.data() + bytes.size() - 8)) != 0;
}

// True when `bytes` holds a control byte. A text of up to 16 bytes (a name, a word of
// the dialogue) is two words that may overlap.
inline bool holdsControl(std::string_view bytes) {
  const char* data = bytes.data();
  const std::size_t size = bytes.size();
  if (size > 16) return longTextHoldsControl(bytes);
  if (size >= 8) {
    return (controlBits(wordAt<std::uint64_t>(data)) |
            controlBits(wordAt<std::uint64_t>(data + size - 8))) != 0;
  }
  if (size >= 4) {
    return (controlBits(wordAt<std::uint32_t>(data)) |
            controlBits(wordAt<std::uint32_t>(data + size - 4))) != 0;
  }
  return std::any_of(bytes.begin(), bytes.end(), isControl);
}

}  // namespace

RedirectedDisplay::RedirectedDisplay(Console& console)
    : console_(console), buffer_(console.outputBuffer()) {}

void RedirectedDisplay::fitItem(std::size_t length) {
  if (column_ == 1) return;
  const int left = std::max(kColumns - column_ + 1, 0);
  if (length > static_cast<std::size_t>(left)) endLine();
}

inline void RedirectedDisplay::put(std::string_view text, bool lineEnd) {
  const std::size_t size = text.size() + (lineEnd ? 2 : 0);
  if (char* to = buffer_ != nullptr ? buffer_->reserve(size) : nullptr) {
    copyShort(to, text.data(), text.size());
    if (lineEnd) std::memcpy(to + text.size(), "\r\n", 2);
    buffer_->commit(size);
  } else {
    console_.write(text);
    if (lineEnd) console_.write("\r\n");
  }
  if (lineEnd) {
    column_ = 1;
  } else {
    advanceColumns(text.size());
  }
}

inline void RedirectedDisplay::writeText(std::string_view bytes) {
  if (holdsControl(bytes)) {
    writeWithControls(bytes);
    return;
  }
  put(bytes, false);
}

void RedirectedDisplay::printText(std::string_view text) {
  fitItem(text.size());
  writeText(text);
}

void RedirectedDisplay::printLine(std::string_view text) {
  fitItem(text.size());
  if (holdsControl(text)) {
    writeWithControls(text);
    endLine();
    return;
  }
  put(text, true);  // names and texts: one piece with their line end
}

void RedirectedDisplay::write(std::string_view bytes) { writeText(bytes); }

void RedirectedDisplay::writeWithControls(std::string_view bytes) {
  while (!bytes.empty()) {
    if (isControl(bytes.front())) {
      const auto byte = static_cast<unsigned char>(bytes.front());
      if (byte == '\r' || byte == '\n') {
        endLine();
      } else {
        console_.write(bytes.substr(0, 1));
        countColumns(byte);
      }
      bytes.remove_prefix(1);
      continue;
    }
    const std::size_t run = static_cast<std::size_t>(
        std::find_if(bytes.begin(), bytes.end(), isControl) - bytes.begin());
    console_.write(bytes.substr(0, run));
    advanceColumns(run);
    bytes.remove_prefix(run);
  }
}

// A run of ordinary characters: its columns wrap past the last.
void RedirectedDisplay::advanceColumns(std::size_t run) {
  const int start = column_ > kColumns ? 1 : column_;
  const std::size_t end = static_cast<std::size_t>(start) + run;  // as if nothing wrapped
  column_ = end <= kColumns + 1
                ? static_cast<int>(end)
                : static_cast<int>((end - 2) % static_cast<std::size_t>(kColumns)) + 2;
}

void RedirectedDisplay::endLine() { put({}, true); }

void RedirectedDisplay::flush() { console_.flush(); }

// A character that goes past the last column wraps, as it does on the screen.
void RedirectedDisplay::advanceColumn() {
  if (column_ > kColumns) column_ = 1;
  ++column_;
}

void RedirectedDisplay::countColumns(unsigned char byte) {
  switch (byte) {
    case 0x07:  // the bell takes no column
    case 0x1C:  // nor do the cursor keys, which a file does not act on
    case 0x1D:
    case 0x1E:
    case 0x1F:
      return;
    case 0x09:
      do {
        advanceColumn();
      } while (column_ <= kColumns && (column_ - 1) % Screen::kTabWidth != 0);
      return;
    case 0x0B:
    case 0x0C:
      column_ = 1;
      return;
    default:
      advanceColumn();
      return;
  }
}

}  // namespace ravlin
