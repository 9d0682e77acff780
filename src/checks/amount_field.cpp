// The character test and conversion of an amount column read back from a ledger.
#include "checks/amount_field.h"

#include <cstddef>

namespace tarvelonix {

namespace {

std::int32_t RefuseAmountField(Console& console) {
  console.WriteBlankLines(2);
  console.WriteIndentedLine({"Error found in file."});
  console.WriteIndentedLine({"Non-numerical character."});
  console.WriteIndentedLine({"Check file and correct."});
  return 1;
}

}  // namespace

std::int32_t CheckAmountField(Amount& result, TextField<10>& field, Console& console) {
  TextField<10> cleanedText;
  cleanedText.SetBlank();
  for (std::size_t i = 0; i < field.Length; ++i) {
    const char c = field[i];
    if (c == ' ') continue;
    if (!IsDigit(c) && c != '.') return RefuseAmountField(console);
    cleanedText[i] = c;
  }

  TextField<11> scratchRecord(cleanedText.View());
  const ParsedAmount parsed = ParseAmount(scratchRecord.View().substr(0, 10));
  // A column with two points is as wrong as one with a letter. A value too large
  // for the column would be written back as asterisks and the ledger could never
  // be reloaded again, so it is refused before anything is built on it.
  if (parsed.error != 0 || !FitsAmountField(parsed.value)) return RefuseAmountField(console);

  result = parsed.value;
  field.SetBlank();
  return 0;
}

}  // namespace tarvelonix
