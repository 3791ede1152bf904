#include "textio/number_text.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace ravlin {
namespace {

// parseNumber looks at no more than this many characters behind the leading blanks.
constexpr std::size_t kMaxExamined = 255;

// Significant digits of a decimal mantissa that count; later ones count as zeros.
constexpr int kMaxMantissaDigits = 18;

constexpr int kMaxExponent = 32767;

// Half-way between the largest single and 2^128: from here on a double rounds to
// infinity as a single (the largest single's significand is odd, so the tie goes up).
constexpr double kSingleOverflow = 340282356779733661637539395458142568448.0;

bool isLeadingBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Inside a decimal number the line-end CR is passed over as well.
bool isInsideBlank(char c) { return isLeadingBlank(c) || c == '\r'; }

bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }

int radixDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::size_t skipInsideBlanks(std::string_view text, std::size_t pos) {
  while (pos < text.size() && isInsideBlank(text[pos])) ++pos;
  return pos;
}

char charAt(std::string_view text, std::size_t pos) { return pos < text.size() ? text[pos] : '\0'; }

// &H hexadecimal, &O or bare & octal. Nothing is passed over inside this form.
ParsedNumber parseRadix(std::string_view text, std::size_t pos) {
  int radix = 8;
  const char marker = charAt(text, pos);
  if (marker == 'H' || marker == 'h') {
    radix = 16;
    ++pos;
  } else if (marker == 'O' || marker == 'o') {
    ++pos;
  }
  std::uint64_t bits = 0;
  bool hasDigits = false;
  for (; pos < text.size(); ++pos) {
    const int digit = radixDigit(text[pos]);
    if (digit < 0 || digit >= radix) break;
    bits = bits * static_cast<unsigned>(radix) + static_cast<unsigned>(digit);
    // A value wider than a long integer has no meaning; treat it as too large.
    if (bits > 0xFFFFFFFFu) return {0.0f, pos, error::kOverflow};
    hasDigits = true;
  }
  const char suffix = charAt(text, pos);
  std::int32_t whole = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
  if (suffix != '&' && bits <= 0xFFFFu) {
    whole = static_cast<std::int16_t>(static_cast<std::uint16_t>(bits));
  }
  switch (suffix) {
    case '!':
    case '#':
      ++pos;
      break;
    case '%':
      if (!hasDigits || whole < -32768 || whole > 32767) return {0.0f, pos, error::kTypeMismatch};
      ++pos;
      break;
    case '&':
      if (!hasDigits) return {0.0f, pos, error::kTypeMismatch};
      ++pos;
      break;
    default:
      break;
  }
  return {static_cast<float>(whole), pos, 0};
}

ParsedNumber parseDecimal(std::string_view text, std::size_t pos) {
  pos = skipInsideBlanks(text, pos);
  bool negative = false;
  if (charAt(text, pos) == '+' || charAt(text, pos) == '-') {
    negative = text[pos] == '-';
    pos = skipInsideBlanks(text, pos + 1);
  }

  // The significant digits as written, and the power of ten of the last one kept.
  char digits[kMaxMantissaDigits];
  int count = 0;
  int scale = 0;
  bool hasDigits = false;
  bool hasPoint = false;
  for (; pos < text.size(); pos = skipInsideBlanks(text, pos + 1)) {
    const char c = text[pos];
    if (isDecimalDigit(c)) {
      hasDigits = true;
      if (count == 0 && c == '0') {
        if (hasPoint) --scale;
      } else if (count < kMaxMantissaDigits) {
        digits[count++] = c;
        if (hasPoint) --scale;
      } else if (!hasPoint) {
        ++scale;  // a digit beyond the 18th counts as a zero
      }
    } else if (c == '.' && !hasPoint) {
      hasPoint = true;
    } else {
      break;
    }
  }

  bool hasExponent = false;
  int exponent = 0;
  const char letter = charAt(text, pos);
  if (letter == 'E' || letter == 'e' || letter == 'D' || letter == 'd') {
    hasExponent = true;
    pos = skipInsideBlanks(text, pos + 1);
    bool exponentNegative = false;
    if (charAt(text, pos) == '+' || charAt(text, pos) == '-') {
      exponentNegative = text[pos] == '-';
      pos = skipInsideBlanks(text, pos + 1);
    }
    for (; isDecimalDigit(charAt(text, pos)); pos = skipInsideBlanks(text, pos + 1)) {
      exponent = std::min(exponent * 10 + (text[pos] - '0'), kMaxExponent);
    }
    if (exponentNegative) exponent = -exponent;
  }

  // Decimal to double by the C library's correctly rounded conversion, then to single.
  double magnitude = 0.0;
  if (count > 0) {
    char buffer[kMaxMantissaDigits + 16];
    std::snprintf(buffer, sizeof buffer, "%.*se%d", count, digits, scale + exponent);
    magnitude = std::strtod(buffer, nullptr);
    if (magnitude >= kSingleOverflow) return {0.0f, pos, error::kOverflow};
  }
  const double signedValue = negative ? -magnitude : magnitude;
  // A zero keeps no sign: the board's numbers have no negative zero.
  const float single = magnitude == 0.0 ? 0.0f : static_cast<float>(signedValue);

  switch (charAt(text, pos)) {
    case '!':
    case '#':
      ++pos;
      break;
    case '%':
      if (!hasDigits || hasPoint || hasExponent || signedValue < -32768.0 ||
          signedValue > 32767.0) {
        return {0.0f, pos, error::kTypeMismatch};
      }
      ++pos;
      break;
    case '&':
      if (!hasDigits || hasPoint || hasExponent || signedValue < -2147483648.0 ||
          signedValue > 2147483647.0) {
        return {0.0f, pos, error::kTypeMismatch};
      }
      ++pos;
      break;
    default:
      break;
  }
  return {single, pos, 0};
}

}  // namespace

