// The in-memory ledger: one of it exists for the whole run, in fixed storage.
#pragma once

#include <cstdint>

#include "checks/entry_table.h"
#include "checks/ledger_reading.h"
#include "records/amount_text.h"
#include "records/ledger_format.h"
#include "records/text_field.h"

namespace tarvelonix {

// At most 487 entries are typed at the console, so a new ledger has at most 499 lines.
inline constexpr std::int32_t LastEntryIndex = 487;

using InputField = TextField<10>;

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
  Amount finalBalance = 0;
  // Every typed date, WRITE or END, typed amount and reloaded amount field in turn.
  InputField inputField;
  TextField<3> oldNewAnswer;
  TextField<14> ledgerFileName;
};

// The two ways an entry is made, typed or reloaded, on the run's one ledger.
void MakeCredit(Ledger& ledger, std::int32_t k, Amount amount);
void MakeDebit(Ledger& ledger, std::int32_t k, Amount amount);

}  // namespace tarvelonix
