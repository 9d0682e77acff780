/*
 * Checks the writing of amounts as ten-character fields and the reading of such fields back into
 * single-precision values. Tables of known cases cover the edges of both directions. Two sweeps
 * run over the numbers from SampleValues: one compares FormatAmount with a second calculation made
 * in a different way, the other sends its fields through ParseAmount and back. FitsAmountField has
 * to agree with the stars that FormatAmount writes.
 */
#include "text/amount_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace tarvelonix {
namespace {

// Ten significant digits are more than the nine needed to tell any two float values apart, so a
// failure message identifies the exact value.
std::string Describe(float value) {
  std::ostringstream text;
  text << std::setprecision(10) << value;
  return text.str();
}

// The field, worked out independently of FormatAmount's digit strings: a float
// times 10 or 100 is exact in double precision, so whole-number rounding of that
// product is exact rounding half away from zero at the kept place.
std::string ExpectedAmountText(float value) {
  const std::string stars(10, '*');
  // Infinities and NaN must leave here, since converting them to a whole number below would be
  // undefined.
  if (!std::isfinite(value)) return stars;
  const double magnitude = std::fabs(static_cast<double>(value));
  if (magnitude >= 1.0e7) return stars;
  // Two decimals, or fewer where the seventh significant digit comes first.
  long long perUnit = 100;  // kept places per whole unit
  if (magnitude >= 1.0e6) {
    perUnit = 1;
  } else if (magnitude >= 1.0e5) {
    perUnit = 10;
  }
  // For example 123456.78f is held as 123456.78125. Times 10 plus a half it is 1234568.3125, the
  // floor is 1234568, and as cents that is 12345680, written "123456.80".
  const auto units =
      static_cast<long long>(std::floor(magnitude * static_cast<double>(perUnit) + 0.5));
  const long long cents = units * (100 / perUnit);
  std::string text;
  // The sign depends on what is left after rounding: -0.004 comes to 0 cents and is written
  // without a minus.
  if (std::signbit(value) && cents != 0) text += '-';
  // Below one whole unit nothing stands before the point, so a half is ".50" and not "0.50".
  if (cents >= 100) text += std::to_string(cents / 100);
  text += '.';
  text += static_cast<char>('0' + cents % 100 / 10);
  text += static_cast<char>('0' + cents % 10);
  // The sign takes a place too. 1000000.00 fills the ten characters, while -1000000.00 needs
  // eleven and becomes stars.
  if (text.size() > 10) return stars;
  return std::string(10 - text.size(), ' ') + text;
}

TEST(FormatAmount, KnownValues) {
  const struct {
    float value;
    std::string_view field;
    std::string_view why;
  } rows[] = {
      {0.0f, "       .00", "zero has no digit before the point"},
      {-0.0f, "       .00", "negative zero has no sign"},
      {0.5f, "       .50", "one half"},
      {-0.5f, "      -.50", "sign directly before the point"},
      {0.004f, "       .00", "rounds to zero"},
      {-0.004f, "       .00", "rounds to zero, sign dropped"},
      {0.0009f, "       .00", "below a thousandth"},
      {-1.0e-30f, "       .00", "far below a thousandth, sign dropped"},
      {0.006f, "       .01", "rounds up from no kept digit"},
      {-0.006f, "      -.01", "rounds up from no kept digit, sign kept"},
      {0.096f, "       .10", "carry through a nine"},
      {0.125f, "       .13", "exact half rounds away from zero"},
      {-0.125f, "      -.13", "exact half rounds away from zero, negative"},
      {0.995f, "      1.00", "carry out of the first digit"},
      {99.995f, "    100.00", "carry through every digit"},
      {2.675f, "      2.67", "held just below the half"},
      {12.345f, "     12.35", "held just above the half"},
      {-1234.5f, "  -1234.50", "trailing zero decimal"},
      {99999.99f, "  99999.99", "seven digits, all kept"},
      {123456.78f, " 123456.80", "seventh significant digit rounds"},
      {-999999.9f, "-999999.90", "longest negative that fits"},
      {1234567.89f, "1234568.00", "no decimal digit kept"},
      {9999999.0f, "9999999.00", "largest whole value that fits"},
      {10000000.0f, "**********", "eight digits before the point"},
      {-1000000.0f, "**********", "negative with seven digits"},
      {-999999.99f, "**********", "held as -1000000"},
      {std::numeric_limits<float>::max(), "**********", "largest float"},
      {std::numeric_limits<float>::infinity(), "**********", "infinity"},
      {std::numeric_limits<float>::quiet_NaN(), "**********", "not a number"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.why) + ", value " + Describe(row.value));
    EXPECT_EQ(FormatAmount(row.value).View(), row.field);
    // The stars fill the whole field, so its first character is enough to tell whether the amount
    // fitted.
    EXPECT_EQ(FitsAmountField(row.value), row.field[0] != '*');
  }
}

