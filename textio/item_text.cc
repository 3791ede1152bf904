#include "textio/item_text.h"

namespace ravlin {

ItemText takeItemText(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() &&
         (text[start] == ' ' || text[start] == '\t' || text[start] == '\n')) {
    ++start;
  }
  ItemText item;
  if (start < text.size() && text[start] == '"') {
    const std::size_t close = text.find('"', start + 1);
    const std::size_t end = close == std::string_view::npos ? text.size() : close;
    item.value.assign(text.substr(start + 1, end - start - 1));
    item.rest = close == std::string_view::npos ? text.size() : close + 1;
    return item;
  }
  const std::size_t comma = text.find(',', start);
  std::size_t end = comma == std::string_view::npos ? text.size() : comma;
  item.rest = end;
  while (end > start && text[end - 1] == ' ') --end;
  item.value.assign(text.substr(start, end - start));
  return item;
}

bool itemFillsAnswer(std::string_view text, const ItemText& item) {
  for (std::size_t i = item.rest; i < text.size(); ++i) {
    if (text[i] != ' ') return false;
  }
  return true;
}

}  // namespace ravlin
