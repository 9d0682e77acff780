// The in-memory ledger: one of it exists for the whole run, in fixed storage.
#pragma once

#include <cstdint>

#include "ledger/entry_table.h"
#include "ledger/ledger_reading.h"
#include "text/amount_text.h"
#include "text/answer_fields.h"
#include "text/ledger_format.h"
#include "text/text_field.h"

namespace tarvelonix {

// At most 487 entries are typed at the console, so a new ledger has at most 499 lines.
inline constexpr std::int32_t LastEntryIndex = 487;

// The road a run takes once its ledger is open: a new ledger (the account
// header typed, a header of its own written) or a continued one (an old ledger
// reloaded, its own nine header lines written back). It decides the entry
// loop's wording and the header of the file written.
enum class LedgerRoad { NewLedger, ContinuedLedger };

struct AccountHeader {
  TextField<AccountNameWidth> accountName;
  TextField<AccountIdWidth> accountId;
  TextField<OpeningDateWidth> openingDate;  // kept exactly as typed
  Amount beginningBalance = 0;
};

struct Ledger {
  EntryTable entries;
  AccountHeader header;
  RunningTotals totals;
  LineBuffer buffer;
  // Every typed date, WRITE or END, and every typed amount, in turn.
  InputField inputField;
  StatusAnswer oldNewAnswer;
  LedgerFileName ledgerFileName;
};

// The two ways a typed entry is made on the run's one ledger (a reloaded one
// is made on the entry table by the reading).
void MakeCredit(Ledger& ledger, std::int32_t k, Amount amount);
void MakeDebit(Ledger& ledger, std::int32_t k, Amount amount);

}  // namespace tarvelonix
