// ReadLedger: the whole file is read first, then the beginning balance, then
// every code, then the TOTALS line, then every amount.
#include "ledger/ledger_reading.h"

#include "checks/amount_field.h"

namespace tarvelonix {

namespace {

std::optional<Amount> AmountAt(const LedgerLineText& line, std::size_t column) {
  return ConvertAmountField(AmountText(LineColumns(line, column, AmountFieldWidth)));
}

}  // namespace

std::optional<LedgerRefusal> ReadLedger(FileUnits& files, int unit, LineBuffer& buffer,
                                        EntryTable& entries, RunningTotals& totals) {
  auto line = [&buffer](std::int32_t j) -> LedgerLineText& {
    return buffer.lines[static_cast<std::size_t>(j)];
  };

  for (std::int32_t j = 1; j <= MaxLedgerLines; ++j) {
    if (files.ReadLine(unit, line(j), true) == -1) break;
    buffer.lineCount = j;
  }
  // A line beyond what the buffer holds would be lost by the rewrite.
  bool tooManyLines = false;
  if (buffer.lineCount == MaxLedgerLines) {
    LedgerLineText extra;
    tooManyLines = files.ReadLine(unit, extra, true) != -1;
  }
  files.Close(unit);
  if (tooManyLines) return LedgerRefusal::FileInError("More lines than a ledger can hold.");

  // A file of fewer than 5 lines still holds code-0 characters on line 5, which
  // the field check refuses.
  const std::optional<Amount> beginning = AmountAt(line(BalanceLineNumber), BalanceColumn);
  if (!beginning) return LedgerRefusal::FileInError(NonNumericalCharacter);
  entries.balance[0] = *beginning;

  if (buffer.lineCount < HeaderLineCount + TrailerLineCount) {
    return LedgerRefusal::FileInError("Too few lines for a ledger.");
  }
  const std::int32_t lastEntryLine = buffer.lineCount - TrailerLineCount;

  for (std::int32_t j = FirstEntryLine; j <= lastEntryLine; ++j) {
    const auto k = static_cast<std::size_t>(j - HeaderLineCount);
    entries.date[k].Assign(LineColumns(line(j), EntryDateColumn, EntryDate::Length));
    entries.code[k].Assign(LineColumns(line(j), EntryCodeColumn, TransactionCode::Length));
    if (!IsEntryCode(entries.code[k])) return LedgerRefusal::CodeNotDOrC(entries.date[k]);
  }

  // The trailer is found by its place; a last line that is no TOTALS line means
  // the file lost its end, and the last entry would be taken for it.
  if (!SameText(LineColumns(line(buffer.lineCount), TotalsLabelColumn, TotalsLabel.size()),
                TotalsLabel)) {
    return LedgerRefusal::FileInError("TOTALS line not found.");
  }

  for (std::int32_t j = FirstEntryLine; j <= lastEntryLine; ++j) {
    const std::int32_t k = j - HeaderLineCount;
    const bool credit = IsCreditCode(entries.code[static_cast<std::size_t>(k)]);
    const std::optional<Amount> amount = AmountAt(line(j), credit ? CreditColumn : DebitColumn);
    if (!amount) return LedgerRefusal::FileInError(NonNumericalCharacter);
    if (credit) {
      MakeCredit(entries, totals, k, *amount);
    } else {
      MakeDebit(entries, totals, k, *amount);
    }
  }

  entries.nextEntry = buffer.lineCount - (HeaderLineCount + TrailerLineCount) + 1;
  return std::nullopt;
}

}  // namespace tarvelonix
