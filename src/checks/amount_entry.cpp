// The cleaning of a typed amount and the re-entry loop around it.
#include "checks/amount_entry.h"

#include <cstddef>

namespace tarvelonix {

namespace {

// Tells the user the last answer was no amount and reads the next line into the
// field. The question the caller showed stays on the screen above.
void RequestAmountReentry(Console& console, InputField& inputField) {
  console.WriteBlankLines(2);
  console.WriteIndentedLine({"Error in last input.Re-enter now."});
  inputField.SetBlank();
  console.ReadTextField(inputField);
}

// The conversion itself, in this file alone so that the check, which runs
// for every typed amount, has it in line.
inline ConvertedAnswer Convert(const InputField& inputField) {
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

}  // namespace

ConvertedAnswer ConvertTypedAmount(const InputField& inputField) { return Convert(inputField); }

Amount CheckAmountEntry(Console& console, InputField& inputField) {
  for (;;) {
    while (inputField[0] == ' ') RequestAmountReentry(console, inputField);
    // Two points, or a value the ledger would show as asterisks, is no amount
    // the ledger can keep: asked for again like a blank answer.
    const ConvertedAnswer typed = Convert(inputField);
    if (typed.refusal == AmountRefusal::None) {
      inputField.SetBlank();
      return typed.value;
    }
    RequestAmountReentry(console, inputField);
  }
}

}  // namespace tarvelonix
