// FormatAmount and ParseAmount: decimal rounding done on exact values, so the
// ledger shows what a person computing by hand would write.
#include "text/amount_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace tarvelonix {

namespace {

constexpr std::string_view Asterisks = "**********";

// "00" to "99": two digits of a number written at a time.
constexpr char DigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Powers of ten that double precision holds exactly.
constexpr std::array<double, 23> ExactPowersOfTen = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                     1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                     1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The bits of a double below single precision's 24, and the pattern they have
// on a value half-way between two neighbouring floats.
constexpr std::uint64_t BelowSingleMask = (std::uint64_t{1} << 29) - 1;
constexpr std::uint64_t HalfwayBetweenFloats = std::uint64_t{1} << 28;

}  // namespace

// The digits over a power of ten is one exact division, which gives the
// double nearest the decimal; it ends as the float of the extended-precision
// value unless it lies within one step of a half-way point between two
// floats, where the roundings through extended precision may part.
bool DigitsOverPowerOfTen(std::uint64_t digits, int decimals, bool negative, Amount& result) {
  const double quotient =
      static_cast<double>(digits) / ExactPowersOfTen[static_cast<std::size_t>(decimals)];
  const std::uint64_t below = std::bit_cast<std::uint64_t>(quotient) & BelowSingleMask;
  if (below + 1 >= HalfwayBetweenFloats && below <= HalfwayBetweenFloats + 1) return false;
  result = static_cast<Amount>(quotient);
  if (negative) result = -result;
  return true;
}

AmountText FormatAmount(Amount value) {
  AmountText field;
  // Zero (of either sign) is the most common amount of all: the debit or the
  // credit column an entry leaves empty.
  if (value == 0) {
    std::copy_n("       .00", AmountFieldWidth, field.chars.begin());
    return field;
  }
  const double magnitude = std::fabs(static_cast<double>(value));
  // From ten million on even the shortest text (eight digits, the point and
  // two decimals) is too long, and so is every value that is no number.
  if (!(magnitude < 1.0e7)) {
    field.Assign(Asterisks);
    return field;
  }
  // The kept place: the second decimal, or the seventh significant digit where
  // that comes first (one decimal from 100000 on, none from 1000000 on).
  std::uint32_t perUnit = 100;
  std::uint32_t zerosAfter = 1;  // the kept units times this are cents
  if (magnitude >= 1.0e6) {
    perUnit = 1;
    zerosAfter = 100;
  } else if (magnitude >= 1.0e5) {
    perUnit = 10;
    zerosAfter = 10;
  }
  // A float has 24 significant bits and 100 needs 7, so the product is exact in
  // double precision, and so is its fraction: rounding half away from zero
  // here is the rounding of the exact value at the kept place. The value's
  // 16-digit decimal expansion, which the rounding is defined on, never moves a
  // float across a half of that place (shown for every float by the amount
  // check in bench/).
  const double scaled = magnitude * perUnit;
  auto units = static_cast<std::uint32_t>(scaled);
  if (scaled - units >= 0.5) ++units;
  const std::uint32_t cents = units * zerosAfter;
  const bool negative = std::signbit(value) && cents != 0;  // rounded to nothing: no sign
  // The longest text is seven digits, the point and two decimals: with a sign
  // in front of seven digits it no longer fits.
  if (negative && cents >= 100000000) {
    field.Assign(Asterisks);
    return field;
  }
  // Written from the right, in place.
  field.SetBlank();
  char* at = field.chars.data() + AmountFieldWidth;
  const auto putPair = [&at](std::uint32_t pair) {
    at -= 2;
    std::copy_n(DigitPairs + 2 * pair, 2, at);
  };
  putPair(cents % 100);
  *--at = '.';
  // No digit before the point below one: one half is .50, zero is .00.
  std::uint32_t whole = cents / 100;
  for (; whole >= 10; whole /= 100) putPair(whole % 100);
  if (whole != 0) *--at = static_cast<char>('0' + whole);
  if (negative) *--at = '-';
  return field;
}

bool FitsAmountField(Amount value) {
  // Below 99999 even a rounding carry leaves at most six digits before the point,
  // and those with a sign, the point and two decimals fill at most the ten
  // characters: every typed and reloaded amount is checked, most of them small.
  if (std::fabs(value) < 99999.0f) return true;
  return FormatAmount(value)[0] != '*';
}

