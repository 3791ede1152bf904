#ifndef RAVLIN_TESTING_FAKE_CHARACTER_SET_H_
#define RAVLIN_TESTING_FAKE_CHARACTER_SET_H_

// Character sets for tests without the host's iconv: ASCII (the C locale's), ISO-8859-1
// (every code point below 100h as its byte) and UTF-8.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/character_set.h"

namespace ravlin {

class FakeCharacterSet final : public CharacterSet {
 public:
  enum class Kind : std::uint8_t { kAscii, kLatin1, kUtf8 };

  explicit FakeCharacterSet(Kind kind) : kind_(kind) {}

  std::string encode(char32_t codePoint) const override;
  Decoded decode(std::string_view bytes) const override;

 private:
  Kind kind_;
};

}  // namespace ravlin

#endif  // RAVLIN_TESTING_FAKE_CHARACTER_SET_H_
