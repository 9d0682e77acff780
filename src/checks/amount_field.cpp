// The character test and conversion of an amount column read back from a ledger.
#include "checks/amount_field.h"

#include <cstddef>

namespace tarvelonix {

namespace {

// The record the cleaned column is copied into for its conversion, one
// character wider than the column, as a typed amount is.
using ScratchRecord = TextField<AmountFieldWidth + 1>;

}  // namespace

std::size_t RefusedCharacterIndex(const AmountText& field) {
  for (std::size_t i = 0; i < field.Length; ++i) {
    const char c = field[i];
    if (c != ' ' && !IsDigit(c) && c != '.') return i;
  }
  return field.Length;
}

std::optional<Amount> ConvertAmountField(const AmountText& field) {
  if (RefusedCharacterIndex(field) < field.Length) return std::nullopt;
  // Only blanks, digits and points passed: the column is its own cleaned text.
  ScratchRecord scratchRecord(field.View());
  const ParsedAmount parsed = ParseAmount(scratchRecord.View().substr(0, 10));
  // A column with two points is as wrong as one with a letter. A value too large
  // for the column would be written back as asterisks and the ledger could never
  // be reloaded again, so it is refused before anything is built on it.
  if (parsed.fault != AmountFault::None || !FitsAmountField(parsed.value)) return std::nullopt;
  return parsed.value;
}

}  // namespace tarvelonix
