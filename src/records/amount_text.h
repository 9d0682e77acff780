// The two conversions between an Amount and its 10-character text field.
#pragma once

#include <string_view>

#include "records/fatal_stop.h"
#include "records/text_field.h"

namespace tarvelonix {

// A money value, held in single precision like every balance and total.
using Amount = float;

inline constexpr int AmountFieldWidth = 10;
inline constexpr int AmountDecimals = 2;
inline constexpr int AmountSignificantDigits = 7;

using AmountText = TextField<AmountFieldWidth>;

// Right-aligned, two decimals, no digit before the point below one, at most
// seven significant digits, ten asterisks when the text would not fit.
AmountText FormatAmount(Amount value);

// True when FormatAmount writes the value as digits rather than asterisks.
bool FitsAmountField(Amount value);

// The value of a field, or the IoErrorNumber of why it is no number
// (SecondPointBeforeDigit, CharactersAfterNumber, AmountOutOfRange). The caller
// decides whether a failure is a refusal or a stop.
struct ParsedAmount {
  Amount value = 0;
  IoErrorNumber error = 0;
};

// Reads the first ten characters of the field; a field without a point has its
// last two digits as decimals.
ParsedAmount ParseAmount(std::string_view field);

}  // namespace tarvelonix
