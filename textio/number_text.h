#ifndef RAVLIN_TEXTIO_NUMBER_TEXT_H_
#define RAVLIN_TEXTIO_NUMBER_TEXT_H_

// Number text: every number of the program is an IEEE 754 binary32 value ("single").
// formatNumber gives the text by which a number is shown and stored (its printed form is
// that text and one blank); parseNumber reads a number back from typed or stored text;
// roundToInteger and loopContinues drive the extension loop.
//
// The numeric environment: round to nearest, ties to even; a result too large for its
// destination and an invalid operation raise 6 "Overflow"; results too small become
// subnormal or zero silently. No infinity or NaN ever comes out of these operations.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/run_time_error.h"

namespace ravlin {

/// The sign position (a minus or a blank) and the digits in fixed or scientific
/// notation: 2 to 13 characters. `value` is finite.
std::string formatNumber(float value);

/// The printed form, on the screen and in files: formatNumber's text and one blank.
std::string printedForm(float value);

struct ParsedNumber {
  float value = 0.0f;
  /// Where the rest of the text begins: behind the number, its type suffix and the
  /// blanks, TABs and LFs that follow.
  std::size_t rest = 0;
  /// kOverflow for a value too large, kTypeMismatch for a suffix that does not fit, else 0.
  int refusal = 0;
};

/// Reads a number (decimal, or &H / &O radix form) from the start of `text`; a text
/// without a number gives 0. A refused number is told by `refusal`, not raised.
ParsedNumber readNumber(std::string_view text);

/// readNumber, raising the refusal with the place of `site`.
ParsedNumber parseNumber(std::string_view text, const CallSite& site = CallSite::current());

/// The nearest integer, halves to even; raises 6 "Overflow" outside -32768..32767.
std::int16_t roundToInteger(float value, const CallSite& site = CallSite::current());

/// The extension loop's test: index <= bound, compared exactly.
bool loopContinues(float index, float bound);

}  // namespace ravlin

#endif  // RAVLIN_TEXTIO_NUMBER_TEXT_H_
