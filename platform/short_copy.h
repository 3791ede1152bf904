#ifndef RAVLIN_PLATFORM_SHORT_COPY_H_
#define RAVLIN_PLATFORM_SHORT_COPY_H_

// memcpy for the short pieces that the list modes copy a million times (names, words of
// the dialogue, lines of a list): a piece of 4 to 16 bytes is copied as two words that may
// overlap, without a call of memcpy. The one home of that copy: the output buffer and the
// text files use it.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ravlin {

namespace short_copy_detail {

// Copies `size` bytes, at least one Word's and at most two, as two Words.
template <typename Word>
inline void copyAsTwoWords(char* to, const char* from, std::size_t size) {
  Word head;
  Word tail;
  std::memcpy(&head, from, sizeof head);
  std::memcpy(&tail, from + size - sizeof tail, sizeof tail);
  std::memcpy(to, &head, sizeof head);
  std::memcpy(to + size - sizeof tail, &tail, sizeof tail);
}

}  // namespace short_copy_detail

/// Copies `size` bytes from `from` to `to`, which do not overlap.
[[gnu::always_inline]] inline void copyShort(char* to, const char* from, std::size_t size) {
  if (size >= 8 && size <= 16) {
    short_copy_detail::copyAsTwoWords<std::uint64_t>(to, from, size);
  } else if (size >= 4 && size < 8) {
    short_copy_detail::copyAsTwoWords<std::uint32_t>(to, from, size);
  } else if (size != 0) {  // an empty piece may have no address
    std::memcpy(to, from, size);
  }
}

}  // namespace ravlin

#endif  // RAVLIN_PLATFORM_SHORT_COPY_H_
