// Reconcile: the entries sorted once by letter, amount and day, so that each
// row finds its candidates by a binary search rather than a pass over the ledger.
#include "reconcile/reconciliation.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "bank/balance_chain.h"
#include "bank/bank_date.h"

namespace tarvelonix {

namespace {

struct Candidate {
  char letter = CreditMark;
  Amount amount = 0;
  std::int32_t day = 0;
  std::int32_t k = 0;
};

bool Before(const Candidate& a, const Candidate& b) {
  if (a.letter != b.letter) return a.letter < b.letter;
  if (a.amount != b.amount) return a.amount < b.amount;
  if (a.day != b.day) return a.day < b.day;
  return a.k < b.k;
}

Amount EntryAmount(const EntryTable& entries, std::int32_t k) {
  const auto at = static_cast<std::size_t>(k);
  return IsCreditCode(entries.code[at]) ? entries.credit[at] : entries.debit[at];
}

// Moves matches along to make room for one more row: a row takes an entry
// within its days that is free, or whose row can itself take another (an
// augmenting path, each entry tried once a search).
class MatchMover {
 public:
  MatchMover(const BankStatement& statement, const std::array<Amount, MaxBankRows + 1>& held,
             const Candidate* begin, const Candidate* end, std::int32_t days,
             Reconciliation& result)
      : statement_(statement),
        held_(held),
        begin_(begin),
        end_(end),
        days_(days),
        result_(result) {}

  // True when row r was given an entry; the rows matched before stay matched.
  bool Place(std::int32_t r) {
    tried_.fill(false);
    return Move(r);
  }

 private:
  bool Move(std::int32_t r) {
    const BankRow& row = statement_.Row(r);
    const Candidate key{row.letter, held_[static_cast<std::size_t>(r)], row.day - days_, 0};
    for (const Candidate* it = std::lower_bound(begin_, end_, key, Before);
         it != end_ && it->letter == key.letter && it->amount == key.amount &&
         it->day <= row.day + days_;
         ++it) {
      const auto at = static_cast<std::size_t>(it->k);
      if (tried_[at]) continue;
      tried_[at] = true;
      const std::int32_t other = result_.rowOfEntry[at];
      if (other != 0 && !Move(other)) continue;
      result_.rowOfEntry[at] = r;
      result_.entryOfRow[static_cast<std::size_t>(r)] = it->k;
      return true;
    }
    return false;
  }

