// ReloadLedger: the whole file is read first, then the beginning balance, then
// every code, then every amount, so that only the first fault in that order is told.
#include "dialogue/reload.h"

#include "checks/amount_field.h"
#include "records/ledger_lines.h"

namespace tarvelonix {

namespace {

// Columns (from 1) of a buffered line, as a view.
std::string_view Columns(const LedgerLineText& line, std::size_t first, std::size_t width) {
  return line.View().substr(first - 1, width);
}

void ReportFileError(Console& console, std::string_view reason) {
  console.WriteBlankLines(2);
  console.WriteIndentedLine({"Error found in file."});
  console.WriteIndentedLine({reason});
  console.WriteIndentedLine({"Check file and correct."});
}

bool IsEntryCode(char first) { return first == 'D' || first == 'C'; }

}  // namespace

ReloadResult ReloadLedger(Console& console, FileUnits& files, Ledger& ledger) {
  LineBuffer& buffer = ledger.buffer;
  EntryTable& entries = ledger.entries;
  auto line = [&buffer](std::int32_t j) -> LedgerLineText& {
    return buffer.lines[static_cast<std::size_t>(j)];
  };

  for (std::int32_t j = 1; j <= MaxLedgerLines; ++j) {
    if (files.ReadLine(LedgerUnit, line(j), true) == -1) break;
    buffer.lineCount = j;
  }
  // A line beyond what the buffer holds would be lost by the rewrite.
  bool tooManyLines = false;
  if (buffer.lineCount == MaxLedgerLines) {
    LedgerLineText extra;
    tooManyLines = files.ReadLine(LedgerUnit, extra, true) != -1;
  }
  files.Close(LedgerUnit);
  if (tooManyLines) {
    ReportFileError(console, "More lines than a ledger can hold.");
    return ReloadResult::Abandoned;
  }

  // A file of fewer than 5 lines still holds code-0 characters on line 5, which
  // the field check refuses.
  ledger.inputField.Assign(Columns(line(5), BalanceColumn, AmountFieldWidth));
  Amount beginning = 0;
  if (CheckAmountField(beginning, ledger.inputField, console) == 1) return ReloadResult::Abandoned;
  ledger.header.beginningBalance = beginning;
  entries.balance[0] = beginning;

  if (buffer.lineCount < HeaderLineCount + TrailerLineCount) {
    ReportFileError(console, "Too few lines for a ledger.");
    return ReloadResult::Abandoned;
  }
  const std::int32_t lastEntryLine = buffer.lineCount - TrailerLineCount;

  for (std::int32_t j = FirstEntryLine; j <= lastEntryLine; ++j) {
    const auto k = static_cast<std::size_t>(j - HeaderLineCount);
    entries.date[k].Assign(Columns(line(j), EntryDateColumn, EntryDate::Length));
    entries.code[k].Assign(Columns(line(j), EntryCodeColumn, TransactionCode::Length));
    if (!IsEntryCode(entries.code[k][0])) {
      console.WriteBlankLines(2);
      console.WriteIndentedLine({"Transaction no.does not begin with D or C."});
      console.WriteBlankLines(1);
      console.WriteIndentedLine({"Correct trans no. on date: ", entries.date[k]});
      return ReloadResult::Abandoned;
    }
  }

  // The trailer is found by its place; a last line that is no TOTALS line means
  // the file lost its end, and the last entry would be taken for it.
  if (!SameText(Columns(line(buffer.lineCount), TotalsLabelColumn, TotalsLabel.size()),
                TotalsLabel)) {
    ReportFileError(console, "TOTALS line not found.");
    return ReloadResult::Abandoned;
  }

  for (std::int32_t j = FirstEntryLine; j <= lastEntryLine; ++j) {
    const std::int32_t k = j - HeaderLineCount;
    const bool credit = entries.code[static_cast<std::size_t>(k)][0] == 'C';
    ledger.inputField.Assign(
        Columns(line(j), credit ? CreditColumn : DebitColumn, AmountFieldWidth));
    Amount amount = 0;
    if (CheckAmountField(amount, ledger.inputField, console) == 1) {
      return ReloadResult::Abandoned;
    }
    if (credit) {
      MakeCredit(ledger, k, amount);
    } else {
      MakeDebit(ledger, k, amount);
    }
  }

  entries.nextEntry = buffer.lineCount - (HeaderLineCount + TrailerLineCount) + 1;
  return ReloadResult::Reloaded;
}

}  // namespace tarvelonix
