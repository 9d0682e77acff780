// ConvertAmountField: one amount column of a ledger file being reloaded.
#pragma once

#include <optional>

#include "text/amount_text.h"

namespace tarvelonix {

// The value of the 10 characters of an amount column, or nothing when the
// column is refused: a character other than a blank, a digit or a point, a
// column that is no single number (two points), or a value the ledger column
// could not show again.
std::optional<Amount> ConvertAmountField(const AmountText& field);

}  // namespace tarvelonix
