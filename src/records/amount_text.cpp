// FormatAmount and ParseAmount: decimal rounding done on digits, not on binary values,
// so the ledger shows what a person computing by hand would write.
#include "records/amount_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace tarvelonix {

namespace {

// Decimal digits of a value read as 0.d1 d2 ... dk x 10^exponent.
struct DecimalDigits {
  char digits[20] = {};
  int count = 0;
  int exponent = 0;
};

// The value widened to 64 bits, taken to 16 significant digits, trailing zeros removed.
DecimalDigits ExpandValue(double magnitude) {
  DecimalDigits expansion;
  if (magnitude == 0) {
    expansion.digits[0] = '0';
    expansion.count = 1;
    return expansion;
  }
  // The same text as printf's "%.15e": both are exact and round half to even.
  // to_chars needs none of printf's multi-precision arithmetic, which was the
  // greater part of the cost of writing a ledger.
  char text[40];
  const std::to_chars_result written =
      std::to_chars(text, text + sizeof text - 1, magnitude, std::chars_format::scientific, 15);
  *written.ptr = '\0';  // d.ddddddddddddddde+XX
  expansion.digits[0] = text[0];
  for (int i = 0; i < 15; ++i) expansion.digits[1 + i] = text[2 + i];
  expansion.count = 16;
  // The exponent: its sign at text[18], then two or three digits.
  int exponent = 0;
  std::from_chars(text + 19, written.ptr, exponent);
  expansion.exponent = (text[18] == '-' ? -exponent : exponent) + 1;
  while (expansion.count > 1 && expansion.digits[expansion.count - 1] == '0') --expansion.count;
  return expansion;
}

}  // namespace

AmountText FormatAmount(Amount value) {
  AmountText field;
  if (!std::isfinite(value)) {
    field.Assign("**********");
    return field;
  }
  const double wide = value;
  bool negative = std::signbit(wide) && wide != 0;
  DecimalDigits kept = ExpandValue(std::fabs(wide));

  if (kept.exponent < -2) {
    // Below a thousandth: written as zero, with no sign.
    kept.count = 0;
    kept.exponent = -2;
    negative = false;
  } else {
    const int wanted = std::min(kept.exponent + AmountDecimals, AmountSignificantDigits);
    if (kept.count > wanted) {
      if (kept.digits[wanted] >= '5') {
        int position = wanted - 1;
        while (position >= 0 && kept.digits[position] == '9') kept.digits[position--] = '0';
        if (position >= 0) {
          ++kept.digits[position];
          kept.count = wanted;
        } else {
          // Carried out of the first digit: a one followed by zeros, one place higher.
          kept.digits[0] = '1';
          for (int i = 1; i <= wanted; ++i) kept.digits[i] = '0';
          kept.count = wanted + 1;
          ++kept.exponent;
        }
      } else {
        kept.count = wanted;
        bool anyNonZero = false;
        for (int i = 0; i < kept.count; ++i) anyNonZero = anyNonZero || kept.digits[i] != '0';
        if (!anyNonZero) negative = false;
      }
    }
  }

  const auto digitAt = [&kept](int position) {  // 1-based; outside the kept digits a 0
    return position >= 1 && position <= kept.count ? kept.digits[position - 1] : '0';
  };
  char text[32];
  int length = 0;
  if (negative) text[length++] = '-';
  for (int position = 1; position <= kept.exponent; ++position) {
    if (length >= 12) break;  // already too long for the field
    text[length++] = digitAt(position);
  }
  text[length++] = '.';
  text[length++] = digitAt(kept.exponent + 1);
  text[length++] = digitAt(kept.exponent + 2);

  if (length > AmountFieldWidth) {
    field.Assign("**********");
    return field;
  }
  field.SetBlank();
  std::copy_n(text, length, field.chars.begin() + (AmountFieldWidth - length));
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
  bool pointSeen = false;
  bool anyNonZero = false;
  while (at < count) {
    const char c = collected[at];
    if (IsDigit(c)) {
      number[numberLength++] = c;
      ++digitCount;
      anyNonZero = anyNonZero || c != '0';
    } else if (c == '.' && !pointSeen) {
      number[numberLength++] = c;
      pointSeen = true;
    } else if (c == '.') {
      if (digitCount == 0) return {0, SecondPointBeforeDigit};
      break;  // ends the number; what follows is left over
    } else {
      break;
    }
    ++at;
  }

  long exponent = 0;
  if (at < count) {
    const char c = collected[at];
    const bool letter = c == 'E' || c == 'e' || c == 'D' || c == 'd';
    if (letter || c == '+' || c == '-') {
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
      if (exponentDigits == 0) return {0, CharactersAfterNumber};
      if (exponentNegative) exponent = -exponent;
    }
  }
  if (at < count) return {0, CharactersAfterNumber};
  if (digitCount == 0 || !anyNonZero) return {0, 0};

  // One correctly rounded conversion of the exact decimal value; a field without
  // a point has two implied decimals.
  if (!pointSeen) exponent -= AmountDecimals;
  // The digits, then "e" and the exponent: the text printf's "%.*se%ld" would make.
  char decimal[48];
  char* end = std::copy_n(number, numberLength, decimal);
  *end++ = 'e';
  end = std::to_chars(end, decimal + sizeof decimal - 1, exponent).ptr;
  *end = '\0';
  const long double wide = std::strtold(decimal, nullptr);
  const auto narrow = static_cast<double>(wide);
  if (!(std::fabs(narrow) <= 3.4028235e38)) return {0, AmountOutOfRange};
  auto result = static_cast<Amount>(narrow);
  if (negative) result = -result;
  return {result, 0};
}

}  // namespace tarvelonix
