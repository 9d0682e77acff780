// Reconcile: the statement's days, the rows that are entries cleared before,
// the entries that take part, the pairs the one match rule finds, the
// balances and what is outstanding.
#include "reconcile/reconciliation.h"

#include <algorithm>
#include <limits>

#include "bank/balance_chain.h"
#include "bank/bank_date.h"

namespace tarvelonix {

namespace {

constexpr std::int32_t Never = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t Earliest = std::numeric_limits<std::int32_t>::min();

// The statement's days, and what they let in.
struct StatementSpan {
  std::int32_t balanceRow = 0;     // the row whose balance closes the statement, or 0
  std::int32_t firstDay = Never;   // the statement's first day
  std::int32_t windowStart = 0;    // the first day an entry in the statement's days has
  std::int32_t windowEnd = Never;  // the last day that counts
  std::int32_t matchEnd = Never;   // the last day an entry may be paired on
};

void Clear(Reconciliation& result) {
  // Everything but the matcher's working tables, which it sets itself.
  result.rowOfEntry.fill(0);
  result.entryOfRow.fill(0);
  result.clearedEntryOfRow.fill(0);
  result.earlierEntryOfRow.fill(0);
  result.entryCounts.fill(false);
  result.rowCounts.fill(false);
  result.matched = result.clearedBefore = result.entriesLacking = result.rowsLacking = 0;
  result.rowsInPlay = 0;
  result.balanceCompared = false;
  result.ledgerBalance = result.statementBalance = 0;
  result.fileBalance.reset();
  result.outstandingDebits = result.outstandingCredits = 0;
}

// The rows that count (up to --through) and the statement's days. Its
// balance is the one on its last day: of the rows of that day, the one the
// bank did last.
StatementSpan SpanOf(const BankStatement& statement, const ReconcileOptions& options,
                     Reconciliation& result) {
  const std::int32_t through = options.throughDay.value_or(Never);
  std::int32_t firstDay = Never;
  std::int32_t lastDay = Earliest;
  const std::int32_t rows = statement.RowCount();
  // Newest first as the bank's own balances show, else as the dates run.
  OrderAsTheBankDid(statement, result.bankOrder);
  for (std::int32_t r = 1; r <= rows; ++r) {
    const BankRow& row = statement.Row(r);
    if (row.day > through) continue;
    result.rowCounts[static_cast<std::size_t>(r)] = true;
    ++result.rowsInPlay;
    firstDay = std::min(firstDay, row.day);
    lastDay = std::max(lastDay, row.day);
  }
  StatementSpan span;
  for (std::int32_t i = 0; i < rows; ++i) {
    const std::int32_t r = result.bankOrder.row[static_cast<std::size_t>(i + 1)];
    const BankRow& row = statement.Row(r);
    if (row.day == lastDay && row.hasBalance) span.balanceRow = r;
  }
  const bool anyRow = firstDay != Never;
  span.firstDay = firstDay;
  span.windowStart = anyRow ? firstDay - options.days : Earliest;
  span.windowEnd = options.throughDay ? through : (anyRow ? lastDay : Never);
  // Without --through, an entry up to the allowed days past the statement's
  // last date may still be the one a row stands for; it is listed only when
  // it is.
  span.matchEnd = options.throughDay || span.windowEnd == Never ? span.windowEnd
                                                                : span.windowEnd + options.days;
  return span;
}

// Rows that repeat entries an earlier statement cleared, found by the day
// the bank booked them then, against the other entries that take part (in
// the statement's days, or outstanding since the list began) on their own
// dates: the nearest date decides which a row is.
void PairClearedBefore(const EntryTable& entries, const BankStatement& statement,
                       const ReconcileOptions& options, const StatementSpan& span,
                       Reconciliation& result) {
  const ClearedList* const cleared = options.cleared;
  if (cleared == nullptr) return;
  std::array<bool, MaxLedgerLines + 1>& inDays = result.olderEntries;
  for (std::int32_t k = 1; k < entries.nextEntry; ++k) {
    const std::optional<std::int32_t> day = result.entryDay[static_cast<std::size_t>(k)];
    const bool older = cleared->FromDay() && day && *day >= *cleared->FromDay();
    inDays[static_cast<std::size_t>(k)] =
        day && (older || *day >= span.windowStart) && *day <= span.matchEnd;
  }
  if (!ClearedScope(*cleared, entries, statement, result.rowCounts, inDays, options.days,
                    result.scope)) {
    return;
  }
  result.matcher.Pair(entries, statement, result.scope, options.days, result.pairs);
  for (std::int32_t r = 1; r <= statement.RowCount(); ++r) {
    const std::int32_t k = result.pairs.entryOfRow[static_cast<std::size_t>(r)];
    if (k == 0 || cleared->LineOfEntry(k) == 0) continue;
    result.clearedEntryOfRow[static_cast<std::size_t>(r)] = k;
    ++result.clearedBefore;
  }
}

// Takes the pairs just found into the result.
void TakePairs(const StatementPairs& pairs, std::int32_t rows, Reconciliation& result) {
  for (std::int32_t r = 1; r <= rows; ++r) {
    const std::int32_t k = pairs.entryOfRow[static_cast<std::size_t>(r)];
    if (k == 0) continue;
    result.entryOfRow[static_cast<std::size_t>(r)] = k;
    result.rowOfEntry[static_cast<std::size_t>(k)] = r;
  }
  result.matched += pairs.count;
}

// The entries in the statement's days, then those still outstanding from
// before them, each paired with the rows still free.
void PairRows(const EntryTable& entries, const BankStatement& statement,
              const ReconcileOptions& options, const StatementSpan& span, Reconciliation& result) {
  const ClearedList* const cleared = options.cleared;
  result.fromDay.reset();
  if (cleared != nullptr && cleared->FromDay()) {
    result.fromDay = cleared->FromDay();
  } else if (span.windowStart != Earliest) {
    result.fromDay = span.windowStart;
  }
  MatchScope& scope = result.scope;
  scope = MatchScope{};
  const std::int32_t rows = statement.RowCount();
  for (std::int32_t r = 1; r <= rows; ++r) {
    const auto at = static_cast<std::size_t>(r);
    scope.row[at] = result.rowCounts[at] && result.clearedEntryOfRow[at] == 0;
  }
  std::array<bool, MaxLedgerLines + 1>& older = result.olderEntries;
  older.fill(false);
  bool anyOlder = false;
  for (std::int32_t k = 1; k < entries.nextEntry; ++k) {
    const auto at = static_cast<std::size_t>(k);
    if (cleared != nullptr && cleared->LineOfEntry(k) != 0) continue;
    const std::optional<std::int32_t> day = result.entryDay[at];
    // Still outstanding from before the statement's first day: a row may be
    // it however late the bank booked it, when no row nearer takes it.
    if (cleared != nullptr && day && *day < span.firstDay &&
        *day >= result.fromDay.value_or(span.windowStart)) {
      older[at] = anyOlder = result.entryCounts[at] = true;
    }
    if (day && (*day < span.windowStart || *day > span.matchEnd)) continue;
    result.entryCounts[at] = !day || *day <= span.windowEnd;
    scope.entry[at] = true;
  }
  result.matcher.Pair(entries, statement, scope, options.days, result.pairs);
  TakePairs(result.pairs, rows, result);
  if (!anyOlder) return;
  for (std::int32_t r = 1; r <= rows; ++r) {
    const auto at = static_cast<std::size_t>(r);
    scope.row[at] =
        result.rowCounts[at] && result.entryOfRow[at] == 0 && result.clearedEntryOfRow[at] == 0;
  }
  for (std::int32_t k = 1; k < entries.nextEntry; ++k) {
    const auto at = static_cast<std::size_t>(k);
    scope.entry[at] = older[at] && result.rowOfEntry[at] == 0;
  }
  scope.checkAgeDays = AnyMatchDistance;
  result.matcher.Pair(entries, statement, scope, AnyMatchDistance, result.pairs);
  TakePairs(result.pairs, rows, result);
}

// What each side lacks, the ledger's balance on the last day (an entry the
// bank has counts on the bank's date, this statement's or the one that
// cleared it before, so a date some days off makes no difference) and the
// statement's.
void Balance(const EntryTable& entries, const BankStatement& statement,
             const ReconcileOptions& options, const StatementSpan& span, Reconciliation& result) {
  Cents balance = CentsOf(entries.balance[0]);
  // Where the balance counts the ledger's first entries and no other, the
  // file's own running balance after the last of them is the same figure.
  std::int32_t prefix = 0;
  bool prefixOnly = true;
  bool leftOut = false;
  for (std::int32_t k = 1; k < entries.nextEntry; ++k) {
    const auto at = static_cast<std::size_t>(k);
    const std::int32_t r = result.rowOfEntry[at];
    if (r != 0) result.entryCounts[at] = true;
    const std::int32_t clearedLine =
        options.cleared != nullptr ? options.cleared->LineOfEntry(k) : 0;
    std::optional<std::int32_t> day = result.entryDay[at];
    if (r != 0) {
      day = statement.Row(r).day;
    } else if (clearedLine != 0) {
      day = options.cleared->Line(clearedLine - 1).clearedDay;
    }
    const bool counted = day && *day <= span.windowEnd;
    const bool outstanding = result.entryCounts[at] && r == 0;
    if (outstanding) ++result.entriesLacking;
    if (!counted) {
      leftOut = true;
      continue;
    }
    prefixOnly = prefixOnly && !leftOut;
    prefix = k;
    const Cents cents = CentsOf(EntryAmount(entries, k));
    const bool credit = IsCreditCode(entries.code[at]);
    balance += credit ? cents : -cents;
    if (outstanding) (credit ? result.outstandingCredits : result.outstandingDebits) += cents;
  }
  for (std::int32_t r = 1; r <= statement.RowCount(); ++r) {
    const auto at = static_cast<std::size_t>(r);
    if (result.rowCounts[at] && result.entryOfRow[at] == 0 && result.clearedEntryOfRow[at] == 0) {
      ++result.rowsLacking;
    }
  }
  if (!options.statementBalance && span.balanceRow == 0) return;
  result.balanceCompared = true;
  result.statementBalance =
      options.statementBalance ? *options.statementBalance : statement.Row(span.balanceRow).balance;
  result.ledgerBalance = balance;
  if (prefixOnly) result.fileBalance = CentsOf(entries.balance[static_cast<std::size_t>(prefix)]);
  if (span.windowEnd != Never) {
    result.balanceDate = LedgerDateOf(CivilDateOfDay(span.windowEnd));
  } else {
    result.balanceDate.SetBlank();
  }
}

// The rows still lacking that an entry out of play, dated before the
// statement's first day, is by the rule the import leaves rows out by: an
// earlier statement's entry that no cleared list keeps in play (no list,
// or one that began after it).
void PairEarlier(const EntryTable& entries, const BankStatement& statement,
                 const ReconcileOptions& options, const StatementSpan& span,
                 Reconciliation& result) {
  MatchScope& scope = result.scope;
  scope.byBankDay = false;
  scope.checkAgeDays = MaxCheckAgeDays;
  bool anyRow = false;
  for (std::int32_t r = 1; r <= statement.RowCount(); ++r) {
    const auto at = static_cast<std::size_t>(r);
    scope.row[at] =
        result.rowCounts[at] && result.entryOfRow[at] == 0 && result.clearedEntryOfRow[at] == 0;
    anyRow = anyRow || scope.row[at];
  }
  if (!anyRow) return;
  bool anyEntry = false;
  for (std::int32_t k = 1; k < entries.nextEntry; ++k) {
    const auto at = static_cast<std::size_t>(k);
    const std::optional<std::int32_t> day = result.entryDay[at];
    scope.entry[at] = day && *day < span.firstDay && !result.entryCounts[at] &&
                      result.rowOfEntry[at] == 0 &&
                      (options.cleared == nullptr || options.cleared->LineOfEntry(k) == 0);
    anyEntry = anyEntry || scope.entry[at];
  }
  if (!anyEntry) return;
  result.matcher.Pair(entries, statement, scope, options.days, result.pairs);
  result.earlierEntryOfRow = result.pairs.entryOfRow;
}

}  // namespace

void Reconcile(const EntryTable& entries, const BankStatement& statement,
               const ReconcileOptions& options, Reconciliation& result) {
  Clear(result);
  for (std::int32_t k = 1; k < entries.nextEntry; ++k) {
    result.entryDay[static_cast<std::size_t>(k)] = EntryDay(entries, k);
  }
  const StatementSpan span = SpanOf(statement, options, result);
  PairClearedBefore(entries, statement, options, span, result);
  PairRows(entries, statement, options, span, result);
  Balance(entries, statement, options, span, result);
  PairEarlier(entries, statement, options, span, result);
}

}  // namespace tarvelonix