// Values spread over every decade from below a thousandth to beyond the field,
// both signs, plus every exact tie at the kept place in a few ranges.
std::vector<float> SampleValues() {
  std::vector<float> values;
  // The fixed seed brings up the same values on every run with the same library, so that a failure
  // can be repeated.
  std::mt19937 random(20240611u);
  // The decades give magnitudes from 0.0001 up to just under a thousand million, which is beyond
  // the widest amount that fits.
  std::uniform_int_distribution<int> decade(-4, 8);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  for (int i = 0; i < 100000; ++i) {
    const double magnitude = mantissa(random) * std::pow(10.0, decade(random));
    const auto value = static_cast<float>(i % 2 == 0 ? magnitude : -magnitude);
    values.push_back(value);
  }
  // Odd numerators give exact ties: 1/8 is 0.125, 400001/4 is 100000.25 and 2000001/2 is
  // 1000000.5. The numerators are small enough for a float to hold the quotients exactly, so they
  // really lie halfway.
  for (int odd = 1; odd < 4000; odd += 2) {
    values.push_back(static_cast<float>(odd) / 8.0f);  // ties at the second decimal
    values.push_back(-static_cast<float>(odd) / 8.0f);
    values.push_back(static_cast<float>(400000 + odd) / 4.0f);   // ties at the first decimal
    values.push_back(static_cast<float>(2000000 + odd) / 2.0f);  // ties at the units
    values.push_back(-static_cast<float>(2000000 + odd) / 2.0f);
  }
  return values;
}

TEST(FormatAmount, RoundsHalfAwayFromZeroAtTheKeptPlace) {
  for (const float value : SampleValues()) {
    ASSERT_EQ(FormatAmount(value).View(), ExpectedAmountText(value)) << Describe(value);
  }
}

// A field FormatAmount wrote for a zero or positive value reads back as the
// nearest single-precision value of the text, which writes the same text again.
TEST(ParseAmount, ReadsBackWhatFormatAmountWrote) {
  int checked = 0;
  for (const float value : SampleValues()) {
    if (value < 0 || !FitsAmountField(value)) continue;
    const AmountText field = FormatAmount(value);
    const std::string text(field.View());
    const ParsedAmount parsed = ParseAmount(field.View());
    ASSERT_EQ(parsed.fault, AmountFault::None) << text;
    // The expected value comes from the standard library, which skips the leading blanks. The
    // conversion to float then gives the value to match exactly.
    ASSERT_EQ(parsed.value, static_cast<float>(std::strtod(text.c_str(), nullptr))) << text;
    ASSERT_EQ(FormatAmount(parsed.value).View(), field.View()) << text;
    ++checked;
  }
  // The skips above could hide a sample with hardly any usable value. About 42000 of the random
  // values should pass them, so the bound leaves ample room for chance.
  EXPECT_GT(checked, 30000);
}

