// The character test and conversion of an amount column read back from a ledger.
#include "checks/amount_field.h"

#include <cstddef>
#include <cstdint>

namespace tarvelonix {

std::size_t RefusedCharacterIndex(const AmountText& field) {
  for (std::size_t i = 0; i < field.Length; ++i) {
    const char c = field[i];
    if (c != ' ' && !IsDigit(c) && c != '.') return i;
  }
  return field.Length;
}

std::optional<Amount> ConvertAmountField(const AmountText& field) {
  // The characters are tested and the digits gathered in one pass: every
  // amount column of a reloaded ledger comes through here.
  std::uint64_t digits = 0;  // at most ten: exact in 64 bits and in a double
  int decimals = 0;
  int points = 0;
  for (std::size_t i = 0; i < field.Length; ++i) {
    const char c = field[i];
    if (IsDigit(c)) {
      digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
      decimals += points;
    } else if (c == '.') {
      ++points;
    } else if (c != ' ') {
      return std::nullopt;
    }
  }
  // A column with two points is as wrong as one with a letter.
  if (points > 1) return std::nullopt;
  Amount value = 0;
  if (digits != 0 &&
      !DigitsOverPowerOfTen(digits, points == 1 ? decimals : AmountDecimals, false, value)) {
    // Next to a half-way point between two floats: the column is read the
    // long way, as its own cleaned text.
    const ParsedAmount parsed = ParseAmount(field.View());
    if (parsed.fault != AmountFault::None) return std::nullopt;
    value = parsed.value;
  }
  // A value too large for the column would be written back as asterisks and
  // the ledger could never be reloaded again, so it is refused before
  // anything is built on it.
  if (!FitsAmountField(value)) return std::nullopt;
  return value;
}

}  // namespace tarvelonix
