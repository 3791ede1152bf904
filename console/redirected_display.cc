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
// the dialogue) is two words that may overlap, one of up to 32 (a full build's line) four.
[[gnu::always_inline]] inline bool holdsControl(std::string_view bytes) {
  const char* data = bytes.data();
  const std::size_t size = bytes.size();
  if (size > 32) return longTextHoldsControl(bytes);
  if (size > 16) {
    return (controlBits(wordAt<std::uint64_t>(data)) |
            controlBits(wordAt<std::uint64_t>(data + 8)) |
            controlBits(wordAt<std::uint64_t>(data + size - 16)) |
            controlBits(wordAt<std::uint64_t>(data + size - 8))) != 0;
  }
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
  // Text that runs past the last column wraps there with a line end, as on the screen.
  if (static_cast<std::size_t>(column_) + text.size() > kColumns + 1 && !text.empty()) {
    putWrapped(text);
    if (lineEnd) endLine();
    return;
  }
  const std::size_t size = text.size() + (lineEnd ? 2 : 0);
  if (char* to = buffer_ != nullptr ? buffer_->reserve(size) : nullptr) {
    copyShort(to, text.data(), text.size());
    if (lineEnd) {
      to[text.size()] = '\r';
      to[text.size() + 1] = '\n';
    }
    buffer_->commit(size);
  } else {
    console_.write(text);
    if (lineEnd) console_.write("\r\n");
  }
  column_ = lineEnd ? 1 : column_ + static_cast<int>(text.size());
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

// A line that begins both items fits them whole, and the items stay short: the two and
// the line end go into the buffer as one piece. They are looked at for control bytes
// where they were copied to; room that is not committed is no output.
void RedirectedDisplay::printTextAndLine(std::string_view text, std::string_view line) {
  const std::size_t items = text.size() + line.size();
  char* to = column_ == 1 && text.size() <= 16 && line.size() <= 16 && buffer_ != nullptr
                 ? buffer_->reserve(items + 2)
                 : nullptr;
  if (to != nullptr) {
    copyShort(to, text.data(), text.size());
    copyShort(to + text.size(), line.data(), line.size());
    if (!holdsControl(std::string_view(to, items))) {
      to[items] = '\r';
      to[items + 1] = '\n';
      buffer_->commit(items + 2);
      return;
    }
  }
  printText(text);
  printLine(line);
}

void RedirectedDisplay::write(std::string_view bytes) { writeText(bytes); }

void RedirectedDisplay::writeWithControls(std::string_view bytes) {
  while (!bytes.empty()) {
    if (isControl(bytes.front())) {
      const auto byte = static_cast<unsigned char>(bytes.front());
      if (byte == '\r' || byte == '\n') {
        endLine();
      } else {
        putControl(byte);
      }
      bytes.remove_prefix(1);
      continue;
    }
    const std::size_t run = static_cast<std::size_t>(
        std::find_if(bytes.begin(), bytes.end(), isControl) - bytes.begin());
    put(bytes.substr(0, run), false);
    bytes.remove_prefix(run);
  }
}

// Each piece that fills the line up to its last column, a line end before the next.
void RedirectedDisplay::putWrapped(std::string_view text) {
  while (!text.empty()) {
    if (column_ > kColumns) endLine();
    const std::size_t room = static_cast<std::size_t>(kColumns + 1 - column_);
    const std::size_t piece = std::min(text.size(), room);
    put(text.substr(0, piece), false);
    text.remove_prefix(piece);
  }
}

void RedirectedDisplay::endLine() { put({}, true); }

void RedirectedDisplay::flush() { console_.flush(); }

// A control byte other than a line end, by the character rule: it goes out as it is and
// takes the columns it takes on the screen.
void RedirectedDisplay::putControl(unsigned char byte) {
  const char bytes[1] = {static_cast<char>(byte)};
  switch (byte) {
    case 0x07:  // the bell takes no column
    case 0x1C:  // nor do the cursor keys, which a file does not act on
    case 0x1D:
    case 0x1E:
    case 0x1F:
      console_.write(std::string_view(bytes, 1));
      return;
    case 0x0B:
    case 0x0C:
      console_.write(std::string_view(bytes, 1));
      column_ = 1;
      return;
    case 0x09:
      // Blanks up to the next tab column; the stop after the last column is the line's
      // end, and a TAB there begins the next line.
      if (column_ > kColumns) endLine();
      console_.write(std::string_view(bytes, 1));
      do {
        ++column_;
      } while (column_ <= kColumns && (column_ - 1) % Screen::kTabWidth != 0);
      return;
    default:  // shown as its glyph
      put(std::string_view(bytes, 1), false);
      return;
  }
}

}  // namespace ravlin
