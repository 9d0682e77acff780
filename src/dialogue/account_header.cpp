// EnterAccountHeader: four questions, each after two blank lines.
#include "dialogue/account_header.h"

#include "checks/amount_entry.h"

namespace tarvelonix {

namespace {

// One question of the header: two blank lines, the question, the typed answer.
template <std::size_t N>
void Ask(Console& console, std::string_view question, TextField<N>& answer) {
  console.WriteBlankLines(2);
  console.WriteIndentedLine({question});
  console.ReadTextField(answer);
}

}  // namespace

void EnterAccountHeader(Console& console, Ledger& ledger) {
  AccountHeader& header = ledger.header;
  Ask(console, "Enter account name.", header.accountName);
  Ask(console, "Enter account I.D.", header.accountId);
  // The opening date is kept exactly as typed; no date rule applies to it.
  Ask(console, "Enter opening date.", header.openingDate);
  Ask(console, "Enter beginning balance.", ledger.inputField);
  header.beginningBalance = CheckAmountEntry(console, ledger.inputField);
  ledger.entries.balance[0] = header.beginningBalance;

  ledger.totals.totalDebits = 0;
  ledger.totals.totalCredits = 0;
  ledger.entries.nextEntry = 1;
}

}  // namespace tarvelonix
