#ifndef RAVLIN_RUNTIME_ASCII_H_
#define RAVLIN_RUNTIME_ASCII_H_

// The program's texts are bytes; these are the only case and letter rules it knows: ASCII
// a-z and A-Z, every other byte left as it is.

namespace ravlin {

constexpr bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

constexpr char upperCase(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace ravlin

#endif  // RAVLIN_RUNTIME_ASCII_H_
