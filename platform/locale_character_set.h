#ifndef RAVLIN_PLATFORM_LOCALE_CHARACTER_SET_H_
#define RAVLIN_PLATFORM_LOCALE_CHARACTER_SET_H_

// A character set by its name (nl_langinfo(CODESET): "UTF-8", "ISO-8859-1",
// "ANSI_X3.4-1968" for the C locale, any that iconv knows), converted with iconv. A set
// that iconv does not know is taken as ASCII.

#include <iconv.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/character_set.h"

namespace ravlin {

class LocaleCharacterSet final : public CharacterSet {
 public:
  explicit LocaleCharacterSet(const std::string& codeset);
  ~LocaleCharacterSet() override;
  LocaleCharacterSet(const LocaleCharacterSet&) = delete;
  LocaleCharacterSet& operator=(const LocaleCharacterSet&) = delete;

  /// The set of the locale that the environment names for LC_CTYPE (LC_ALL, LC_CTYPE,
  /// LANG), looked at without leaving the process's locale changed.
  static std::unique_ptr<CharacterSet> ofEnvironment();

  std::string encode(char32_t codePoint) const override;
  Decoded decode(std::string_view bytes) const override;

 private:
  // Unicode as 32-bit little-endian units to the set, and back; (iconv_t)-1 when iconv
  // does not know the set.
  iconv_t toSet_;
  iconv_t fromSet_;
};

}  // namespace ravlin

#endif  // RAVLIN_PLATFORM_LOCALE_CHARACTER_SET_H_
