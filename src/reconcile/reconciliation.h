// A ledger matched against a bank's statement: which entry is which row, what
// each side lacks, and the two balances at the statement's last date.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "bank/bank_statement.h"
#include "ledger/entry_table.h"

namespace tarvelonix {

struct ReconcileOptions {
  std::int32_t days = 3;                   // how far apart two dates may be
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

  bool AllMatch() const {
    return entriesLacking == 0 && rowsLacking == 0 &&
           (!balanceCompared || ledgerBalance == statementBalance);
  }
};

// Each row is matched with one entry of the same letter and the amount the
// ledger would hold for it, dated at most `days` apart: the nearest dates
// first (rows in the statement's order, then entries in the ledger's), each
// entry and row used once; then a row left without one takes an entry that
// the nearest first gave to a row that can take another, so that as many
// rows are matched as the dates allow.
void Reconcile(const EntryTable& entries, const BankStatement& statement,
               const ReconcileOptions& options, Reconciliation& result);

// An entry's date as a day, when it is one.
std::optional<std::int32_t> EntryDay(const EntryTable& entries, std::int32_t k);

}  // namespace tarvelonix
