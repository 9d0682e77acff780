// ConvertAmountField: one amount column of a ledger file being reloaded.
#pragma once

#include <cstddef>
#include <optional>

#include "text/amount_text.h"

namespace tarvelonix {

// The index (from 0) of the column's first character that is no blank, digit
// or point, or the column's length when every character is one of them.
std::size_t RefusedCharacterIndex(const AmountText& field);

// The value of the 10 characters of an amount column, or nothing when the
// column is refused: a character other than a blank, a digit or a point, a
// column that is no single number (two points), or a value the ledger column
// could not show again.
std::optional<Amount> ConvertAmountField(const AmountText& field);

}  // namespace tarvelonix
