/*
 * Checks encoding and decoding from tables, building a new converter for each case so that no
 * conversion state passes between them. The cases cover multi-byte and single-byte sets, ASCII,
 * and a name iconv does not know. The host's iconv must know the real sets for them to pass.
 */
#include "platform/locale_character_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ravlin {
namespace {

using Status = CharacterSet::Status;

// The sets by the names nl_langinfo gives, converted by the host's iconv.
TEST(LocaleCharacterSetTest, EncodesAndDecodesBySetName) {
  struct EncodeCase {
    const char* codeset;
    char32_t codePoint;
    std::string bytes;  // empty: the set lacks it
  };
  // U+00E9 is two bytes in UTF-8, one in ISO-8859-1 and none in ASCII, so the same code point
  // shows each outcome.
  const EncodeCase encodes[] = {
      {"UTF-8", U'A', "A"},
      {"UTF-8", U'\u00e9', "\xc3\xa9"},
      {"UTF-8", U'\u2591', "\xe2\x96\x91"},
      {"ISO-8859-1", U'\u00e9', "\xe9"},
      {"ISO-8859-1", U'\u00a0', "\xa0"},
      {"ISO-8859-1", U'\u2591', ""},
      {"ISO-8859-15", U'\u20ac', "\xa4"},
      {"ANSI_X3.4-1968", U'~', "~"},
      {"ANSI_X3.4-1968", U'\u00e9', ""},
      {"NO-SUCH-SET", U'a', "a"},  // unknown to iconv: ASCII
      {"NO-SUCH-SET", U'\u00e9', ""},
  };
  for (const EncodeCase& c : encodes) {
    SCOPED_TRACE(std::string(c.codeset) + " " + std::to_string(c.codePoint));
    EXPECT_EQ(LocaleCharacterSet(c.codeset).encode(c.codePoint), c.bytes);
  }

  struct DecodeCase {
    const char* codeset;
    std::string bytes;
    Status status;
    char32_t codePoint;
  };
  // A lone "\xc3" is incomplete because a second byte may follow, but "\xc3(" is invalid, as '('
  // cannot continue it.
  const DecodeCase decodes[] = {
      {"UTF-8", "a", Status::kCharacter, U'a'},
      {"UTF-8", "\xc3", Status::kIncomplete, 0},
      {"UTF-8", "\xc3\xa9", Status::kCharacter, U'\u00e9'},
      {"UTF-8", "\xe2\x96", Status::kIncomplete, 0},
      {"UTF-8", "\xe2\x96\x91", Status::kCharacter, U'\u2591'},
      {"UTF-8", "\xc3(", Status::kInvalid, 0},
      {"UTF-8", "\xff", Status::kInvalid, 0},
      {"UTF-8", "\xc3\xa9\xc3\xa9", Status::kInvalid, 0},  // more than one character
      {"ISO-8859-1", "\xe9", Status::kCharacter, U'\u00e9'},
      {"ANSI_X3.4-1968", "\xe9", Status::kInvalid, 0},
      {"ANSI_X3.4-1968", "z", Status::kCharacter, U'z'},
      {"NO-SUCH-SET", "\xe9", Status::kInvalid, 0},
  };
  for (const DecodeCase& c : decodes) {
    // PrintToString escapes bytes such as 0xFF that would not be readable in the trace.
    SCOPED_TRACE(std::string(c.codeset) + " " + testing::PrintToString(c.bytes));
    const CharacterSet::Decoded decoded = LocaleCharacterSet(c.codeset).decode(c.bytes);
    EXPECT_EQ(decoded.status, c.status);
    // Without a character the code point has no meaning, so only the status is compared.
    if (c.status == Status::kCharacter) {
      EXPECT_EQ(decoded.codePoint, c.codePoint);
    }
  }
}

}  // namespace
}  // namespace ravlin
