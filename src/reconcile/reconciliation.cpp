// Reconcile: the statement's days, the entries that take part, the pairs the
// one match rule finds, the balances.
#include "reconcile/reconciliation.h"

#include <algorithm>
#include <limits>

#include "bank/bank_date.h"

namespace tarvelonix {

void Reconcile(const EntryTable& entries, const BankStatement& statement,
               const ReconcileOptions& options, Reconciliation& result) {
  // Everything but the matcher's working tables, which it sets itself.
  result.rowOfEntry.fill(0);
  result.entryOfRow.fill(0);
  result.entryCounts.fill(false);
  result.rowCounts.fill(false);
  result.scope = MatchScope{};
  result.matched = result.entriesLacking = result.rowsLacking = 0;
  result.balanceCompared = false;
  result.ledgerBalance = result.statementBalance = 0;
  constexpr std::int32_t Never = std::numeric_limits<std::int32_t>::max();
  const std::int32_t through = options.throughDay.value_or(Never);

  // The statement's days, and its balance on the last of them: of the rows of
  // that day, the one the bank did last.
  std::int32_t firstDay = Never;
  std::int32_t lastDay = std::numeric_limits<std::int32_t>::min();
  const std::int32_t rows = statement.RowCount();
  const bool backwards = rows > 1 && statement.Row(1).day > statement.Row(rows).day;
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

  // The entries that take part. Without --through, an entry up to the
  // allowed days past the statement's last date may still be the one a row
  // stands for; it is listed only when it is.
  const std::int32_t matchEnd =
      options.throughDay || windowEnd == Never ? windowEnd : windowEnd + options.days;
  MatchScope& scope = result.scope;
  scope.row = result.rowCounts;
  const std::int32_t entryCount = entries.nextEntry - 1;
  for (std::int32_t k = 1; k <= entryCount; ++k) {
    const std::optional<std::int32_t> day = EntryDay(entries, k);
    const auto at = static_cast<std::size_t>(k);
    if (day && (*day < windowStart || *day > matchEnd)) continue;
    result.entryCounts[at] = !day || *day <= windowEnd;
    scope.entry[at] = true;
  }
  StatementPairs& pairs = result.pairs;
  result.matcher.Pair(entries, statement, scope, options.days, pairs);
  result.matched = pairs.count;
  result.rowOfEntry = pairs.rowOfEntry;
  result.entryOfRow = pairs.entryOfRow;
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
