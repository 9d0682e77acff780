// A ledger matched against a bank's statement: which entry is which row, what
// each side lacks, and the closing arithmetic at the statement's last date.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "bank/balance_chain.h"
#include "bank/bank_statement.h"
#include "bank/cleared_list.h"
#include "bank/statement_match.h"
#include "ledger/entry_table.h"

namespace tarvelonix {

struct ReconcileOptions {
  std::int32_t days = DefaultMatchDays;    // how far apart two dates may be
  std::optional<std::int32_t> throughDay;  // DayNumber: nothing later counts
  std::optional<Cents> statementBalance;   // given on the command line
  // The entries cleared on earlier statements, their entries found; none
  // before the first --record.
  const ClearedList* cleared = nullptr;
};

struct Reconciliation {
  // Statement row of each entry and entry of each row, 0 for none.
  std::array<std::int32_t, MaxLedgerLines + 1> rowOfEntry{};
  std::array<std::int32_t, MaxBankRows + 1> entryOfRow{};
  // A row that is an entry cleared on an earlier statement (a download that
  // repeats the last days of the one before): that entry, else 0.
  std::array<std::int32_t, MaxBankRows + 1> clearedEntryOfRow{};
  // A row the ledger lacks that an entry dated before the statement's days,
  // out of play, is by the rule (as the import leaves it out): that entry,
  // else 0. Told as a hint; the row still counts as lacking.
  std::array<std::int32_t, MaxBankRows + 1> earlierEntryOfRow{};
  // What takes part: rows up to the last day; entries from the statement's
  // first day (less the days allowed) up to its last, every entry matched,
  // and any entry whose date is no day of the calendar, which can never
  // match. With a cleared list, no entry it holds, and every other entry from
  // the day reconciling began: an old check may clear weeks late.
  std::array<bool, MaxLedgerLines + 1> entryCounts{};
  std::array<bool, MaxBankRows + 1> rowCounts{};
  std::int32_t matched = 0;
  std::int32_t clearedBefore = 0;   // rows that are entries cleared before
  std::int32_t entriesLacking = 0;  // in the ledger, not on the statement
  std::int32_t rowsLacking = 0;     // on the statement, not in the ledger
  std::int32_t rowsInPlay = 0;      // rows up to the last day that counts
  // The day reconciling begins from: the first entry that can count; none
  // for a statement without rows and no cleared list.
  std::optional<std::int32_t> fromDay;

  bool balanceCompared = false;
  EntryDate balanceDate;
  // The beginning balance and every entry dated up to balanceDate, an entry
  // matched with a row on the row's date, in whole cents; and, where those
  // entries are the ledger's first ones, the running balance the file shows
  // after the last of them.
  Cents ledgerBalance = 0;
  std::optional<Cents> fileBalance;
  Cents statementBalance = 0;
  // The entries the statement lacks that the ledger's balance counts.
  Cents outstandingDebits = 0;
  Cents outstandingCredits = 0;

  // The match's working storage: each entry's date as a day, once.
  std::array<std::optional<std::int32_t>, MaxLedgerLines + 1> entryDay{};
  std::array<bool, MaxLedgerLines + 1> olderEntries{};
  MatchScope scope;
  BankOrder bankOrder;
  StatementPairs pairs;
  StatementMatcher matcher;

  // The statement's balance less what is still outstanding, as the ledger
  // should have it.
  Cents AdjustedStatement() const {
    return statementBalance - outstandingDebits + outstandingCredits;
  }
  // The statement accounts for the ledger's balance to the cent, and has no
  // row the ledger lacks.
  bool Reconciled() const {
    return balanceCompared && rowsLacking == 0 && AdjustedStatement() == ledgerBalance;
  }
  // Nothing left to do: reconciled, or, with no balance to compare, every
  // row and entry matched, and some row there to match: a statement without
  // rows and without a balance (an empty download) compares nothing.
  bool Done() const {
    return balanceCompared ? Reconciled()
                           : rowsInPlay > 0 && entriesLacking == 0 && rowsLacking == 0;
  }
};

// Each row that takes part is paired with an entry by StatementMatcher, the
// rule the import leaves rows out by: first, where a cleared list is given,
// with the entries it holds (a row no later than the allowed days past the
// last day they cleared on), the entries in the statement's days competing
// on their own dates; then with the entries in the statement's days; then
// with entries from before them still outstanding, however long ago. Then
// the balances.
void Reconcile(const EntryTable& entries, const BankStatement& statement,
               const ReconcileOptions& options, Reconciliation& result);

}  // namespace tarvelonix
