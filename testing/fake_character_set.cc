/*
 * Converts between code points and bytes for one of three character sets, chosen at construction.
 * Encoding gives an empty string for a code point that a single-byte set lacks; decoding judges
 * the whole input as one character and tells invalid bytes from a sequence that more bytes could
 * complete.
 */
#include "testing/fake_character_set.h"

#include "testing/utf8.h"

namespace ravlin {

std::string FakeCharacterSet::encode(char32_t codePoint) const {
  switch (kind_) {
    case Kind::kAscii:
      return codePoint < 0x80 ? std::string(1, static_cast<char>(codePoint)) : std::string();
    case Kind::kLatin1:
      return codePoint < 0x100 ? std::string(1, static_cast<char>(codePoint)) : std::string();
    case Kind::kUtf8:
      break;
  }
  std::string out;
  appendUtf8(out, codePoint);
  return out;
}

CharacterSet::Decoded FakeCharacterSet::decode(std::string_view bytes) const {
  if (bytes.empty()) return {Status::kIncomplete, 0};
  const auto lead = static_cast<unsigned char>(bytes.front());
  if (kind_ != Kind::kUtf8 || lead < 0x80) {
    const bool known = kind_ != Kind::kAscii || lead < 0x80;
    // In the single-byte sets one byte is one character, so a longer input is invalid, as it is
    // for an ASCII lead in UTF-8.
    if (bytes.size() == 1 && known) return {Status::kCharacter, lead};
    return {Status::kInvalid, 0};
  }
  // UTF-8 without overlong forms, surrogates or code points past 10FFFFh.
  std::size_t length = 0;
  char32_t codePoint = 0;
  // Leads C0h and C1h are left out because they could only begin overlong forms.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    codePoint = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    codePoint = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    codePoint = lead & 0x07;
  } else {
    return {Status::kInvalid, 0};
  }
  for (std::size_t i = 1; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    // A byte behind a complete sequence is as invalid as one that is no continuation byte.
    if (i >= length || (byte & 0xC0) != 0x80) return {Status::kInvalid, 0};
    // Each continuation byte adds six bits: E2 82 AC goes from 2h to 82h to 20ACh.
    codePoint = (codePoint << 6) | (byte & 0x3F);
    // The second byte already decides these cases, so a bad start is invalid at once and is not
    // reported as incomplete.
    if (i == 1 && ((lead == 0xE0 && byte < 0xA0) || (lead == 0xF0 && byte < 0x90) ||
                   (lead == 0xED && byte >= 0xA0) || (lead == 0xF4 && byte >= 0x90))) {
      return {Status::kInvalid, 0};
    }
  }
  if (bytes.size() < length) return {Status::kIncomplete, 0};
  return {Status::kCharacter, codePoint};
}

}  // namespace ravlin
