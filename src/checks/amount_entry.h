// CheckAmountEntry: an amount the user has just typed, turned into an Amount.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "system/console.h"
#include "text/amount_text.h"
#include "text/answer_fields.h"

namespace tarvelonix {

// How many characters of a cleaned typed amount are converted; the rest is
// never read.
inline constexpr std::size_t ConvertedAmountWidth = 9;

// Why a typed amount is asked for again, or None.
enum class AmountRefusal { None, BeginsWithBlank, NoSingleNumber, BeyondColumn };

// What one typed amount gives, by the rules CheckAmountEntry applies, without
// a word on the console: the value, or why the answer would be asked again.
// Digits and points are kept, a blank met before any point is where the whole
// amount ends, anything else counts as a blank, and the first
// ConvertedAmountWidth characters so cleaned are converted. Refused: a field
// that begins with a blank, holds two points among them, or whose value the
// ledger column cannot show.
struct ConvertedAnswer {
  Amount value = 0;
  AmountRefusal refusal = AmountRefusal::None;
};
// In line here: the check and a replay's answers convert every amount of
// every entry through it, and a call apiece would cost each of them alike.
inline ConvertedAnswer ConvertTypedAmount(const InputField& inputField) {
  if (inputField[0] == ' ') return {0, AmountRefusal::BeginsWithBlank};
  // The field is cleaned and its digits gathered in the same pass: every
  // amount of every entry comes through here.
  std::uint64_t digits = 0;  // at most nine: exact in 64 bits and in a double
  int decimals = 0;
  bool pointSeen = false;       // anywhere in the field: a later blank is then a blank
  bool pointConverted = false;  // among the characters converted
  bool secondPoint = false;
  for (std::size_t i = 0; i < inputField.Length; ++i) {
    const char c = inputField[i];
    const bool converted = i < ConvertedAmountWidth;
    if (IsDigit(c)) {
      if (converted) {
        digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
        decimals += pointConverted ? 1 : 0;
      }
    } else if (c == '.' || (c == ' ' && !pointSeen)) {
      if (converted) {
        secondPoint = secondPoint || pointConverted;
        pointConverted = true;
      }
      // A real blank before any point is where the whole amount ends, so
      // "1234" reads as 1234.00.
      if (c == ' ') break;
      pointSeen = true;
    }
  }
  // Two points are no single number.
  if (secondPoint) return {0, AmountRefusal::NoSingleNumber};
  Amount value = 0;
  if (digits != 0 &&
      !DigitsOverPowerOfTen(digits, pointConverted ? decimals : AmountDecimals, false, value)) {
    // Next to a half-way point between two floats: the cleaned text is read
    // the long way.
    InputField cleanedText;
    cleanedText.SetBlank();
    pointSeen = false;
    for (std::size_t i = 0; i < ConvertedAmountWidth; ++i) {
      const char c = inputField[i];
      if (IsDigit(c) || c == '.') {
        cleanedText[i] = c;
        pointSeen = pointSeen || c == '.';
      } else if (c == ' ' && !pointSeen) {
        cleanedText[i] = '.';
        break;
      }
    }
    value = ParseAmount(cleanedText.View()).value;
  }
  // A value the ledger would show as asterisks is no amount it can keep.
  if (!FitsAmountField(value)) return {0, AmountRefusal::BeyondColumn};
  return {value, AmountRefusal::None};
}

// The same conversion of an answer made of digits and points alone, one to
// ConvertedAmountWidth of them: a replay's answers are written so, and every
// character is then read as it stands, so no blank or other character needs
// telling apart and the pass ends at the answer's end rather than the field's.
// False where the answer is other, holds two points, or its value is one the
// full conversion decides (the long way, beyond the column, or nine digits
// without a point that begin with a zero, which no writer of answers gives:
// below a million they write the point).
inline bool ConvertPlainAmount(const char* typed, std::size_t length, Amount& value) {
  if (length == 0 || length > ConvertedAmountWidth) return false;
  std::uint64_t digits = 0;
  int decimals = 0;
  bool pointSeen = false;
  for (std::size_t i = 0; i < length; ++i) {
    const char c = typed[i];
    if (IsDigit(c)) {
      digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
      decimals += pointSeen ? 1 : 0;
    } else if (c == '.' && !pointSeen) {
      pointSeen = true;
    } else {
      return false;
    }
  }
  // Without a point the blank after the answer is where the whole amount
  // ends, unless the answer fills every converted character: then no blank
  // is converted and the last two digits are the cents.
  const bool cents = !pointSeen && length == ConvertedAmountWidth;
  if (cents && typed[0] == '0') return false;
  const int scale = cents ? AmountDecimals : decimals;
  value = 0;
  if (digits != 0 && !DigitsOverPowerOfTen(digits, scale, false, value)) return false;
  return FitsAmountField(value);
}

// Converts the typed amount in inputField (the beginning balance, a credit or a
// debit). Signs, commas, currency signs and letters are dropped without a word,
// so the result is never negative. A field that begins with a blank, that holds
// no single number (two points) or whose value the ledger column cannot show is
// refused on the console and read again here, as often as needed; the caller's
// question is not repeated. Returns with inputField set to blanks.
Amount CheckAmountEntry(Console& console, InputField& inputField);

}  // namespace tarvelonix
