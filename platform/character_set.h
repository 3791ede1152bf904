#ifndef RAVLIN_PLATFORM_CHARACTER_SET_H_
#define RAVLIN_PLATFORM_CHARACTER_SET_H_

// A character set in which a terminal shows text and sends typed characters: characters
// (Unicode code points) to the bytes that show them, and typed bytes to characters. The
// locale's own is LocaleCharacterSet (platform/locale_character_set.h); FakeCharacterSet
// (testing/fake_character_set.h) knows a few sets without the host.

#include <cstdint>
#include <string>
#include <string_view>

namespace ravlin {

class CharacterSet {
 public:
  enum class Status : std::uint8_t {
    kCharacter,   // the bytes are one whole character
    kIncomplete,  // the bytes begin a character: more must follow
    kInvalid,     // the bytes begin no character of the set
  };
  struct Decoded {
    Status status = Status::kInvalid;
    char32_t codePoint = 0;  // kCharacter only
  };

  virtual ~CharacterSet() = default;

  /// The bytes that show `codePoint` in the set; empty when the set has no such character.
  virtual std::string encode(char32_t codePoint) const = 0;
  /// What the bytes typed so far make: one whole character, the beginning of one, or none.
  virtual Decoded decode(std::string_view bytes) const = 0;
};

}  // namespace ravlin

#endif  // RAVLIN_PLATFORM_CHARACTER_SET_H_
