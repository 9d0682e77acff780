// ChooseRows and ImportAnswers.
#include "import/import_rows.h"

#include <algorithm>

#include "bank/balance_chain.h"
#include "dialogue/ledger.h"
#include "text/ledger_format.h"

namespace tarvelonix {

void ChooseRows(const BankStatement& statement, const EntryTable* entries, ImportChoice& choice) {
  const std::int32_t rows = statement.RowCount();
  // Newest first as the bank's balances show, else as the dates run.
  const bool backwards = RunsBackwards(statement);
  choice.count = 0;
  for (std::int32_t i = 0; i < rows; ++i) {
    choice.order[static_cast<std::size_t>(i)] = backwards ? rows - i : i + 1;
    choice.knownAt[static_cast<std::size_t>(i + 1)] = 0;
  }
  std::stable_sort(choice.order.begin(), choice.order.begin() + rows,
                   [&statement](std::int32_t a, std::int32_t b) {
                     const BankRow& first = statement.Row(a);
                     const BankRow& second = statement.Row(b);
                     if (first.day != second.day) return first.day < second.day;
                     // Within a day, the times the bank gives (a row without one at its start).
                     return (first.hasTime ? first.secondOfDay : 0) <
                            (second.hasTime ? second.secondOfDay : 0);
                   });
  std::array<bool, MaxLedgerLines + 1> used{};
  for (std::int32_t i = 0; i < rows; ++i) {
    const std::int32_t r = choice.order[static_cast<std::size_t>(i)];
    const BankRow& row = statement.Row(r);
    if (entries != nullptr) {
      const Amount held = HeldAmount(row.cents);
      std::int32_t found = 0;
      for (std::int32_t k = 1; k < entries->nextEntry && found == 0; ++k) {
        const auto at = static_cast<std::size_t>(k);
        if (used[at] || entries->code[at][0] != row.letter ||
            !SameText(entries->date[at], row.date)) {
          continue;
        }
        const Amount amount = row.letter == CreditMark ? entries->credit[at] : entries->debit[at];
        if (amount == held) found = k;
      }
      if (found != 0) {
        used[static_cast<std::size_t>(found)] = true;
        choice.knownAt[static_cast<std::size_t>(r)] = found + FirstEntryLine - 1;
        continue;
      }
    }
    choice.order[static_cast<std::size_t>(choice.count++)] = r;
  }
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
