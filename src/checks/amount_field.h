// CheckAmountField: one amount column of a ledger file being reloaded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "records/amount_text.h"
#include "records/console.h"
#include "records/text_field.h"

namespace tarvelonix {

// The index (from 0) of the field's first character that is no blank, digit or
// point, or the field's length when every character is one of them.
std::size_t RefusedCharacterIndex(const TextField<10>& field);

// The value of the 10 characters of an amount column, or nothing when the
// column is refused: a character other than a blank, a digit or a point, a
// column that is no single number (two points), or a value the ledger column
// could not show again.
std::optional<Amount> ConvertAmountField(const TextField<10>& field);

// Converts the column as ConvertAmountField does. Returns 0 with the value in
// result and the field set to blanks, or 1 after telling the user the file is in
// error. On 1 result and field are left as they were. Never reads from the console.
std::int32_t CheckAmountField(Amount& result, TextField<10>& field, Console& console);

}  // namespace tarvelonix
