#include "console/redirected_display.h"

#include <algorithm>

#include "console/screen.h"
#include "platform/console.h"

namespace ravlin {

void RedirectedDisplay::fitItem(std::size_t length) {
  if (column_ == 1) return;
  const int left = std::max(kColumns - column_ + 1, 0);
  if (length > static_cast<std::size_t>(left)) endLine();
}

void RedirectedDisplay::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const auto byte = static_cast<unsigned char>(bytes.front());
    if (byte < 0x20) {
      if (byte == '\r' || byte == '\n') {
        endLine();
      } else {
        out_.push_back(static_cast<char>(byte));
        countColumns(byte);
      }
      bytes.remove_prefix(1);
      continue;
    }
    // A run of ordinary characters goes out in one piece; its columns wrap past the last.
    std::size_t run = 0;
    while (run < bytes.size() && static_cast<unsigned char>(bytes[run]) >= 0x20) ++run;
    const int start = column_ > kColumns ? 1 : column_;
    column_ = static_cast<int>((static_cast<std::size_t>(start) + run - 2) %
                               static_cast<std::size_t>(kColumns)) + 2;
    out_.append(bytes.substr(0, run));
    bytes.remove_prefix(run);
  }
}

void RedirectedDisplay::endLine() {
  out_ += "\r\n";
  column_ = 1;
}

void RedirectedDisplay::present() {
  if (out_.empty()) return;
  console_.write(out_);
  out_.clear();
}

void RedirectedDisplay::flush() {
  present();
  console_.flush();
}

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
