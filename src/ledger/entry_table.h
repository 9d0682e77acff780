// The entries of a ledger with their running balances and totals, and the two
// rules that make an entry: the only places where balances and totals change.
#pragma once

#include <array>
#include <cstdint>

#include "text/amount_text.h"
#include "text/ledger_format.h"

namespace tarvelonix {

// Tables run from index 1; balance alone has an element 0, the beginning balance.
struct EntryTable {
  std::array<EntryDate, MaxLedgerLines + 1> date;
  std::array<TransactionCode, MaxLedgerLines + 1> code;
  std::array<Amount, MaxLedgerLines + 1> credit{};
  std::array<Amount, MaxLedgerLines + 1> debit{};
  std::array<Amount, MaxLedgerLines + 1> balance{};
  std::int32_t nextEntry = 0;
};

struct RunningTotals {
  Amount totalCredits = 0;
  Amount totalDebits = 0;
};

// Entry k made a credit or a debit of the amount, typed or read back. Each
// result is rounded to single precision as it is stored; the balance follows
// from the previous one and the totals run side by side, each rounding on its own.
void MakeCredit(EntryTable& entries, RunningTotals& totals, std::int32_t k, Amount amount);
void MakeDebit(EntryTable& entries, RunningTotals& totals, std::int32_t k, Amount amount);

}  // namespace tarvelonix
