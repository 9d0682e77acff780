// The one rule by which a bank's row and a ledger entry are the same
// transaction, shared by the import (which leaves such rows out) and the
// reconcile (which pairs them): the same letter, the amount the ledger would
// hold for the row, and dates at most `days` apart; or, for a check, the same
// check number, the entry dated on or before the row and at most
// MaxCheckAgeDays before it (a check is paid when its payee takes it to the
// bank, but a number the checkbook uses again a year on is another check).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "bank/bank_statement.h"
#include "companion/companion_result.h"
#include "ledger/entry_table.h"

namespace tarvelonix {

// How far apart the dates of one transaction may be, unless --days says.
inline constexpr std::int32_t DefaultMatchDays = 3;
inline constexpr std::int32_t MaxMatchDays = 366;
// How far back an entry still outstanding from before a statement may lie,
// once a cleared list says it is outstanding: any date a ledger can have.
inline constexpr std::int32_t AnyMatchDistance = 400 * 366;
// How long before its row a check may have been written to be paired by its
// number alone, unless a cleared list holds it outstanding: half a year, the
// time a bank still pays a check; an older entry of the same number and
// amount is an earlier check of a number used again.
inline constexpr std::int32_t MaxCheckAgeDays = 180;

// The value of --days as a number of days, or why it is none.
Checked<std::int32_t> TakeMatchDays(std::string_view value);

// An entry's date as a DayNumber, when it is a day of the calendar.
std::optional<std::int32_t> EntryDay(const EntryTable& entries, std::int32_t k);

// The amount entry k holds on its own side (credit or debit).
Amount EntryAmount(const EntryTable& entries, std::int32_t k);

// What may be paired: the rows that look for an entry, the entries that may
// be found. An entry whose date is no day can never be found.
struct MatchScope {
  std::array<bool, MaxBankRows + 1> row{};
  std::array<bool, MaxLedgerLines + 1> entry{};
  // When set, the day each entry is looked for on in place of its own date
  // (an entry cleared before is found by the day the bank booked it).
  bool byBankDay = false;
  std::array<std::int32_t, MaxLedgerLines + 1> bankDay{};
  // How many days before its row a check's entry may be dated: longer for
  // entries a cleared list holds outstanding.
  std::int32_t checkAgeDays = MaxCheckAgeDays;
};

// The pairs found: the statement row of each entry and the entry of each
// row, 0 for none.
struct StatementPairs {
  std::array<std::int32_t, MaxLedgerLines + 1> rowOfEntry{};
  std::array<std::int32_t, MaxBankRows + 1> entryOfRow{};
  std::int32_t count = 0;
};

// True for a code that is a check's number: the letter, then digits only.
bool IsCheckCode(const TransactionCode& code);

// Pairs rows with entries. First each check by its number, in the statement's
// order, with the latest free entry of its number and amount dated on or
// before it, at most `scope.checkAgeDays` before. A number the ledger holds
// twice, or the statement shows twice, for one amount within MaxCheckAgeDays
// is no checkbook's (a bank's reference on every payment of a standing order)
// and pairs by dates alone, as does a row whose code is the bank's reference. Then the nearest
// dates first: for each distance from 0 to `days`, the rows in the statement's order each take the
// first free entry at that distance, the earlier date before the later, entries of one day in the
// ledger's order. Then a row left without one takes an entry that the nearest first gave to a row
// that can take another, so that as many rows are paired as the dates allow. Each entry and each
// row is used once.
//
// Its working tables are fixed and large; keep one in a program's static
// storage. The cost grows with rows and entries times the logarithm of the
// entries, also when many rows share one amount: what a failed search for a
// row learned (the entries that lead to no free one) is kept for the next
// row until some row is paired.
class StatementMatcher {
 public:
  void Pair(const EntryTable& entries, const BankStatement& statement, const MatchScope& scope,
            std::int32_t days, StatementPairs& pairs);

 private:
  struct Candidate {
    char letter;
    Amount amount;
    std::int32_t day;
    std::int32_t k;
  };
  // The first position at or after `at` whose entry is still free.
  std::int32_t FreeFrom(std::int32_t at);
  // The last position at or before `at` whose entry is still free, or -1.
  std::int32_t FreeUpTo(std::int32_t at);
  void Take(std::int32_t at, std::int32_t r);
  // The first candidate at or after (letter, amount, day).
  std::int32_t Find(char letter, Amount amount, std::int32_t day) const;
  bool SameGroup(std::int32_t at, char letter, Amount amount) const;
  // Each row that is a check with the entry of its number.
  void PairChecks(const EntryTable& entries, const MatchScope& scope);
  // An augmenting search from row r.
  bool Move(std::int32_t r);
  // The distance to the nearest free entry of row r's letter and amount, at
  // least `from`; more than `days_` when there is none within them.
  std::int32_t NearestFree(std::int32_t r, std::int32_t from);

  const BankStatement* statement_ = nullptr;
  StatementPairs* pairs_ = nullptr;
  std::int32_t days_ = 0;
  std::array<Candidate, MaxLedgerLines> candidates_{};
  std::int32_t count_ = 0;
  // Skip taken candidates: next_[i] leads to a free position at or after i,
  // previous_[i + 1] to one at or before i (previous_[0]: none).
  std::array<std::int32_t, MaxLedgerLines + 1> next_{};
  std::array<std::int32_t, MaxLedgerLines + 1> previous_{};
  // The candidates whose code is a check's number, by number, amount and day.
  struct Check {
    std::int64_t key;
    std::int32_t at;
    bool repeated;  // another of its number and amount within MaxCheckAgeDays
  };
  std::array<Check, MaxLedgerLines> checks_{};
  // The rows whose code is a check's number, and those whose number and
  // amount another row shows within MaxCheckAgeDays.
  struct RowCheck {
    std::int64_t key;
    Amount amount;
    std::int32_t day;
    std::int32_t r;
  };
  std::array<RowCheck, MaxBankRows> rowChecks_{};
  std::array<bool, MaxBankRows + 1> rowRepeated_{};
  // The rows still without an entry, in the statement's order.
  std::array<std::int32_t, MaxBankRows> waiting_{};
  // Each row's amount as the ledger would hold it.
  std::array<Amount, MaxBankRows + 1> held_{};
  // A position was tried in the search of this round when tried_ equals round_.
  std::array<std::uint32_t, MaxLedgerLines> tried_{};
  std::uint32_t round_ = 0;
};

}  // namespace tarvelonix
