/*
 * Checks the number text both ways: the exact text formatNumber gives, the value, rest and refusal
 * parseNumber reports, and the rounding and comparison that drive the loop. Tables pin the edges
 * of each rule, and the last test sends random singles through formatNumber and back through
 * parseNumber. Refusals are seen as error numbers through parseError and roundError, which give 0
 * when nothing is raised.
 */
#include "textio/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>

#include "testing/run_time_errors.h"

namespace ravlin {
namespace {

// The error number that parseNumber raises for `text`, or 0 when it raises none.
int parseError(std::string_view text) {
  return errorOf([&] { parseNumber(text); });
}

int roundError(float value) {
  return errorOf([&] { roundToInteger(value); });
}

TEST(NumberTextTest, FormatsTheBoardsNumberForms) {
  struct Case {
    float value;
    const char* text;
  };
  // Fixed notation needs a last digit no further than seven powers of ten from the units and a
  // number no longer than seven places. So 1E-7, one digit at 10^-7, prints as .0000001, while
  // 1.5E-7 has its last digit at 10^-8 and turns scientific; 10000000 would take eight places and
  // does too. 1/30 as a single is 3.33333350...E-02, so its eighth digit, a 5, rounds the seventh
  // up to 4.
  const Case cases[] = {
      {0.0f, " 0"},
      {-0.0f, " 0"},
      {1.0f, " 1"},
      {-1.0f, "-1"},
      {20.0f, " 20"},
      {0.5f, " .5"},
      {-0.5f, "-.5"},
      {0.1f, " .1"},
      {2.0f / 3.0f, " .6666667"},
      {1.0f / 30.0f, " 3.333334E-02"},
      {123.456f, " 123.456"},
      {1234.5678f, " 1234.568"},
      {1000000.0f, " 1000000"},
      {1234567.0f, " 1234567"},
      {10000000.0f, " 1E+07"},
      {12345678.0f, " 1.234568E+07"},
      {-12345678.0f, "-1.234568E+07"},
      {16777216.0f, " 1.677722E+07"},
      {0.0000001f, " .0000001"},
      {0.00000015f, " 1.5E-07"},
      {std::numeric_limits<float>::max(), " 3.402823E+38"},
      {-std::numeric_limits<float>::max(), "-3.402823E+38"},
      // 0.01 as a single is 9.99999977...E-03: the carry runs through all seven nines.
      {0.01f, " .01"},
      // Subnormal singles print as the numbers they are.
      {std::numeric_limits<float>::denorm_min(), " 1.401298E-45"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(formatNumber(c.value), c.text);
  }
}

struct ParseCase {
  std::string_view text;
  float value;
  std::size_t rest;
};

TEST(NumberTextTest, ParsesDecimalAndRadixForms) {
  // Blanks are passed over inside a decimal number, so "1 2" is 12, but end a radix number, so
  // "&H1 2" is 1. Radix values of up to 16 bits are signed: &HFFFF is -1, but 65535 with the &
  // suffix, and &H10000 is 65536. "E5" has no digits yet its exponent is still consumed, hence
  // rest 2.
  const ParseCase cases[] = {
      {"", 0.0f, 0},
      {"-", 0.0f, 1},
      {".", 0.0f, 1},
      {"E5", 0.0f, 2},
      {" 12 ", 12.0f, 4},
      {"\t\n 7", 7.0f, 4},
      {"1 2", 12.0f, 3},
      {"1\r\n2", 12.0f, 4},
      {"- 5", -5.0f, 3},
      {"+5", 5.0f, 2},
      {"1.5.3", 1.5f, 3},
      {"12abc", 12.0f, 2},
      {"abc", 0.0f, 0},
      {" abc", 0.0f, 1},
      {"12 , 5", 12.0f, 3},
      {"1E", 1.0f, 2},
      {"1D2", 100.0f, 3},
      {"2.5E-1", 0.25f, 6},
      {"1E-50", 0.0f, 5},
      {"1E-99999", 0.0f, 8},
      {"0E99999", 0.0f, 7},
      {"0.000123", 0.000123f, 8},
      {"1E-45", std::numeric_limits<float>::denorm_min(), 5},
      // Just below the half-way point to 2^128 still rounds to the largest single.
      {"3.4028235E38", std::numeric_limits<float>::max(), 12},
      {"&H10", 16.0f, 4},
      {"&h1f", 31.0f, 4},
      {"&HFFFF", -1.0f, 6},
      {"&H8000", -32768.0f, 6},
      {"&HFFFF&", 65535.0f, 7},
      {"&HFFFFFFFF", -1.0f, 10},
      {"&H10000", 65536.0f, 7},
      {"&17", 15.0f, 3},
      {"&o17", 15.0f, 4},
      {"&O8", 0.0f, 2},
      {"&", 0.0f, 1},
      {"&H1 2", 1.0f, 4},
      {"&H1\r", 1.0f, 3},
      {"&H10%", 16.0f, 5},
      {"12!", 12.0f, 3},
      {"12! x", 12.0f, 4},
      {"12 #", 12.0f, 4},
      {"3%", 3.0f, 2},
      {"32767%", 32767.0f, 6},
      {"-32768%", -32768.0f, 7},
      {"7&", 7.0f, 2},
      {"-2147483648&", -2147483648.0f, 12},
      {"2147483647&", 2147483647.0f, 11},
      // 10737418776870913.05 has 19 significant digits. With the 19th taken as zero the
      // value is one above a float midpoint 10737418776870912, which is half-way between
      // two doubles and goes to the even one: the midpoint itself, whose tie goes to the
      // even single 10000000 * 2^30. Counting (or rounding in) the 5 would give the
      // double above and so the single above.
      {"10737418776870913.05", 10737418240000000.0f, 20},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    const ParsedNumber number = parseNumber(c.text);
    EXPECT_EQ(number.value, c.value);
    // EXPECT_EQ takes -0 and 0 as equal, so the sign is looked at separately; "-" must give a zero
    // without one.
    EXPECT_FALSE(std::signbit(number.value) && number.value == 0.0f);
    EXPECT_EQ(number.rest, c.rest);
  }
}

TEST(NumberTextTest, RejectsValuesTooLargeAndSuffixesThatDoNotFit) {
  struct Case {
    std::string_view text;
    int error;
  };
  // The limit for singles lies at about 3.40282357E38, between the accepted 3.4028235E38 and the
  // refused 3.4028236E38. A % or & suffix refuses a point or an exponent even when the value is
  // whole, as in 1E2%. In "&&" the first & opens an octal number and the second is a suffix
  // without digits.
  const Case cases[] = {
      {"1E39", error::kOverflow},
      {"-1E39", error::kOverflow},
      {"1E309", error::kOverflow},
      {"1E99999", error::kOverflow},
      {"3.4028236E38", error::kOverflow},
      {"&H100000000", error::kOverflow},
      {"1.5%", error::kTypeMismatch},
      {"40000%", error::kTypeMismatch},
      {"32768%", error::kTypeMismatch},
      {"-32769%", error::kTypeMismatch},
      {"1E2%", error::kTypeMismatch},
      {"%", error::kTypeMismatch},
      {"-%", error::kTypeMismatch},
      {"5.0&", error::kTypeMismatch},
      {"5E0&", error::kTypeMismatch},
      {"2147483648&", error::kTypeMismatch},
      {"-2147483649&", error::kTypeMismatch},
      {"&&", error::kTypeMismatch},
      {"&H10000%", error::kTypeMismatch},
      {"&H%", error::kTypeMismatch},
      {"&H&", error::kTypeMismatch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(parseError(c.text), c.error);
  }
}

TEST(NumberTextTest, ExaminesAtMost255CharactersAfterLeadingBlanks) {
  // 254 zeros and "12": the 255th character examined is the 1, the 2 lies beyond.
  const std::string digits = std::string(254, '0') + "12";
  ParsedNumber number = parseNumber(digits);
  EXPECT_EQ(number.value, 1.0f);
  EXPECT_EQ(number.rest, 255u);

  // The two blanks are not counted in the 255, so rest moves to 257.
  number = parseNumber("  " + digits);
  EXPECT_EQ(number.value, 1.0f);
  EXPECT_EQ(number.rest, 257u);
}

TEST(NumberTextTest, RoundsToNearestIntegerHalvesToEven) {
  struct Case {
    float value;
    std::int16_t integer;
  };
  const Case cases[] = {
      {1.0f, 1},           {2.5f, 2},
      {3.5f, 4},           {-2.5f, -2},
      {0.4f, 0},           {-0.6f, -1},
      {32767.4f, 32767},   {-32768.5f, -32768},
      {-32768.0f, -32768}, {std::numeric_limits<float>::denorm_min(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(roundToInteger(c.value), c.integer);
  }
}

TEST(NumberTextTest, RoundingOutside16BitsFailsWith6) {
  // 32767.5 is a tie that goes to the even 32768, out of range, whereas -32768.5 goes to -32768
  // and passes in the test above.
  const float values[] = {32767.5f, 32768.0f, -32769.0f, 1e10f, -std::numeric_limits<float>::max()};
  for (float value : values) {
    SCOPED_TRACE(value);
    EXPECT_EQ(roundError(value), error::kOverflow);
  }
}

TEST(NumberTextTest, LoopContinuesWhileIndexAtMostBound) {
  EXPECT_TRUE(loopContinues(1.0f, 1.0f));
  EXPECT_FALSE(loopContinues(3.0f, 2.5f));
  EXPECT_FALSE(loopContinues(1.0f, 0.0f));
  EXPECT_TRUE(loopContinues(2.0f, 2.5f));
  EXPECT_FALSE(loopContinues(std::nextafter(1.0f, 2.0f), 1.0f));
}

TEST(NumberTextTest, FormattedNumbersReadBackWithinSevenDigits) {
  // The fixed seed gives the same bit patterns on every run, so a failure can be repeated.
  std::mt19937 random(20240611);
  std::uniform_int_distribution<std::uint32_t> bits;
  for (int i = 0; i < 200000; ++i) {
    const std::uint32_t pattern = bits(random);
    float x;
    std::memcpy(&x, &pattern, sizeof x);
    // Drops the NaNs and infinities, which formatNumber does not take, together with zeros, which
    // have no logarithm, and subnormals.
    if (!std::isnormal(x)) continue;
    const std::string text = formatNumber(x);
    SCOPED_TRACE(text);
    ASSERT_GE(text.size(), 2u);
    ASSERT_LE(text.size(), 13u);
    const ParsedNumber number = parseNumber(text);
    ASSERT_EQ(number.rest, text.size());
    // One unit of the 7th significant digit of x.
    const double magnitude = std::fabs(static_cast<double>(x));
    int power = static_cast<int>(std::floor(std::log10(magnitude)));
    // log10 may land on the wrong side of a whole number near a power of ten; these two steps
    // restore 10^power <= magnitude < 10^(power + 1). For 123.456 power is 2 and the unit 0.0001.
    if (std::pow(10.0, power) > magnitude) --power;
    if (std::pow(10.0, power + 1) <= magnitude) ++power;
    const double unit = std::pow(10.0, power - 6);
    // The text lies within about half a unit of x, and the single read back is no farther from the
    // text than x is, so the two stay within one unit.
    ASSERT_LT(std::fabs(static_cast<double>(number.value) - static_cast<double>(x)), unit);
  }
}

}  // namespace
}  // namespace ravlin
