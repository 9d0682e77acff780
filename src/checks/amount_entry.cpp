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

}  // namespace

Amount CheckAmountEntry(Console& console, InputField& inputField) {
  for (;;) {
    while (inputField[0] == ' ') RequestAmountReentry(console, inputField);
    // Two points, or a value the ledger would show as asterisks, is no amount
    // the ledger can keep: asked for again like a blank answer.
    const ConvertedAnswer typed = ConvertTypedAmount(inputField);
    if (typed.refusal == AmountRefusal::None) {
      inputField.SetBlank();
      return typed.value;
    }
    RequestAmountReentry(console, inputField);
  }
}

}  // namespace tarvelonix
