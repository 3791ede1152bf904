#ifndef RAVLIN_TEXTIO_ITEM_TEXT_H_
#define RAVLIN_TEXTIO_ITEM_TEXT_H_

// The item text rule, by which a string item read from a file and a typed text answer
// become a value: leading blanks, TABs and LFs dropped; a text that begins with a double
// quote gives what follows it up to the next double quote (or the end), untrimmed; any
// other text gives what stands before its first comma, trailing blanks removed.

#include <cstddef>
#include <string>
#include <string_view>

namespace ravlin {

struct ItemText {
  std::string value;
  /// Where the text behind the item begins: behind the closing quote, at the comma that
  /// ended an unquoted item, or at the end.
  std::size_t rest = 0;
};

ItemText takeItemText(std::string_view text);

/// A typed answer fits when nothing but blanks follows its item.
bool itemFillsAnswer(std::string_view text, const ItemText& item);

}  // namespace ravlin

#endif  // RAVLIN_TEXTIO_ITEM_TEXT_H_
