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

// A journal of one ledger, or of several where each carries on the one before:
// a comment block with each ledger's account name, I.D. and own final
// balance; one opening transaction, the first ledger's beginning balance moved
// from the opening account to `account`; then one transaction per entry of
// every ledger in the order they are added, each described by its code. A
// later ledger's beginning balance is the earlier one's final balance, so it
// is no transaction: the balance is carried by the entries themselves. Amounts
// are the ledger's, with two decimals and no balance assertion, since the
// ledger's balances are single-precision sums.
class JournalComposer {
 public:
  explicit JournalComposer(std::string_view account) : account_(account) {}

  // The ledger's entries after those added before; `name` is how the
  // ledger was named, for the comments and the refusal. Every transaction
  // needs a day of the calendar, so an entry whose date is no calendar date
  // refuses the whole journal ("NAME:N: date DATE is not a calendar date."),
  // as does a first ledger with no entries whose opening date is none: false
  // then, with the refusal.
  bool Add(const ExportedLedger& ledger, std::string_view name, std::string& refusal);

  // The whole journal of the ledgers added.
  std::string Text() &&;

 private:
  std::string_view account_;
  std::string comments_;
  std::string transactions_;
  int added_ = 0;
};

// Why an account name cannot stand in a journal posting, or empty when it can.
std::string_view JournalAccountFault(std::string_view account);

}  // namespace tarvelonix
