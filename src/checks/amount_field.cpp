// The character test and conversion of an amount column read back from a ledger.
#include "checks/amount_field.h"

#include <cstddef>

#include "checks/ledger_refusal.h"

namespace tarvelonix {

std::size_t RefusedCharacterIndex(const TextField<10>& field) {
  for (std::size_t i = 0; i < field.Length; ++i) {
    const char c = field[i];
    if (c != ' ' && !IsDigit(c) && c != '.') return i;
  }
  return field.Length;
}

std::optional<Amount> ConvertAmountField(const TextField<10>& field) {
  if (RefusedCharacterIndex(field) < field.Length) return std::nullopt;
  // Only blanks, digits and points passed: the field is its own cleaned text.
  TextField<11> scratchRecord(field.View());
  const ParsedAmount parsed = ParseAmount(scratchRecord.View().substr(0, 10));
  // A column with two points is as wrong as one with a letter. A value too large
  // for the column would be written back as asterisks and the ledger could never
  // be reloaded again, so it is refused before anything is built on it.
  if (parsed.error != 0 || !FitsAmountField(parsed.value)) return std::nullopt;
  return parsed.value;
}

std::int32_t CheckAmountField(Amount& result, TextField<10>& field, Console& console) {
  const std::optional<Amount> value = ConvertAmountField(field);
  if (!value) {
    ShowLedgerRefusal(console, LedgerRefusal::FileInError(NonNumericalCharacter));
    return 1;
  }
  result = *value;
  field.SetBlank();
  return 0;
}

}  // namespace tarvelonix
