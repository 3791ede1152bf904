#ifndef RAVLIN_CONSOLE_CODE_PAGE_437_H_
#define RAVLIN_CONSOLE_CODE_PAGE_437_H_

// Code page 437, the PC display's character set: the glyph that shows each byte, as a
// Unicode code point, and the byte that a typed character stands for; the bytes that
// show the glyphs in a terminal's character set.

#include <array>
#include <optional>
#include <string>

namespace ravlin {

class CharacterSet;

/// The bytes that show each screen byte's glyph in a character set.
using GlyphTable = std::array<std::string, 256>;

/// The glyph of a screen byte: 00h is a blank, 01h a smiling face, 80h a C with cedilla.
char16_t glyphOf(unsigned char byte);

/// The byte whose glyph is `codePoint`, when the code page has one; every code point from
/// 20h to 7Eh is its own byte, and a control character of Unicode has none.
std::optional<unsigned char> byteOfGlyph(char32_t codePoint);

/// Every byte's glyph in `set`: 20h to 7Eh as themselves, the others as the set shows
/// their glyph, '?' where it has none (or only bytes that a terminal would act on).
GlyphTable glyphTable(const CharacterSet& set);

}  // namespace ravlin

#endif  // RAVLIN_CONSOLE_CODE_PAGE_437_H_
