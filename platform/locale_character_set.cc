/*
 * Converts one character at a time between a code point and the bytes of a named set, through two
 * iconv descriptors opened for the object's lifetime. Each call first resets its descriptor, so
 * nothing of an earlier or failed conversion carries over. The descriptors change even in const
 * methods, so one object must not be used from two threads at once.
 */
#include "platform/locale_character_set.h"

#include <langinfo.h>

#include <array>
#include <cerrno>
#include <clocale>

namespace ravlin {
namespace {

// With the byte order named, iconv puts no byte-order mark before the character, and the units
// match unicodeUnit() on any host.
constexpr char kUnicode[] = "UTF-32LE";
// What iconv_open gives on failure, as iconv(3) defines it.
const iconv_t kNoConversion = reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr)

// Longer byte strings make no character of any set iconv knows.
constexpr std::size_t kMaxCharacterBytes = 8;

std::array<char, 4> unicodeUnit(char32_t codePoint) {
  return {static_cast<char>(codePoint & 0xFF), static_cast<char>((codePoint >> 8) & 0xFF),
          static_cast<char>((codePoint >> 16) & 0xFF), static_cast<char>((codePoint >> 24) & 0xFF)};
}

}  // namespace

LocaleCharacterSet::LocaleCharacterSet(const std::string& codeset)
    : toSet_(::iconv_open(codeset.c_str(), kUnicode)),
      fromSet_(::iconv_open(kUnicode, codeset.c_str())) {}

LocaleCharacterSet::~LocaleCharacterSet() {
  if (toSet_ != kNoConversion) ::iconv_close(toSet_);
  if (fromSet_ != kNoConversion) ::iconv_close(fromSet_);
}

std::unique_ptr<CharacterSet> LocaleCharacterSet::ofEnvironment() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  // Copied, because a later setlocale may overwrite the string it returned.
  const std::string saved = current != nullptr ? current : "C";
  std::string codeset = "ANSI_X3.4-1968";
  if (std::setlocale(LC_CTYPE, "") != nullptr) {
    if (const char* name = ::nl_langinfo(CODESET); name != nullptr && *name != '\0') {
      codeset = name;
    }
  }
  std::setlocale(LC_CTYPE, saved.c_str());
  return std::make_unique<LocaleCharacterSet>(codeset);
}

std::string LocaleCharacterSet::encode(char32_t codePoint) const {
  if (toSet_ == kNoConversion) {
    // Without a converter only ASCII passes; an empty string means the set lacks the character.
    return codePoint < 0x80 ? std::string(1, static_cast<char>(codePoint)) : std::string();
  }
  std::array<char, 4> unit = unicodeUnit(codePoint);
  std::array<char, 32> bytes{};
  char* in = unit.data();
  std::size_t inLeft = unit.size();
  char* out = bytes.data();
  std::size_t outLeft = bytes.size();
  ::iconv(toSet_, nullptr, nullptr, nullptr, nullptr);  // the initial shift state
  if (::iconv(toSet_, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1) ||
      inLeft != 0) {
    return {};
  }
  // A set with shift states goes back to the initial one behind the character.
  if (::iconv(toSet_, nullptr, nullptr, &out, &outLeft) == static_cast<std::size_t>(-1)) return {};
  return std::string(bytes.data(), static_cast<std::size_t>(out - bytes.data()));
}

CharacterSet::Decoded LocaleCharacterSet::decode(std::string_view bytes) const {
  if (bytes.empty()) return {Status::kIncomplete, 0};
  if (fromSet_ == kNoConversion || bytes.size() > kMaxCharacterBytes) {
    const auto byte = static_cast<unsigned char>(bytes.front());
    if (bytes.size() == 1 && byte < 0x80) return {Status::kCharacter, byte};
    return {Status::kInvalid, 0};
  }
  std::string input(bytes);
  char* in = input.data();
  std::size_t inLeft = input.size();
  std::array<char, 4> unit{};
  char* out = unit.data();
  std::size_t outLeft = unit.size();
  ::iconv(fromSet_, nullptr, nullptr, nullptr, nullptr);
  const std::size_t result = ::iconv(fromSet_, &in, &inLeft, &out, &outLeft);
  // EINVAL means the input stops inside a character, as "\xc3" does in UTF-8, so more bytes may
  // complete it.
  if (result == static_cast<std::size_t>(-1) && errno == EINVAL) return {Status::kIncomplete, 0};
  // One whole character and nothing behind it; a shift sequence alone is the beginning
  // of one.
  if (result == static_cast<std::size_t>(-1) || inLeft != 0) return {Status::kInvalid, 0};
  // All input was used without output, so only the shift state changed.
  if (outLeft == unit.size()) return {Status::kIncomplete, 0};
  if (outLeft != 0) return {Status::kInvalid, 0};
  const auto at = [&unit](std::size_t i) {
    // Through unsigned char, or a negative char would spread its sign bits: 0xE9 would become
    // 0xFFFFFFE9. U+2591 arrives as 91 25 00 00.
    return static_cast<char32_t>(static_cast<unsigned char>(unit[i]));
  };
  return {Status::kCharacter, at(0) | (at(1) << 8) | (at(2) << 16) | (at(3) << 24)};
}

}  // namespace ravlin
