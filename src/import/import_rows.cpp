// ChooseRows and ImportAnswers.
#include "import/import_rows.h"

#include <algorithm>

#include "dialogue/ledger.h"
#include "text/ledger_format.h"

namespace tarvelonix {

void ChooseRows(const BankStatement& statement, const EntryTable* entries, std::int32_t days,
                ImportChoice& choice) {
  const std::int32_t rows = statement.RowCount();
  const bool backwards = rows > 1 && statement.Row(1).day > statement.Row(rows).day;
  choice.count = 0;
  choice.leftOut = 0;
  choice.knownAt.fill(0);
  choice.daysAfter.fill(0);
  if (entries != nullptr) {
    choice.scope.row.fill(false);
    choice.scope.entry.fill(false);
    for (std::int32_t r = 1; r <= rows; ++r) choice.scope.row[static_cast<std::size_t>(r)] = true;
    for (std::int32_t k = 1; k < entries->nextEntry; ++k) {
      choice.scope.entry[static_cast<std::size_t>(k)] = true;
    }
    choice.matcher.Pair(*entries, statement, choice.scope, days, choice.pairs);
    for (std::int32_t r = 1; r <= rows; ++r) {
      const std::int32_t k = choice.pairs.entryOfRow[static_cast<std::size_t>(r)];
      if (k == 0) continue;
      choice.knownAt[static_cast<std::size_t>(r)] = k + FirstEntryLine - 1;
      choice.daysAfter[static_cast<std::size_t>(r)] = *EntryDay(*entries, k) - statement.Row(r).day;
      ++choice.leftOut;
    }
  }
  for (std::int32_t i = 0; i < rows; ++i) {
    const std::int32_t r = backwards ? rows - i : i + 1;
    if (choice.knownAt[static_cast<std::size_t>(r)] == 0) {
      choice.order[static_cast<std::size_t>(choice.count++)] = r;
    }
  }
  std::stable_sort(choice.order.begin(), choice.order.begin() + choice.count,
                   [&statement](std::int32_t a, std::int32_t b) {
                     return statement.Row(a).day < statement.Row(b).day;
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
