// The in-memory ledger: one of it exists for the whole run, in fixed storage.
#pragma once

#include <array>
#include <cstdint>

#include "records/amount_text.h"
#include "records/text_field.h"

namespace tarvelonix {

// Lines the LineBuffer holds, and entry slots of the EntryTable (1 to 500).
inline constexpr std::int32_t MaxLedgerLines = 500;
// At most 487 entries are typed at the console, so a new ledger has at most 499 lines.
inline constexpr std::int32_t LastEntryIndex = 487;
inline constexpr std::int32_t HeaderLineCount = 9;
// Entry k stands on line k + 9 of the ledger file.
inline constexpr std::int32_t FirstEntryLine = 10;
inline constexpr std::int32_t TrailerLineCount = 3;
inline constexpr std::int32_t LineWidth = 80;

using EntryDate = TextField<8>;
using TransactionCode = TextField<7>;
using InputField = TextField<10>;
using LedgerLineText = TextField<LineWidth>;

// Tables run from index 1; balance alone has an element 0, the beginning balance.
struct EntryTable {
  std::array<EntryDate, MaxLedgerLines + 1> date;
  std::array<TransactionCode, MaxLedgerLines + 1> code;
  std::array<Amount, MaxLedgerLines + 1> credit{};
  std::array<Amount, MaxLedgerLines + 1> debit{};
  std::array<Amount, MaxLedgerLines + 1> balance{};
  std::int32_t nextEntry = 0;
};

struct AccountHeader {
  TextField<20> accountName;
  TextField<20> accountId;
  TextField<8> openingDate;  // kept exactly as typed
  Amount beginningBalance = 0;
};

struct RunningTotals {
  Amount totalCredits = 0;
  Amount totalDebits = 0;
};

// The lines of an old ledger, each blank-filled to 80 characters when read.
struct LineBuffer {
  std::array<LedgerLineText, MaxLedgerLines + 1> lines;
  std::int32_t lineCount = 0;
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

// The two ways an entry is made, typed or reloaded. Each result is rounded to
// single precision as it is stored; balances and totals run side by side.
void MakeCredit(Ledger& ledger, std::int32_t k, Amount amount);
void MakeDebit(Ledger& ledger, std::int32_t k, Amount amount);

}  // namespace tarvelonix
