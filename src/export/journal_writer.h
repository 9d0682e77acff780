// The ledger as a plain-text-accounting journal that hledger and ledger read.
#pragma once

#include <string>
#include <string_view>

#include "export/exported_ledger.h"

namespace tarvelonix {

inline constexpr std::string_view DefaultJournalAccount = "Assets:Checking";
inline constexpr std::string_view OpeningAccount = "Equity:Opening Balances";
inline constexpr std::string_view CreditSourceAccount = "Income:Unknown";
inline constexpr std::string_view DebitTargetAccount = "Expenses:Unknown";

// The journal's text, or why there is none: every transaction needs a day of
// the calendar, so an entry whose date is no calendar date refuses the whole
// journal ("Line N: date DATE is not a calendar date."), as does a ledger with
// no entries whose opening date is none.
struct JournalResult {
  std::string text;
  std::string refusal;  // one line without its end; empty when the text is whole
};

// A comment block with the account name, the I.D. and the ledger's own final
// balance; an opening transaction moving the beginning balance from the
// opening account to `account`; then one transaction per entry, described by
// its code. Amounts are the ledger's, with two decimals and no balance
// assertion, since the ledger's balances are single-precision sums.
JournalResult FormatJournal(const ExportedLedger& ledger, std::string_view account);

// Why an account name cannot stand in a journal posting, or empty when it can.
std::string_view JournalAccountFault(std::string_view account);

}  // namespace tarvelonix
