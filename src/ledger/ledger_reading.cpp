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

LedgerLineText& LineOf(LineBuffer& buffer, std::int32_t j) {
  return buffer.lines[static_cast<std::size_t>(j)];
}
const LedgerLineText& LineOf(const LineBuffer& buffer, std::int32_t j) {
  return buffer.lines[static_cast<std::size_t>(j)];
}

// The steps of the reading, in its order; each answers true where the reading
// stops (at its first fault, unless every fault is kept).

// Every line into the buffer, and the unit closed.
bool ReadLines(FileUnits& files, int unit, LineBuffer& buffer, FaultLog& faults) {
  for (std::int32_t j = 1; j <= MaxLedgerLines; ++j) {
    if (!files.ReadLine(unit, LineOf(buffer, j), true)) break;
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
    return true;
  }
  return tooManyLines &&
         faults.Stop(LedgerRefusal::FileInError("More lines than a ledger can hold."),
                     {FindingKind::TooManyLines, MaxLedgerLines + 1, 0, 0, {}});
}

// The beginning balance into balance[0]; `taken` says whether its field passed.
bool TakeBeginningBalance(const LineBuffer& buffer, EntryTable& entries, FaultLog& faults,
                          bool& taken) {
  // A file of fewer than 5 lines still holds code-0 characters on line 5, which
  // the field check refuses.
  const std::optional<Amount> beginning =
      AmountAt(LineOf(buffer, BalanceLineNumber), BalanceColumn);
  taken = beginning.has_value();
  if (beginning) {
    entries.balance[0] = *beginning;
    return false;
  }
  LedgerFinding where{FindingKind::BalanceRefused, BalanceLineNumber, 0, 0, {}};
  RefusedColumns(LineOf(buffer, BalanceLineNumber), BalanceColumn, where);
  if (buffer.lineCount < BalanceLineNumber) where.kind = FindingKind::TooFewLines;
  if (faults.Stop(LedgerRefusal::FileInError(NonNumericalCharacter), where)) return true;
  entries.balance[0] = 0;
  return false;
}

std::int32_t LastEntryLine(const LineBuffer& buffer) { return buffer.lineCount - TrailerLineCount; }

// Each entry's date and code into the table, every code a D or a C.
bool TakeCodes(const LineBuffer& buffer, EntryTable& entries, FaultLog& faults) {
  const std::int32_t lastEntryLine = LastEntryLine(buffer);
  for (std::int32_t j = FirstEntryLine; j <= lastEntryLine; ++j) {
    const auto k = static_cast<std::size_t>(j - HeaderLineCount);
    entries.date[k].Assign(LineColumns(LineOf(buffer, j), EntryDateColumn, EntryDate::Length));
    entries.code[k].Assign(
        LineColumns(LineOf(buffer, j), EntryCodeColumn, TransactionCode::Length));
    if (!IsEntryCode(entries.code[k]) && faults.Stop(LedgerRefusal::CodeNotDOrC(entries.date[k]),
                                                     {FindingKind::CodeNotDOrC,
                                                      j,
                                                      static_cast<std::int32_t>(EntryCodeColumn),
                                                      static_cast<std::int32_t>(EntryCodeColumn),
                                                      {}})) {
      return true;
    }
  }
  return false;
}

// The trailer is found by its place; a last line that is no TOTALS line means
// the file lost its end, and the last entry would be taken for it.
bool FindTotalsLine(const LineBuffer& buffer, FaultLog& faults) {
  return !SameText(
             LineColumns(LineOf(buffer, buffer.lineCount), TotalsLabelColumn, TotalsLabel.size()),
             TotalsLabel) &&
         faults.Stop(LedgerRefusal::FileInError("TOTALS line not found."),
                     {FindingKind::TotalsMissing,
                      buffer.lineCount,
                      static_cast<std::int32_t>(TotalsLabelColumn),
                      static_cast<std::int32_t>(TotalsLabelColumn + TotalsLabel.size() - 1),
                      {}});
}

// Each amount on its entry's side, through MakeCredit and MakeDebit.
bool TakeAmounts(const LineBuffer& buffer, EntryTable& entries, RunningTotals& totals,
                 FaultLog& faults) {
  const std::int32_t lastEntryLine = LastEntryLine(buffer);
  for (std::int32_t j = FirstEntryLine; j <= lastEntryLine; ++j) {
    const std::int32_t k = j - HeaderLineCount;
    const TransactionCode& code = entries.code[static_cast<std::size_t>(k)];
    if (!IsEntryCode(code)) continue;  // only when every fault is kept
    const bool credit = IsCreditCode(code);
    const std::size_t column = credit ? CreditColumn : DebitColumn;
    const std::optional<Amount> amount = AmountAt(LineOf(buffer, j), column);
    if (!amount) {
      LedgerFinding where{
          credit ? FindingKind::CreditRefused : FindingKind::DebitRefused, j, 0, 0, {}};
      RefusedColumns(LineOf(buffer, j), column, where);
      if (faults.Stop(LedgerRefusal::FileInError(NonNumericalCharacter), where)) return true;
      continue;
    }
    if (credit) {
      MakeCredit(entries, totals, k, *amount);
    } else {
      MakeDebit(entries, totals, k, *amount);
    }
  }
  return false;
}

}  // namespace

std::optional<LedgerRefusal> ReadLedger(FileUnits& files, int unit, LineBuffer& buffer,
                                        EntryTable& entries, RunningTotals& totals,
                                        LedgerFindings* findings) {
  FaultLog faults(findings);
  if (ReadLines(files, unit, buffer, faults)) return faults.First();
  bool beginningTaken = false;
  if (TakeBeginningBalance(buffer, entries, faults, beginningTaken)) return faults.First();
  if (buffer.lineCount < HeaderLineCount + TrailerLineCount) {
    // A short file has nothing more to look at: whatever it lacks is its fault.
    if (beginningTaken || buffer.lineCount >= BalanceLineNumber) {
      (void)faults.Stop(LedgerRefusal::FileInError("Too few lines for a ledger."),
                        {FindingKind::TooFewLines, buffer.lineCount + 1, 0, 0, {}});
    }
    return faults.First();
  }
  if (TakeCodes(buffer, entries, faults) || FindTotalsLine(buffer, faults) ||
      TakeAmounts(buffer, entries, totals, faults)) {
    return faults.First();
  }
  entries.nextEntry = buffer.lineCount - (HeaderLineCount + TrailerLineCount) + 1;
  return faults.First();
}

}  // namespace tarvelonix