  const BankStatement& statement_;
  const std::array<Amount, MaxBankRows + 1>& held_;
  const Candidate* begin_;
  const Candidate* end_;
  std::int32_t days_;
  Reconciliation& result_;
  std::array<bool, MaxLedgerLines + 1> tried_{};
};

}  // namespace

std::optional<std::int32_t> EntryDay(const EntryTable& entries, std::int32_t k) {
  const std::optional<CivilDate> date = CivilDateOf(entries.date[static_cast<std::size_t>(k)]);
  if (!date) return std::nullopt;
  return DayNumber(*date);
}

void Reconcile(const EntryTable& entries, const BankStatement& statement,
               const ReconcileOptions& options, Reconciliation& result) {
  result = Reconciliation{};
  constexpr std::int32_t Never = std::numeric_limits<std::int32_t>::max();
  const std::int32_t through = options.throughDay.value_or(Never);

  // The statement's days, and its balance on the last of them: of the rows of
  // that day, the one the bank did last.
  std::int32_t firstDay = Never;
  std::int32_t lastDay = std::numeric_limits<std::int32_t>::min();
  const std::int32_t rows = statement.RowCount();
  // Newest first as the bank's own balances show, else as the dates run.
  const bool backwards = RunsBackwards(statement);
  for (std::int32_t r = 1; r <= rows; ++r) {
    const BankRow& row = statement.Row(r);
    if (row.day > through) continue;
    result.rowCounts[static_cast<std::size_t>(r)] = true;
    firstDay = std::min(firstDay, row.day);
    lastDay = std::max(lastDay, row.day);
  }
  std::int32_t balanceRow = 0;
  for (std::int32_t i = 0; i < rows; ++i) {
    const std::int32_t r = backwards ? rows - i : i + 1;
    const BankRow& row = statement.Row(r);
    if (row.day == lastDay && row.hasBalance) balanceRow = r;
  }
  const bool anyRow = firstDay != Never;
  const std::int32_t windowStart =
      anyRow ? firstDay - options.days : std::numeric_limits<std::int32_t>::min();
  const std::int32_t windowEnd = options.throughDay ? through : (anyRow ? lastDay : Never);

  // The entries that take part, sorted for the search. Without --through, an
  // entry up to the allowed days past the statement's last date may still be
  // the one a row stands for; it is listed only when it is.
  const std::int32_t matchEnd =
      options.throughDay || windowEnd == Never ? windowEnd : windowEnd + options.days;
  std::array<Candidate, MaxLedgerLines> candidates{};
  std::size_t count = 0;
  const std::int32_t entryCount = entries.nextEntry - 1;
  for (std::int32_t k = 1; k <= entryCount; ++k) {
    const std::optional<std::int32_t> day = EntryDay(entries, k);
    const auto at = static_cast<std::size_t>(k);
    if (day && (*day < windowStart || *day > matchEnd)) continue;
    result.entryCounts[at] = !day || *day <= windowEnd;
    if (day) candidates[count++] = {entries.code[at][0], EntryAmount(entries, k), *day, k};
  }
  std::sort(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(count), Before);

  // Each row's amount as the ledger would hold it, converted once.
  std::array<Amount, MaxBankRows + 1> held{};
  for (std::int32_t r = 1; r <= rows; ++r) {
    held[static_cast<std::size_t>(r)] = HeldAmount(statement.Row(r).cents);
  }
  for (std::int32_t distance = 0; distance <= options.days; ++distance) {
    for (std::int32_t r = 1; r <= rows; ++r) {
      if (!result.rowCounts[static_cast<std::size_t>(r)] ||
          result.entryOfRow[static_cast<std::size_t>(r)] != 0) {
        continue;
      }
      const BankRow& row = statement.Row(r);
      const Candidate key{row.letter, held[static_cast<std::size_t>(r)], row.day - distance, 0};
      auto it = std::lower_bound(
          candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(count), key, Before);
      for (; it != candidates.begin() + static_cast<std::ptrdiff_t>(count) &&
             it->letter == key.letter && it->amount == key.amount && it->day <= row.day + distance;
           ++it) {
        const auto at = static_cast<std::size_t>(it->k);
        if (std::abs(it->day - row.day) != distance || result.rowOfEntry[at] != 0) continue;
        result.rowOfEntry[at] = r;
        result.entryOfRow[static_cast<std::size_t>(r)] = it->k;
        ++result.matched;
        break;
      }
    }
  }
  // The nearest first can give the one entry a row could have to a row that
  // had another: such a row moves the matches along, when an entry of its
  // letter and amount is still free at all.
  const Candidate* const first = candidates.data();
  const Candidate* const last = candidates.data() + count;
  MatchMover mover(statement, held, first, last, options.days, result);
  for (std::int32_t r = 1; r <= rows; ++r) {
    const auto at = static_cast<std::size_t>(r);
    if (!result.rowCounts[at] || result.entryOfRow[at] != 0) continue;
    const BankRow& row = statement.Row(r);
    const Candidate key{row.letter, held[at], std::numeric_limits<std::int32_t>::min(), 0};
    bool anyFree = false;
    for (const Candidate* it = std::lower_bound(first, last, key, Before);
         it != last && it->letter == key.letter && it->amount == key.amount && !anyFree; ++it) {
      anyFree = result.rowOfEntry[static_cast<std::size_t>(it->k)] == 0;
    }
    if (anyFree && mover.Place(r)) ++result.matched;
  }
  // The ledger's balance on the last date: an entry the bank has counts on
  // the bank's date, so a date some days off makes no difference.
  Cents balance = CentsOf(entries.balance[0]);
  for (std::int32_t k = 1; k <= entryCount; ++k) {
    const auto at = static_cast<std::size_t>(k);
    const std::int32_t r = result.rowOfEntry[at];
    if (r != 0) result.entryCounts[at] = true;
    if (result.entryCounts[at] && r == 0) ++result.entriesLacking;
    const std::optional<std::int32_t> day =
        r != 0 ? std::optional<std::int32_t>(statement.Row(r).day) : EntryDay(entries, k);
    if (!day || *day > windowEnd) continue;
    const Cents cents = CentsOf(EntryAmount(entries, k));
    balance += IsCreditCode(entries.code[at]) ? cents : -cents;
  }
  for (std::int32_t r = 1; r <= rows; ++r) {
    const auto at = static_cast<std::size_t>(r);
    if (result.rowCounts[at] && result.entryOfRow[at] == 0) ++result.rowsLacking;
  }

  if (options.statementBalance || balanceRow != 0) {
    result.balanceCompared = true;
    result.statementBalance =
        options.statementBalance ? *options.statementBalance : statement.Row(balanceRow).balance;
    result.ledgerBalance = balance;
    if (windowEnd != Never) {
      result.balanceDate = LedgerDateOf(CivilDateOfDay(windowEnd));
    } else {
      result.balanceDate.SetBlank();
    }
  }
}

}  // namespace tarvelonix
