// ChooseRows and ImportAnswers.
#include "import/import_rows.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "bank/balance_chain.h"
#include "dialogue/ledger.h"
#include "text/ledger_format.h"

namespace tarvelonix {

namespace {

// The rows just paired, as rows left out: the entry's line and how far its
// date is from the row's.
void TakeKnown(const BankStatement& statement, const EntryTable& entries, ImportChoice& choice) {
  for (std::int32_t r = 1; r <= statement.RowCount(); ++r) {
    const std::int32_t k = choice.pairs.entryOfRow[static_cast<std::size_t>(r)];
    if (k == 0) continue;
    choice.knownAt[static_cast<std::size_t>(r)] = k + FirstEntryLine - 1;
    choice.daysAfter[static_cast<std::size_t>(r)] = *EntryDay(entries, k) - statement.Row(r).day;
    choice.entryTaken[static_cast<std::size_t>(k)] = true;
    ++choice.leftOut;
  }
}

// With a cleared list, the entries it says are still outstanding from before
// the file's first day may be rows of it however late the bank booked them,
// as the reconcile pairs them.
void PairOlderOutstanding(const BankStatement& statement, const EntryTable& entries,
                          const ClearedList& cleared, ImportChoice& choice) {
  if (!cleared.FromDay()) return;
  choice.scope.byBankDay = false;
  std::int32_t firstDay = std::numeric_limits<std::int32_t>::max();
  for (std::int32_t r = 1; r <= statement.RowCount(); ++r) {
    const auto at = static_cast<std::size_t>(r);
    choice.scope.row[at] = choice.knownAt[at] == 0;
    firstDay = std::min(firstDay, statement.Row(r).day);
  }
  bool any = false;
  for (std::int32_t k = 1; k < entries.nextEntry; ++k) {
    const auto at = static_cast<std::size_t>(k);
    // The date is read only for an entry that may still take part.
    choice.scope.entry[at] = false;
    if (choice.entryTaken[at] || cleared.LineOfEntry(k) != 0) continue;
    const std::optional<std::int32_t> day = EntryDay(entries, k);
    choice.scope.entry[at] = day && *day >= *cleared.FromDay() && *day < firstDay;
    any = any || choice.scope.entry[at];
  }
  if (!any) return;
  choice.scope.checkAgeDays = AnyMatchDistance;
  choice.matcher.Pair(entries, statement, choice.scope, AnyMatchDistance, choice.pairs);
  TakeKnown(statement, entries, choice);
}

}  // namespace

void ChooseRows(const BankStatement& statement, const EntryTable* entries, std::int32_t days,
                const ClearedList* cleared, ImportChoice& choice) {
  const std::int32_t rows = statement.RowCount();
  // Newest first as the bank's balances show, else as the dates run.
  OrderAsTheBankDid(statement, choice.bankOrder);
  choice.count = 0;
  choice.leftOut = 0;
  choice.knownAt.fill(0);
  choice.daysAfter.fill(0);
  choice.entryTaken.fill(false);
  if (entries != nullptr) {
    // First the rows that repeat entries an earlier statement cleared, by the
    // day the bank booked them then; then every other entry by the rule.
    if (cleared != nullptr) {
      std::array<bool, MaxBankRows + 1>& all = choice.allRows;
      all.fill(false);
      for (std::int32_t r = 1; r <= rows; ++r) all[static_cast<std::size_t>(r)] = true;
      // Every other entry competes on its own date: the nearest decides.
      std::array<bool, MaxLedgerLines + 1>& competing = choice.competing;
      for (std::int32_t k = 0; k < entries->nextEntry; ++k) {
        competing[static_cast<std::size_t>(k)] = k > 0;
      }
      if (ClearedScope(*cleared, *entries, statement, all, competing, days, choice.scope)) {
        choice.matcher.Pair(*entries, statement, choice.scope, days, choice.pairs);
        // Only the rows that are entries cleared before are left out now.
        for (std::int32_t r = 1; r <= rows; ++r) {
          std::int32_t& k = choice.pairs.entryOfRow[static_cast<std::size_t>(r)];
          if (k != 0 && cleared->LineOfEntry(k) == 0) {
            k = 0;
            --choice.pairs.count;
          }
        }
        TakeKnown(statement, *entries, choice);
      }
    }
    choice.scope = MatchScope{};
    for (std::int32_t r = 1; r <= rows; ++r) {
      choice.scope.row[static_cast<std::size_t>(r)] =
          choice.knownAt[static_cast<std::size_t>(r)] == 0;
    }
    for (std::int32_t k = 1; k < entries->nextEntry; ++k) {
      choice.scope.entry[static_cast<std::size_t>(k)] =
          cleared == nullptr || cleared->LineOfEntry(k) == 0;
    }
    choice.matcher.Pair(*entries, statement, choice.scope, days, choice.pairs);
    TakeKnown(statement, *entries, choice);
    if (cleared != nullptr) PairOlderOutstanding(statement, *entries, *cleared, choice);
  }
  for (std::int32_t i = 0; i < rows; ++i) {
    const std::int32_t r = choice.bankOrder.row[static_cast<std::size_t>(i + 1)];
    if (choice.knownAt[static_cast<std::size_t>(r)] == 0) {
      choice.order[static_cast<std::size_t>(choice.count++)] = r;
    }
  }
  std::stable_sort(choice.order.begin(), choice.order.begin() + choice.count,
                   [&statement](std::int32_t a, std::int32_t b) {
                     const BankRow& first = statement.Row(a);
                     const BankRow& second = statement.Row(b);
                     if (first.day != second.day) return first.day < second.day;
                     // Within a day, the times the bank gives (a row without one at its start).
                     return (first.hasTime ? first.secondOfDay : 0) <
                            (second.hasTime ? second.secondOfDay : 0);
                   });
}

std::string ImportAnswers(const BankStatement& statement, const ImportChoice& choice,
                          const NewLedgerAnswers* header, std::int32_t entriesBefore) {
  std::string typed;
  const auto line = [&typed](std::string_view text) {
    typed.append(text);
    typed.push_back('\n');
  };
  if (header != nullptr) {
    line("NEW");
    line("");
    line(header->accountName);
    line(header->accountId);
    line(header->openingDate);
    line(TrimBlanks(AmountAnswerFor(header->beginningBalance).View()));
  } else {
    line("OLD");
    line("");
  }
  for (std::int32_t i = 0; i < choice.count; ++i) {
    const BankRow& row = statement.Row(choice.order[static_cast<std::size_t>(i)]);
    line(row.date.View());
    line(TrimBlanks(row.code.View()));
    line(TrimBlanks(AmountAnswerFor(row.cents).View()));
  }
  // After the last entry the console takes, the ledger is written at once.
  if (entriesBefore + choice.count < LastEntryIndex) line("WRITE");
  return typed;
}

}  // namespace tarvelonix
