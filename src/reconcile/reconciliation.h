// A ledger matched against a bank's statement: which entry is which row, what
// each side lacks, and the two balances at the statement's last date.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "bank/bank_statement.h"
#include "bank/statement_match.h"
#include "ledger/entry_table.h"

namespace tarvelonix {

struct ReconcileOptions {
  std::int32_t days = DefaultMatchDays;    // how far apart two dates may be
  std::optional<std::int32_t> throughDay;  // DayNumber: nothing later counts
  std::optional<Cents> statementBalance;   // given on the command line
};

struct Reconciliation {
  // Statement row of each entry and entry of each row, 0 for none.
  std::array<std::int32_t, MaxLedgerLines + 1> rowOfEntry{};
  std::array<std::int32_t, MaxBankRows + 1> entryOfRow{};
  // What takes part: rows up to the last day; entries from the statement's
  // first day (less the days allowed) up to its last, every entry matched,
  // and any entry whose date is no day of the calendar, which can never match.
  std::array<bool, MaxLedgerLines + 1> entryCounts{};
  std::array<bool, MaxBankRows + 1> rowCounts{};
  std::int32_t matched = 0;
  std::int32_t entriesLacking = 0;  // in the ledger, not on the statement
  std::int32_t rowsLacking = 0;     // on the statement, not in the ledger

  bool balanceCompared = false;
  EntryDate balanceDate;
  // The beginning balance and every entry dated up to balanceDate, an entry
  // matched with a row on the row's date.
  Cents ledgerBalance = 0;
  Cents statementBalance = 0;

  // The match's working storage.
  MatchScope scope;
  StatementPairs pairs;
  StatementMatcher matcher;

  bool AllMatch() const {
    return entriesLacking == 0 && rowsLacking == 0 &&
           (!balanceCompared || ledgerBalance == statementBalance);
  }
};

// Each row that takes part is paired with an entry by StatementMatcher, the
// rule the import leaves rows out by; then the balances are compared.
void Reconcile(const EntryTable& entries, const BankStatement& statement,
               const ReconcileOptions& options, Reconciliation& result);

}  // namespace tarvelonix
