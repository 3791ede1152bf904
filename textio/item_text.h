#ifndef RAVLIN_TEXTIO_ITEM_TEXT_H_
#define RAVLIN_TEXTIO_ITEM_TEXT_H_

// The item text rule, by which a string item read from a file and a typed text answer
// become a value: leading blanks, TABs and LFs dropped; a text that begins with a double
// quote gives what follows it up to the next double quote (or the end), untrimmed; any
// other text gives what stands before its first comma, trailing blanks removed. This is
// the rule's one home: the file reader's fast paths, the list's read-back names and the
// dialogue's answers all take it from here.

#include <cstddef>
#include <string>
#include <string_view>

namespace ravlin {

/// The bytes dropped before an item's text.
constexpr bool isDroppedBeforeItem(char c) { return c == ' ' || c == '\t' || c == '\n'; }

/// `text` without its trailing blanks: the value of an unquoted item's text that holds no
/// comma and begins with none of the dropped bytes.
constexpr std::string_view trimTrailingBlanks(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  return text.substr(0, end);
}

/// An item's value as a view into the text it was taken from.
struct ItemView {
  std::string_view value;
  /// Where the text behind the item begins: behind the closing quote, at the comma that
  /// ended an unquoted item, or at the end.
  std::size_t rest = 0;
};

constexpr ItemView viewItemText(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && isDroppedBeforeItem(text[start])) ++start;
  if (start < text.size() && text[start] == '"') {
    const std::size_t close = text.find('"', start + 1);
    const std::size_t end = close == std::string_view::npos ? text.size() : close;
    return {text.substr(start + 1, end - start - 1),
            close == std::string_view::npos ? text.size() : close + 1};
  }
  const std::size_t comma = text.find(',', start);
  const std::size_t end = comma == std::string_view::npos ? text.size() : comma;
  return {trimTrailingBlanks(text.substr(start, end - start)), end};
}

struct ItemText {
  std::string value;
  /// As ItemView::rest.
  std::size_t rest = 0;
};

ItemText takeItemText(std::string_view text);

/// A typed answer fits when nothing but blanks follows its item.
bool itemFillsAnswer(std::string_view text, const ItemText& item);

}  // namespace ravlin

#endif  // RAVLIN_TEXTIO_ITEM_TEXT_H_
