// Which rows of a bank's file become entries, in which order, and the answers
// the program's dialogue takes for them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "bank/balance_chain.h"
#include "bank/bank_statement.h"
#include "bank/cleared_list.h"
#include "bank/statement_match.h"
#include "ledger/entry_table.h"

namespace tarvelonix {

struct ImportChoice {
  // Rows in the order they are entered: by date, rows of one day in the
  // order the bank did them (a file whose dates run backwards is read from
  // its end).
  std::array<std::int32_t, MaxBankRows> order{};
  std::int32_t count = 0;
  // For each row, the ledger line of the entry it was found as, or 0, and
  // how many days the entry's date is after the row's (before: less than 0).
  std::array<std::int32_t, MaxBankRows + 1> knownAt{};
  std::array<std::int32_t, MaxBankRows + 1> daysAfter{};
  std::int32_t leftOut = 0;
  // The match's working storage.
  std::array<bool, MaxLedgerLines + 1> entryTaken{};
  std::array<bool, MaxBankRows + 1> allRows{};
  std::array<bool, MaxLedgerLines + 1> competing{};  // entries that compete with a cleared list's
  BankOrder bankOrder;
  MatchScope scope;
  StatementPairs pairs;
  StatementMatcher matcher;
};

// Puts the rows in entry order. With `entries` (a continued ledger, unless
// every row is kept), a row that the match rule finds as an entry, dated at
// most `days` apart or a check of its number, is left out, each entry standing
// for one row at the most; with the ledger's `cleared` list as well, a row
// that is an entry the list shows outstanding from before the file's days,
// however late, as the reconcile finds it.
void ChooseRows(const BankStatement& statement, const EntryTable* entries, std::int32_t days,
                const ClearedList* cleared, ImportChoice& choice);

struct NewLedgerAnswers {
  std::string_view accountName;
  std::string_view accountId;
  std::string_view openingDate;
  Cents beginningBalance = 0;
};

// The typed lines, each ended by a line feed: NEW (with the header) or OLD,
// a blank file name, then date, code and amount for each chosen row, then
// WRITE unless the ledger is full at the last row and written at once.
// `entriesBefore` is the number of entries the ledger has already.
std::string ImportAnswers(const BankStatement& statement, const ImportChoice& choice,
                          const NewLedgerAnswers* header, std::int32_t entriesBefore);

}  // namespace tarvelonix
