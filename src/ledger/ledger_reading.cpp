// ReadLedger: the whole file is read first, then the beginning balance, then
// every code, then the TOTALS line, then every amount.
#include "ledger/ledger_reading.h"

#include "checks/amount_field.h"

namespace tarvelonix {

namespace {

std::optional<Amount> AmountAt(const LedgerLineText& line, std::size_t column) {
  return ConvertAmountField(AmountText(LineColumns(line, column, AmountFieldWidth)));
}

// The columns of an amount field that refuse it: its first character that is
// no blank, digit or point, or the whole field when the characters pass but
// the number does not.
void RefusedColumns(const LedgerLineText& line, std::size_t column, LedgerFinding& finding) {
  const std::size_t at =
      RefusedCharacterIndex(AmountText(LineColumns(line, column, AmountFieldWidth)));
  const auto first = static_cast<std::int32_t>(column);
  if (at < AmountFieldWidth) {
    finding.firstColumn = finding.lastColumn = first + static_cast<std::int32_t>(at);
  } else {
    finding.firstColumn = first;
    finding.lastColumn = first + static_cast<std::int32_t>(AmountFieldWidth) - 1;
  }
}

// The first refusal, and every fault when findings are kept.
class FaultLog {
 public:
  explicit FaultLog(LedgerFindings* findings) : findings_(findings) {
    if (findings_ != nullptr) findings_->Clear();
  }

  // True when the reading stops here: at the first fault, unless every fault is kept.
  bool Stop(const LedgerRefusal& refusal, const LedgerFinding& where) {
    if (!first_) first_ = refusal;
    if (findings_ == nullptr) return true;
    LedgerFinding finding = where;
    finding.refusal = refusal;
    findings_->Add(finding);
    return false;
  }
  const std::optional<LedgerRefusal>& First() const { return first_; }

 private:
  LedgerFindings* findings_;
  std::optional<LedgerRefusal> first_;
};

}  // namespace

std::optional<LedgerRefusal> ReadLedger(FileUnits& files, int unit, LineBuffer& buffer,
                                        EntryTable& entries, RunningTotals& totals,
                                        LedgerFindings* findings) {
  auto line = [&buffer](std::int32_t j) -> LedgerLineText& {
    return buffer.lines[static_cast<std::size_t>(j)];
  };
  FaultLog faults(findings);

  for (std::int32_t j = 1; j <= MaxLedgerLines; ++j) {
    if (!files.ReadLine(unit, line(j), true)) break;
    buffer.lineCount = j;
  }
  // A line beyond what the buffer holds would be lost by the rewrite.
  bool tooManyLines = false;
  if (buffer.lineCount == MaxLedgerLines) {
    LedgerLineText extra;
    tooManyLines = files.ReadLine(unit, extra, true);
  }
  const bool lineTooLong = files.LineTooLong(unit);
  files.Close(unit);
  // A line that runs on was not read to its end, nor anything after it: what
  // the file holds beyond it is unknown, and a rewrite would drop it.
  if (lineTooLong &&
      faults.Stop(LedgerRefusal::FileInError("A line longer than a ledger can hold."),
                  {FindingKind::LineTooLong, buffer.lineCount + 1, 0, 0, {}})) {
    return faults.First();
  }
  if (tooManyLines && faults.Stop(LedgerRefusal::FileInError("More lines than a ledger can hold."),
                                  {FindingKind::TooManyLines, MaxLedgerLines + 1, 0, 0, {}})) {
    return faults.First();
  }

  // A file of fewer than 5 lines still holds code-0 characters on line 5, which
  // the field check refuses.
  const std::optional<Amount> beginning = AmountAt(line(BalanceLineNumber), BalanceColumn);
  if (beginning) {
    entries.balance[0] = *beginning;
  } else {
    LedgerFinding where{FindingKind::BalanceRefused, BalanceLineNumber, 0, 0, {}};
    RefusedColumns(line(BalanceLineNumber), BalanceColumn, where);
    if (buffer.lineCount < BalanceLineNumber) where.kind = FindingKind::TooFewLines;
    if (faults.Stop(LedgerRefusal::FileInError(NonNumericalCharacter), where)) {
      return faults.First();
    }
    entries.balance[0] = 0;
  }

  if (buffer.lineCount < HeaderLineCount + TrailerLineCount) {
    // A short file has nothing more to look at: whatever it lacks is its fault.
    if (beginning || buffer.lineCount >= BalanceLineNumber) {
      (void)faults.Stop(LedgerRefusal::FileInError("Too few lines for a ledger."),
                        {FindingKind::TooFewLines, buffer.lineCount + 1, 0, 0, {}});
    }
    return faults.First();
  }
  const std::int32_t lastEntryLine = buffer.lineCount - TrailerLineCount;

  for (std::int32_t j = FirstEntryLine; j <= lastEntryLine; ++j) {
    const auto k = static_cast<std::size_t>(j - HeaderLineCount);
    entries.date[k].Assign(LineColumns(line(j), EntryDateColumn, EntryDate::Length));
    entries.code[k].Assign(LineColumns(line(j), EntryCodeColumn, TransactionCode::Length));
    if (!IsEntryCode(entries.code[k]) && faults.Stop(LedgerRefusal::CodeNotDOrC(entries.date[k]),
                                                     {FindingKind::CodeNotDOrC,
                                                      j,
                                                      static_cast<std::int32_t>(EntryCodeColumn),
                                                      static_cast<std::int32_t>(EntryCodeColumn),
                                                      {}})) {
      return faults.First();
    }
  }

  // The trailer is found by its place; a last line that is no TOTALS line means
  // the file lost its end, and the last entry would be taken for it.
  if (!SameText(LineColumns(line(buffer.lineCount), TotalsLabelColumn, TotalsLabel.size()),
                TotalsLabel) &&
      faults.Stop(LedgerRefusal::FileInError("TOTALS line not found."),
                  {FindingKind::TotalsMissing,
                   buffer.lineCount,
                   static_cast<std::int32_t>(TotalsLabelColumn),
                   static_cast<std::int32_t>(TotalsLabelColumn + TotalsLabel.size() - 1),
                   {}})) {
    return faults.First();
  }

  for (std::int32_t j = FirstEntryLine; j <= lastEntryLine; ++j) {
    const std::int32_t k = j - HeaderLineCount;
    const TransactionCode& code = entries.code[static_cast<std::size_t>(k)];
    if (!IsEntryCode(code)) continue;  // only when every fault is kept
    const bool credit = IsCreditCode(code);
    const std::size_t column = credit ? CreditColumn : DebitColumn;
    const std::optional<Amount> amount = AmountAt(line(j), column);
    if (!amount) {
      LedgerFinding where{
          credit ? FindingKind::CreditRefused : FindingKind::DebitRefused, j, 0, 0, {}};
      RefusedColumns(line(j), column, where);
      if (faults.Stop(LedgerRefusal::FileInError(NonNumericalCharacter), where)) {
        return faults.First();
      }
      continue;
    }
    if (credit) {
      MakeCredit(entries, totals, k, *amount);
    } else {
      MakeDebit(entries, totals, k, *amount);
    }
  }

  entries.nextEntry = buffer.lineCount - (HeaderLineCount + TrailerLineCount) + 1;
  return faults.First();
}

}  // namespace tarvelonix
