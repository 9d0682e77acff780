// The credit and debit rules, the only places where balances and totals change.
#include "dialogue/ledger.h"

namespace tarvelonix {

void MakeCredit(Ledger& ledger, std::int32_t k, Amount amount) {
  EntryTable& entries = ledger.entries;
  const auto at = static_cast<std::size_t>(k);
  entries.credit[at] = amount;
  entries.debit[at] = 0;
  entries.balance[at] = entries.balance[at - 1] + amount;
  ledger.totals.totalCredits = amount + ledger.totals.totalCredits;
}

void MakeDebit(Ledger& ledger, std::int32_t k, Amount amount) {
  EntryTable& entries = ledger.entries;
  const auto at = static_cast<std::size_t>(k);
  entries.debit[at] = amount;
  entries.credit[at] = 0;
  entries.balance[at] = entries.balance[at - 1] - amount;
  ledger.totals.totalDebits = amount + ledger.totals.totalDebits;
}

}  // namespace tarvelonix
