/*
 * Turns viewItemText's view into an owned string that outlives its text, and checks that only
 * blanks follow an item.
 */
#include "textio/item_text.h"

namespace ravlin {

ItemText takeItemText(std::string_view text) {
  const ItemView item = viewItemText(text);
  return {std::string(item.value), item.rest};
}

bool itemFillsAnswer(std::string_view text, const ItemText& item) {
  for (std::size_t i = item.rest; i < text.size(); ++i) {
    if (text[i] != ' ') return false;
  }
  return true;
}

}  // namespace ravlin
