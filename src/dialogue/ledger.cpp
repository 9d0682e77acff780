// The credit and debit rules applied to the run's one ledger.
#include "dialogue/ledger.h"

namespace tarvelonix {

void MakeCredit(Ledger& ledger, std::int32_t k, Amount amount) {
  MakeCredit(ledger.entries, ledger.totals, k, amount);
}

void MakeDebit(Ledger& ledger, std::int32_t k, Amount amount) {
  MakeDebit(ledger.entries, ledger.totals, k, amount);
}

}  // namespace tarvelonix
