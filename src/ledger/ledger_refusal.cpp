// The message lines of each refusal, and how the console shows them.
#include "ledger/ledger_refusal.h"

namespace tarvelonix {

// Builds a refusal of one of two kinds and hands out its message line by line, which the console
// then shows. The reason is kept as a view, so its text must outlive the refusal.
LedgerRefusal LedgerRefusal::FileInError(std::string_view reason) {
  LedgerRefusal refusal;
  refusal.reason_ = reason;
  return refusal;
}

LedgerRefusal LedgerRefusal::CodeNotDOrC(const EntryDate& date) {
  LedgerRefusal refusal;
  refusal.codeRefused_ = true;
  refusal.date_ = date;
  return refusal;
}

// The last return of each kind answers every higher index too, so callers must stop at LineCount.
RefusalLine LedgerRefusal::Line(std::size_t index) const {
  if (codeRefused_) {
    if (index == 0) return {2, "Transaction no.does not begin with D or C.", {}};
    return {1, "Correct trans no. on date: ", date_.View()};
  }
  if (index == 0) return {2, "Error found in file.", {}};
  if (index == 1) return {0, reason_, {}};
  return {0, "Check file and correct.", {}};
}

void ShowLedgerRefusal(Console& console, const LedgerRefusal& refusal) {
  for (std::size_t i = 0; i < refusal.LineCount(); ++i) {
    const RefusalLine line = refusal.Line(i);
    // The first line asks for two blank lines, a date line for one, the others for none.
    if (line.blankLinesBefore > 0) console.WriteBlankLines(line.blankLinesBefore);
    console.WriteIndentedLine({line.text, line.field});
  }
}

}  // namespace tarvelonix
