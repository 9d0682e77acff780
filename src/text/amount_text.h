// The two conversions between an Amount and its 10-character text field.
#pragma once

#include <cstdint>
#include <string_view>

#include "text/text_field.h"

namespace tarvelonix {

// A money value, held in single precision like every balance and total.
using Amount = float;

inline constexpr int AmountFieldWidth = 10;
inline constexpr int AmountDecimals = 2;

using AmountText = TextField<AmountFieldWidth>;

// Right-aligned, two decimals, no digit before the point below one, at most
// seven significant digits, ten asterisks when the text would not fit.
AmountText FormatAmount(Amount value);

// True when FormatAmount writes the value as digits rather than asterisks.
bool FitsAmountField(Amount value);

// Why a field is no number. A fault is never a stop by itself: the caller
// decides whether it refuses the field or asks again.
enum class AmountFault : std::int8_t {
  None,
  SecondPointBeforeDigit,  // "..5": a second point before any digit
  CharactersAfterNumber,   // "1.2.3", "1.5X", "1.5E": the number ends before the field
  OutOfRange,              // beyond the largest single-precision value
};

// The value of a field, or the fault of why it is no number (value 0 then).
struct ParsedAmount {
  Amount value = 0;
  AmountFault fault = AmountFault::None;
};

// The value of `digits` (at most ten of them) over ten to the `decimals`,
// negated when `negative`: the correctly rounded extended-precision value of
// that decimal, taken to double and then to single precision. False, and
// `result` untouched, for the few values next to a half-way point between two
// floats: the caller converts the text with ParseAmount instead.
bool DigitsOverPowerOfTen(std::uint64_t digits, int decimals, bool negative, Amount& result);

// Reads the first ten characters of the field; a field without a point has its
// last two digits as decimals.
ParsedAmount ParseAmount(std::string_view field);

}  // namespace tarvelonix
