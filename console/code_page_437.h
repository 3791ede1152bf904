#ifndef RAVLIN_CONSOLE_CODE_PAGE_437_H_
#define RAVLIN_CONSOLE_CODE_PAGE_437_H_

// Code page 437, the PC display's character set: the glyph that shows each byte, as a
// Unicode code point, and the byte that a typed character stands for.

#include <optional>

namespace ravlin {

/// The glyph of a screen byte: 00h is a blank, 01h a smiling face, 80h a C with cedilla.
char16_t glyphOf(unsigned char byte);

/// The byte whose glyph is `codePoint`, when the code page has one; every code point from
/// 20h to 7Eh is its own byte, and a control character of Unicode has none.
std::optional<unsigned char> byteOfGlyph(char32_t codePoint);

}  // namespace ravlin

#endif  // RAVLIN_CONSOLE_CODE_PAGE_437_H_
