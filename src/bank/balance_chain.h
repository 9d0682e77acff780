// The bank's own balance column as a check of the rows read: each row's
// balance follows from the one before by the row's amount, in the order the
// bank did them, and the first from the balance the ledger starts from.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string_view>

#include "bank/bank_statement.h"

namespace tarvelonix {

// Where the chain of balances starts from, and how a message names it:
// "--beginning-balance says 2354.67", "the ledger's final balance is 2354.67".
struct ChainStart {
  Cents cents = 0;
  std::string_view said;  // "--beginning-balance says", "the ledger's final balance is"
  // For a ledger that already holds some of the rows: the file's row after
  // which the new rows begin (the balance there is the ledger's), or 0.
  std::int32_t after = 0;
};

// Whether the file's rows run newest first, as their balances show: the
// direction in which every balance follows from the one before, else as
// their dates run.
bool RunsBackwards(const BankStatement& statement);

// The rows in the order the bank did them, order.row[1] to
// order.row[count]: the file's order, or its reverse where RunsBackwards; and
// within one day, that day's rows the other way round where only so do their
// balances follow from the one before (a file by date whose days each run
// newest first). The import enters, and the reconcile closes, in this order.
struct BankOrder {
  std::array<std::int32_t, MaxBankRows + 1> row{};
  std::int32_t count = 0;
};
void OrderAsTheBankDid(const BankStatement& statement, BankOrder& order);

// The start of a continued ledger's chain: its final balance less
// `outstanding` (what it counts that the bank has not booked yet: entries no
// row is, debits negative), after the last row of the file it already has
// (`knownAt[row]` non-zero for those). When new rows come before rows it
// has, the start is before the file's first row, and those rows are taken
// off too. Nothing when no row is new.
std::optional<ChainStart> ContinuedChainStart(const BankStatement& statement,
                                              const std::int32_t* knownAt, Cents finalBalance,
                                              Cents outstanding = 0);

// Checks the chain of the file's balances, each break told on `out` as
// "NAME:LINE: TEXT" naming the figures. With `start`, the first balance too
// (or the one after `start->after`), within the ledger's single precision.
// Returns the number of breaks told; 0 for a file without balances.
std::int32_t CheckBalanceChain(const BankStatement& statement, std::string_view name,
                               const std::optional<ChainStart>& start, std::ostream& out);

}  // namespace tarvelonix