TEST(ParseAmount, FieldsThatAreNumbers) {
  // Without a point the last two digits are decimals, also when the field ends early: "12,34"
  // stops at the comma and its 12 is 0.12. In "1E2" the exponent and the two implied decimals
  // cancel out, which leaves 1. Only ten characters count, so "1234567890123" is read as
  // 1234567890 and gives 12345678.90.
  const struct {
    std::string_view field;
    float value;
    std::string_view why;
  } rows[] = {
      {"          ", 0.0f, "all blanks"},
      {"   1234.56", 1234.56f, "point given"},
      {"    123456", 1234.56f, "no point: last two digits are the decimals"},
      {"       500", 5.0f, "no point, whole amount"},
      {".5        ", 0.5f, "left-aligned, no digit before the point"},
      {"12 34.5   ", 1234.5f, "blank inside is skipped"},
      {"12\t34     ", 12.34f, "tab inside is skipped"},
      {"0000012345", 123.45f, "leading zeros skipped"},
      {"000.500   ", 0.5f, "leading zeros before the point"},
      {"  0-5     ", -0.05f, "a zero ahead of everything is skipped, so the sign counts"},
      {"    .     ", 0.0f, "a lone point"},
      {"    -     ", 0.0f, "a lone minus"},
      {"    +     ", 0.0f, "a lone plus"},
      {"    -12.5 ", -12.5f, "minus sign"},
      {"    +12.5 ", 12.5f, "plus sign"},
      {"  -0012   ", -0.12f, "zeros after a sign are digits"},
      {"1234567890123", 12345678.9f, "only the first ten characters count"},
      {"1E2       ", 1.0f, "exponent without a point: still two implied decimals"},
      {"1.5E2     ", 150.0f, "exponent letter E"},
      {"1.5e+2    ", 150.0f, "lower-case e with a plus"},
      {"1.5D-1    ", 0.15f, "exponent letter D with a minus"},
      {"1.5d2     ", 150.0f, "lower-case d"},
      {"1.5+2     ", 150.0f, "sign directly followed by digits is an exponent"},
      {"1.5-1     ", 0.15f, "negative exponent by sign alone"},
      {"1.E-50    ", 0.0f, "too small for single precision"},
      {"3.40282E38", 3.40282e38f, "just inside the range"},
      {"12,34     ", 0.12f, "comma ends the field"},
      {"1.5,..xyz ", 1.5f, "whatever follows a comma is ignored"},
      {"1.5\r99   ", 1.5f, "carriage return ends the field"},
      {"1.5\n..   ", 1.5f, "line feed ends the field"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.why) + ": \"" + std::string(row.field) + "\"");
    const ParsedAmount parsed = ParseAmount(row.field);
    EXPECT_EQ(parsed.fault, AmountFault::None);
    // The comparison is exact on purpose: the result has to be the same float as the literal in
    // the row, not merely close to it.
    EXPECT_EQ(parsed.value, row.value);
  }
}

TEST(ParseAmount, ZeroDigitsGivePositiveZeroEvenAfterAMinus) {
  for (const std::string_view field : {"     -0.00", "-000      ", "  -.      ", "-0E5      "}) {
    SCOPED_TRACE(std::string(field));
    const ParsedAmount parsed = ParseAmount(field);
    EXPECT_EQ(parsed.fault, AmountFault::None);
    EXPECT_EQ(parsed.value, 0.0f);
    // Negative zero compares equal to zero, so the check above cannot see a leftover sign.
    EXPECT_FALSE(std::signbit(parsed.value));
  }
}

TEST(ParseAmount, FieldsThatAreNoNumberGiveTheirFault) {
  // A second point gets its fault by whether a digit was counted before it. Skipped leading zeros
  // do not count, so "00..5" and "1..5" differ. A sign after digits starts an exponent, which is
  // why "12-" fails for want of exponent digits.
  const struct {
    std::string_view field;
    AmountFault fault;
    std::string_view why;
  } rows[] = {
      {"..5       ", AmountFault::SecondPointBeforeDigit, "second point before any digit"},
      {"  ..      ", AmountFault::SecondPointBeforeDigit, "two lone points"},
      {"-..5      ", AmountFault::SecondPointBeforeDigit, "second point after a sign only"},
      {"00..5     ", AmountFault::SecondPointBeforeDigit, "skipped leading zeros are no digits"},
      {"1.2.3     ", AmountFault::CharactersAfterNumber, "second point after digits"},
      {"1..5      ", AmountFault::CharactersAfterNumber, "second point right after the first"},
      {"1.5E      ", AmountFault::CharactersAfterNumber, "exponent letter without digits"},
      {"1.5E+     ", AmountFault::CharactersAfterNumber, "exponent letter and sign without digits"},
      {"1.5+      ", AmountFault::CharactersAfterNumber, "exponent sign without digits"},
      {"1.5X      ", AmountFault::CharactersAfterNumber, "a letter after the number"},
      {"1.5E2X    ", AmountFault::CharactersAfterNumber, "a letter after the exponent"},
      {"1.5E2.    ", AmountFault::CharactersAfterNumber, "a point after the exponent"},
      {"12-       ", AmountFault::CharactersAfterNumber, "trailing minus"},
      {"9.E38     ", AmountFault::OutOfRange, "beyond the largest single value"},
      {"-9.E38    ", AmountFault::OutOfRange, "beyond the largest single value, negative"},
      {"3.40283E38", AmountFault::OutOfRange, "just beyond the range"},
      {"1.E99999  ", AmountFault::OutOfRange, "huge exponent"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.why) + ": \"" + std::string(row.field) + "\"");
    // Only the fault is compared; the value that comes with a fault is left open here.
    EXPECT_EQ(ParseAmount(row.field).fault, row.fault);
  }
}

}  // namespace
}  // namespace tarvelonix
