// The credit and debit rules.
#include "ledger/entry_table.h"

namespace tarvelonix {

// Both rules derive the balance of entry k from that of entry k - 1, so k starts at 1, balance[0]
// must be set first and entries are made in rising order. Making an entry twice would add its
// amount to the totals twice.
void MakeCredit(EntryTable& entries, RunningTotals& totals, std::int32_t k, Amount amount) {
  const auto at = static_cast<std::size_t>(k);
  entries.credit[at] = amount;
  entries.debit[at] = 0;
  entries.balance[at] = entries.balance[at - 1] + amount;
  totals.totalCredits = amount + totals.totalCredits;
}

void MakeDebit(EntryTable& entries, RunningTotals& totals, std::int32_t k, Amount amount) {
  const auto at = static_cast<std::size_t>(k);
  entries.debit[at] = amount;
  entries.credit[at] = 0;
  entries.balance[at] = entries.balance[at - 1] - amount;
  totals.totalDebits = amount + totals.totalDebits;
}

}  // namespace tarvelonix
