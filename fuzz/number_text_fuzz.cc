// Fuzz target: the number text.
//
// parseNumber over the input as text: only 6 "Overflow" and 13 "Type mismatch" are raised;
// the value is finite and the rest lies within the text. roundToInteger of that value:
// the integer is within 0.5 of it, or 6 is raised for a value outside -32768.5..32767.5.
// formatNumber of the first four bytes taken as a single (when finite): 2 to 13
// characters, and parseNumber reads it back to a value less than one unit of the 7th
// significant digit away, subnormal singles included.

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "runtime/run_time_error.h"
#include "textio/number_text.h"

namespace {

using ravlin::RunTimeError;
using ravlin::fuzz::require;

// The value of one unit in the 7th significant digit of |x| (x not 0).
long double seventhDigitUnit(float x) {
  const long double magnitude = std::fabs(static_cast<long double>(x));
  int power = static_cast<int>(std::floor(std::log10(magnitude)));
  // log10 may land one off next to a power of ten.
  if (std::pow(10.0L, power) > magnitude) --power;
  if (std::pow(10.0L, power + 1) <= magnitude) ++power;
  return std::pow(10.0L, power - 6);
}

void checkParse(std::string_view text) {
  try {
    const ravlin::ParsedNumber parsed = ravlin::parseNumber(text);
    require(std::isfinite(parsed.value), "parsed value finite");
    require(parsed.rest <= text.size(), "rest within the text");
    try {
      const std::int16_t whole = ravlin::roundToInteger(parsed.value);
      require(std::fabs(static_cast<double>(whole) - parsed.value) <= 0.5, "nearest integer");
    } catch (const RunTimeError& failure) {
      require(failure.number() == ravlin::error::kOverflow, "roundToInteger raises only 6");
      require(!(parsed.value > -32768.5f && parsed.value < 32767.5f), "6 only out of range");
    }
  } catch (const RunTimeError& failure) {
    require(failure.number() == ravlin::error::kOverflow ||
                failure.number() == ravlin::error::kTypeMismatch,
            "parseNumber raises only 6 and 13");
  }
}

void checkFormat(float x) {
  const std::string text = ravlin::formatNumber(x);
  require(text.size() >= 2 && text.size() <= 13, "2 to 13 characters");
  require(text[0] == (x < 0.0f ? '-' : ' '), "sign position");
  float back = 0.0f;
  try {
    const ravlin::ParsedNumber parsed = ravlin::parseNumber(text);
    require(parsed.rest == text.size(), "the whole text is the number");
    back = parsed.value;
  } catch (const RunTimeError&) {
    require(false, "a formatted number reads back without an error");
  }
  if (x == 0.0f) {
    require(back == 0.0f, "zero reads back as zero");
    return;
  }
  const long double difference =
      std::fabs(static_cast<long double>(back) - static_cast<long double>(x));
  require(difference < seventhDigitUnit(x), "reads back within the 7th digit");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  checkParse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (size >= 4) {
    std::uint32_t bits;
    std::memcpy(&bits, data, sizeof bits);
    const float x = std::bit_cast<float>(bits);
    if (std::isfinite(x)) checkFormat(x);
  }
  return 0;
}