ParsedAmount ParseAmount(std::string_view field) {
  field = field.substr(0, AmountFieldWidth);
  // The fields the amount checks hand on hold only digits, blanks and at most
  // one point (at most ten digits: exact in 64 bits and in a double). They are
  // read in one pass; anything else takes the whole scan below.
  std::uint64_t plainDigits = 0;
  int plainDecimals = 0;
  bool plainPoint = false;
  bool plain = true;
  for (const char c : field) {
    if (IsDigit(c)) {
      plainDigits = plainDigits * 10 + static_cast<std::uint64_t>(c - '0');
      plainDecimals += plainPoint ? 1 : 0;
    } else if (c == '.' && !plainPoint) {
      plainPoint = true;
    } else if (c != ' ' && c != '\t') {
      plain = false;
      break;
    }
  }
  if (plain) {
    // No digit, or only zeros: +0.
    if (plainDigits == 0) return {0, AmountFault::None};
    Amount result = 0;
    if (DigitsOverPowerOfTen(plainDigits, plainPoint ? plainDecimals : AmountDecimals, false,
                             result)) {
      return {result, AmountFault::None};
    }
  }

  char collected[AmountFieldWidth];
  std::size_t count = 0;
  for (const char c : field) {
    if (c == ' ' || c == '\t') continue;
    if (c == '0' && count == 0) continue;
    if (c == '\r' || c == '\n' || c == ',') break;
    collected[count++] = c;
  }

  std::size_t at = 0;
  bool negative = false;
  if (at < count && (collected[at] == '+' || collected[at] == '-')) {
    negative = collected[at] == '-';
    ++at;
  }
  char number[AmountFieldWidth + 2];
  std::size_t numberLength = 0;
  int digitCount = 0;
  int decimalCount = 0;
  std::uint64_t digitValue = 0;  // at most ten digits: exact in 64 bits and in a double
  bool pointSeen = false;
  bool anyNonZero = false;
  while (at < count) {
    const char c = collected[at];
    if (IsDigit(c)) {
      number[numberLength++] = c;
      ++digitCount;
      if (pointSeen) ++decimalCount;
      digitValue = digitValue * 10 + static_cast<std::uint64_t>(c - '0');
      anyNonZero = anyNonZero || c != '0';
    } else if (c == '.' && !pointSeen) {
      number[numberLength++] = c;
      pointSeen = true;
    } else if (c == '.') {
      if (digitCount == 0) return {0, AmountFault::SecondPointBeforeDigit};
      break;  // ends the number; what follows is left over
    } else {
      break;
    }
    ++at;
  }

  long exponent = 0;
  bool exponentGiven = false;
  if (at < count) {
    const char c = collected[at];
    const bool letter = c == 'E' || c == 'e' || c == 'D' || c == 'd';
    if (letter || c == '+' || c == '-') {
      exponentGiven = true;
      ++at;
      bool exponentNegative = c == '-';
      if (letter && at < count && (collected[at] == '+' || collected[at] == '-')) {
        exponentNegative = collected[at] == '-';
        ++at;
      }
      int exponentDigits = 0;
      while (at < count && IsDigit(collected[at])) {
        if (exponent < 100000) exponent = exponent * 10 + (collected[at] - '0');
        ++exponentDigits;
        ++at;
      }
      if (exponentDigits == 0) return {0, AmountFault::CharactersAfterNumber};
      if (exponentNegative) exponent = -exponent;
    }
  }
  if (at < count) return {0, AmountFault::CharactersAfterNumber};
  if (digitCount == 0 || !anyNonZero) return {0, AmountFault::None};

  // A field without a point has two implied decimals.
  if (!pointSeen) exponent -= AmountDecimals;

  if (!exponentGiven) {
    Amount result = 0;
    if (DigitsOverPowerOfTen(digitValue, pointSeen ? decimalCount : AmountDecimals, negative,
                             result)) {
      return {result, AmountFault::None};
    }
  }

  // Written exponents, and the values next to a half-way point between floats:
  // the decimal text, the digits then "e" and the exponent, converted in
  // extended precision.
  char decimal[48];
  char* end = std::copy_n(number, numberLength, decimal);
  *end++ = 'e';
  end = std::to_chars(end, decimal + sizeof decimal - 1, exponent).ptr;
  *end = '\0';
  const long double wide = std::strtold(decimal, nullptr);
  const auto narrow = static_cast<double>(wide);
  if (!(std::fabs(narrow) <= 3.4028235e38)) return {0, AmountFault::OutOfRange};
  auto result = static_cast<Amount>(narrow);
  if (negative) result = -result;
  return {result, AmountFault::None};
}

}  // namespace tarvelonix
