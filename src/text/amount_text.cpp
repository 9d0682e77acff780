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

namespace {

// The fields the amount checks hand on hold only digits, blanks and at most
// one point (at most ten digits: exact in 64 bits and in a double). They are
// read in one pass into value; false, for the whole scan, when the field
// holds anything else or its value lies next to a half-way point between floats.
bool ParsePlainField(std::string_view field, Amount& value) {
  std::uint64_t digits = 0;
  int decimals = 0;
  bool point = false;
  for (const char c : field) {
    if (IsDigit(c)) {
      digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
      decimals += point ? 1 : 0;
    } else if (c == '.' && !point) {
      point = true;
    } else if (c != ' ' && c != '\t') {
      return false;
    }
  }
  // No digit, or only zeros: +0.
  if (digits == 0) {
    value = 0;
    return true;
  }
  return DigitsOverPowerOfTen(digits, point ? decimals : AmountDecimals, false, value);
}

// What the whole scan reads: the field without blanks and leading zeros, up
// to a line end or a comma, and where the reading stands in it.
struct AmountCharacters {
  char chars[AmountFieldWidth];
  std::size_t count = 0;
  std::size_t at = 0;

  bool More() const { return at < count; }
  char Next() const { return chars[at]; }
};

AmountCharacters CollectCharacters(std::string_view field) {
  AmountCharacters collected;
  for (const char c : field) {
    if (c == ' ' || c == '\t') continue;
    if (c == '0' && collected.count == 0) continue;
    if (c == '\r' || c == '\n' || c == ',') break;
    collected.chars[collected.count++] = c;
  }
  return collected;
}

// The sign and the digits with their point, as read.
struct AmountDigits {
  bool negative = false;
  char number[AmountFieldWidth + 2];  // the digits and the point, as the decimal text begins
  std::size_t numberLength = 0;
  int digitCount = 0;
  int decimalCount = 0;
  std::uint64_t digitValue = 0;  // at most ten digits: exact in 64 bits and in a double
  bool pointSeen = false;
  bool anyNonZero = false;
};

// The sign, then digits and at most one point: a second point ends the
// number, unless no digit came before it.
AmountFault ReadSignedDigits(AmountCharacters& in, AmountDigits& digits) {
  if (in.More() && (in.Next() == '+' || in.Next() == '-')) {
    digits.negative = in.Next() == '-';
    ++in.at;
  }
  while (in.More()) {
    const char c = in.Next();
    if (IsDigit(c)) {
      digits.number[digits.numberLength++] = c;
      ++digits.digitCount;
      if (digits.pointSeen) ++digits.decimalCount;
      digits.digitValue = digits.digitValue * 10 + static_cast<std::uint64_t>(c - '0');
      digits.anyNonZero = digits.anyNonZero || c != '0';
    } else if (c == '.' && !digits.pointSeen) {
      digits.number[digits.numberLength++] = c;
      digits.pointSeen = true;
    } else if (c == '.') {
      if (digits.digitCount == 0) return AmountFault::SecondPointBeforeDigit;
      break;  // ends the number; what follows is left over
    } else {
      break;
    }
    ++in.at;
  }
  return AmountFault::None;
}

// A written exponent: E, e, D or d with an optional sign, or a sign alone,
// then its digits. Nothing when none begins here.
AmountFault ReadExponent(AmountCharacters& in, long& exponent, bool& given) {
  if (!in.More()) return AmountFault::None;
  const char c = in.Next();
  const bool letter = c == 'E' || c == 'e' || c == 'D' || c == 'd';
  if (!letter && c != '+' && c != '-') return AmountFault::None;
  given = true;
  ++in.at;
  bool negative = c == '-';
  if (letter && in.More() && (in.Next() == '+' || in.Next() == '-')) {
    negative = in.Next() == '-';
    ++in.at;
  }
  int exponentDigits = 0;
  while (in.More() && IsDigit(in.Next())) {
    if (exponent < 100000) exponent = exponent * 10 + (in.Next() - '0');
    ++exponentDigits;
    ++in.at;
  }
  if (exponentDigits == 0) return AmountFault::CharactersAfterNumber;
  if (negative) exponent = -exponent;
  return AmountFault::None;
}

// Written exponents, and the values next to a half-way point between floats:
// the decimal text, the digits then "e" and the exponent, converted in
// extended precision.
ParsedAmount ConvertInExtendedPrecision(const AmountDigits& digits, long exponent) {
  char decimal[48];
  char* end = std::copy_n(digits.number, digits.numberLength, decimal);
  *end++ = 'e';
  end = std::to_chars(end, decimal + sizeof decimal - 1, exponent).ptr;
  *end = '\0';
  const long double wide = std::strtold(decimal, nullptr);
  const auto narrow = static_cast<double>(wide);
  if (!(std::fabs(narrow) <= 3.4028235e38)) return {0, AmountFault::OutOfRange};
  auto result = static_cast<Amount>(narrow);
  if (digits.negative) result = -result;
  return {result, AmountFault::None};
}

}  // namespace

ParsedAmount ParseAmount(std::string_view field) {
  field = field.substr(0, AmountFieldWidth);
  if (Amount plain = 0; ParsePlainField(field, plain)) return {plain, AmountFault::None};

  AmountCharacters in = CollectCharacters(field);
  AmountDigits digits;
  if (const AmountFault fault = ReadSignedDigits(in, digits); fault != AmountFault::None) {
    return {0, fault};
  }
  long exponent = 0;
  bool exponentGiven = false;
  if (const AmountFault fault = ReadExponent(in, exponent, exponentGiven);
      fault != AmountFault::None) {
    return {0, fault};
  }
  if (in.More()) return {0, AmountFault::CharactersAfterNumber};
  if (digits.digitCount == 0 || !digits.anyNonZero) return {0, AmountFault::None};

  // A field without a point has two implied decimals.
  if (!digits.pointSeen) exponent -= AmountDecimals;

  if (!exponentGiven) {
    Amount result = 0;
    if (DigitsOverPowerOfTen(digits.digitValue,
                             digits.pointSeen ? digits.decimalCount : AmountDecimals,
                             digits.negative, result)) {
      return {result, AmountFault::None};
    }
  }
  return ConvertInExtendedPrecision(digits, exponent);
}

}  // namespace tarvelonix
