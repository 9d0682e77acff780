// EnterAccountHeader: four questions, each after two blank lines.
#include "dialogue/account_header.h"

#include "checks/amount_entry.h"

namespace tarvelonix {

void EnterAccountHeader(Console& console, Ledger& ledger) {
  AccountHeader& header = ledger.header;
  console.WriteBlankLines(2);
  console.WriteIndentedLine({"Enter account name."});
  console.ReadTextField(header.accountName);

  console.WriteBlankLines(2);
  console.WriteIndentedLine({"Enter account I.D."});
  console.ReadTextField(header.accountId);

  // The opening date is kept exactly as typed; no date rule applies to it.
  console.WriteBlankLines(2);
  console.WriteIndentedLine({"Enter opening date."});
  console.ReadTextField(header.openingDate);

  console.WriteBlankLines(2);
  console.WriteIndentedLine({"Enter beginning balance."});
  console.ReadTextField(ledger.inputField);
  header.beginningBalance = CheckAmountEntry(console, ledger.inputField);
  ledger.entries.balance[0] = header.beginningBalance;

  ledger.totals.totalDebits = 0;
  ledger.totals.totalCredits = 0;
  ledger.entries.nextEntry = 1;
}

}  // namespace tarvelonix