std::string formatNumber(float value) {
  std::string text(1, value < 0.0f ? '-' : ' ');
  if (value == 0.0f) {
    text += '0';
    return text;
  }

  // 16 significant digits: "d.ddddddddddddddde+XX".
  char expanded[32];
  std::snprintf(expanded, sizeof expanded, "%.15e", std::fabs(static_cast<double>(value)));
  char digits[16];
  digits[0] = expanded[0];
  std::copy(expanded + 2, expanded + 17, digits + 1);
  int power = std::atoi(expanded + 18);  // of the first digit

  // Seven digits, half up, carrying through nines.
  int n = 7;
  if (digits[7] >= '5') {
    int i = 6;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i >= 0) {
      ++digits[i];
    } else {
      digits[0] = '1';
      ++power;
    }
  }
  while (n > 1 && digits[n - 1] == '0') --n;
  const int e = power - (n - 1);  // power of ten of the last digit

  if (std::abs(e) <= 7 && n + e <= 7) {
    if (e >= 0) {
      text.append(digits, static_cast<std::size_t>(n));
      text.append(static_cast<std::size_t>(e), '0');
    } else if (const int whole = n + e; whole > 0) {
      text.append(digits, static_cast<std::size_t>(whole));
      text += '.';
      text.append(digits + whole, static_cast<std::size_t>(-e));
    } else {
      text += '.';
      text.append(static_cast<std::size_t>(-(n + e)), '0');
      text.append(digits, static_cast<std::size_t>(n));
    }
    return text;
  }

  text += digits[0];
  if (n > 1) {
    text += '.';
    text.append(digits + 1, static_cast<std::size_t>(n - 1));
  }
  text += 'E';
  text += power < 0 ? '-' : '+';
  const int magnitude = std::abs(power);  // a single's is at most 45
  if (magnitude >= 100) text += static_cast<char>('0' + magnitude / 100);
  text += static_cast<char>('0' + magnitude / 10 % 10);
  text += static_cast<char>('0' + magnitude % 10);
  return text;
}

std::string printedForm(float value) { return formatNumber(value) + ' '; }

ParsedNumber readNumber(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && isLeadingBlank(text[pos])) ++pos;
  text = text.substr(0, std::min(text.size(), pos + kMaxExamined));

  ParsedNumber number =
      charAt(text, pos) == '&' ? parseRadix(text, pos + 1) : parseDecimal(text, pos);
  if (number.refusal) return number;
  while (number.rest < text.size() && isLeadingBlank(text[number.rest])) ++number.rest;
  return number;
}

ParsedNumber parseNumber(std::string_view text, const CallSite& site) {
  const ParsedNumber number = readNumber(text);
  if (number.refusal) raiseError(number.refusal, site);
  return number;
}

std::int16_t roundToInteger(float value, const CallSite& site) {
  // The environment rounds to nearest, ties to even.
  const float nearest = std::nearbyint(value);
  if (!(nearest >= -32768.0f && nearest <= 32767.0f)) raiseError(error::kOverflow, site);
  return static_cast<std::int16_t>(nearest);
}

bool loopContinues(float index, float bound) { return index <= bound; }

}  // namespace ravlin
