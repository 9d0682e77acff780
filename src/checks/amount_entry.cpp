// The cleaning of a typed amount and the re-entry loop around it.
#include "checks/amount_entry.h"

#include <cstddef>

namespace tarvelonix {

namespace {

// The record the cleaned field is copied into for its conversion, one
// character wider than the field.
using ScratchRecord = TextField<InputFieldWidth + 1>;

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
  InputField cleanedText;
  cleanedText.SetBlank();
  bool pointSeen = false;

  // Digits and points stay, everything else becomes a blank; a real blank met
  // before any point is where the whole amount ends, so "1234" reads as 1234.00.
  for (std::size_t i = 0; i < inputField.Length; ++i) {
    const char c = inputField[i];
    if (IsDigit(c)) {
      cleanedText[i] = c;
    } else if (c == '.') {
      cleanedText[i] = '.';
      pointSeen = true;
    } else if (c == ' ' && !pointSeen) {
      cleanedText[i] = '.';
      break;
    }
  }

  // Only nine characters are converted: a point put at the tenth position
  // (nine digits typed) falls outside, and the last two digits become the cents.
  ScratchRecord scratchRecord(cleanedText.View().substr(0, ConvertedAmountWidth));
  const ParsedAmount parsed = ParseAmount(scratchRecord.View().substr(0, 10));

  // Two points, or a value the ledger would show as asterisks, is no amount
  // the ledger can keep: asked for again like a blank answer.
  if (parsed.fault != AmountFault::None) return {0, AmountRefusal::NoSingleNumber};
  if (!FitsAmountField(parsed.value)) return {0, AmountRefusal::BeyondColumn};
  return {parsed.value, AmountRefusal::None};
}

}  // namespace

ConvertedAnswer ConvertTypedAmount(const InputField& inputField) { return Convert(inputField); }

Amount CheckAmountEntry(Console& console, InputField& inputField) {
  for (;;) {
    const ConvertedAnswer typed = Convert(inputField);
    if (typed.refusal == AmountRefusal::None) {
      inputField.SetBlank();
      return typed.value;
    }
    RequestAmountReentry(console, inputField);
  }
}

}  // namespace tarvelonix
