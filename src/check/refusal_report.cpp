// The text of each fault that makes the old road refuse a ledger.
#include "check/refusal_report.h"

#include <ostream>
#include <string>

#include "check/check_text.h"
#include "check/finding_report.h"
#include "system/line_reader.h"
#include "text/ledger_format.h"

namespace tarvelonix {

namespace {

std::string RefusalQuote(const LedgerRefusal& refusal) {
  std::string quote = " (tarvelonix: \"";
  for (std::size_t i = 0; i < refusal.LineCount(); ++i) {
    const RefusalLine line = refusal.Line(i);
    if (i > 0) quote += ' ';
    quote += std::string(line.text) + std::string(line.field);
  }
  return quote + "\")";
}

// "columns 30 to 39": where a field of the given width begins and ends.
std::string ColumnSpan(std::size_t first, std::size_t width) {
  return "columns " + std::to_string(first) + " to " + std::to_string(first + width - 1);
}

}  // namespace

void ReportRefusalFinding(FindingOutput& out, std::string_view name, const LedgerTables& tables,
                          const LedgerFinding& finding) {
  const std::string_view line = HeldLine(tables, finding.line);
  std::string text;
  std::string mend;
  const std::string_view field =
      finding.firstColumn > 0
          ? Columns(line, static_cast<std::size_t>(finding.firstColumn),
                    static_cast<std::size_t>(finding.lastColumn - finding.firstColumn + 1))
          : std::string_view();
  const bool oneCharacter = finding.firstColumn > 0 && finding.firstColumn == finding.lastColumn;
  const char refused = oneCharacter && static_cast<std::size_t>(finding.firstColumn) <= line.size()
                           ? line[static_cast<std::size_t>(finding.firstColumn - 1)]
                           : ' ';
  switch (finding.kind) {
    case FindingKind::TooManyLines:
      text = "more than " + std::to_string(MaxLedgerLines) +
             " lines: a ledger is read up to line " + std::to_string(MaxLedgerLines) + " only";
      mend = "a ledger holds at most " +
             std::to_string(MaxLedgerLines - HeaderLineCount - TrailerLineCount) +
             " entries; begin a new ledger for the later ones";
      break;
    case FindingKind::LineTooLong:
      text = "the line runs on past " + std::to_string(LongestLineBytes) +
             " bytes without a line end: the file is read no further";
      mend = "a ledger line is 80 characters; cut the line, or restore the ledger from a copy";
      break;
    case FindingKind::TooFewLines:
      text = tables.buffer.lineCount == 0
                 ? std::string("the file is empty: a ledger has at least ") +
                       std::to_string(HeaderLineCount + TrailerLineCount) + " lines"
                 : "the file ends after line " + std::to_string(tables.buffer.lineCount) +
                       ": a ledger has at least " +
                       std::to_string(HeaderLineCount + TrailerLineCount) + " lines";
      mend =
          "a ledger is its nine header lines, its entries, two separator lines and the TOTALS "
          "line";
      break;
    case FindingKind::BalanceRefused:
      text = oneCharacter ? "the beginning balance holds " + Character(refused) +
                                ", which is no digit, blank or point"
                          : "the beginning balance " + Quoted(Trimmed(field)) +
                                " is no single amount the ledger can show";
      mend = "write the beginning balance in " + ColumnSpan(BalanceColumn, AmountWidth) +
             " with digits and one point only";
      break;
    case FindingKind::CodeNotDOrC: {
      const std::string_view code = Trimmed(Columns(line, EntryCodeColumn, EntryCodeWidth));
      if (code.empty()) {
        text = "a line among the entries has no code in " +
               ColumnSpan(EntryCodeColumn, EntryCodeWidth);
        mend = "remove the line, or give it the date, code and amount of an entry";
      } else {
        text = "the code " + Quoted(code) + " begins with neither D nor C";
        mend = refused == 'd' || refused == 'c'
                   ? "begin the code with a capital D (a debit) or C (a credit)"
                   : "begin the code in column " + std::to_string(EntryCodeColumn) +
                         " with D for a debit or C for a credit";
      }
      break;
    }
    case FindingKind::TotalsMissing:
      text = "the last line is no TOTALS line (TOTALS in " +
             ColumnSpan(TotalsLabelColumn, TotalsLabel.size()) + ")";
      mend =
          "end the ledger with two separator lines \". \" and its TOTALS line, with nothing "
          "after it";
      break;
    case FindingKind::CreditRefused:
    case FindingKind::DebitRefused: {
      const bool credit = finding.kind == FindingKind::CreditRefused;
      const std::string what = credit ? "the credit" : "the debit";
      text = oneCharacter
                 ? what + " holds " + Character(refused) + ", which is no digit, blank or point"
                 : what + " " + Quoted(Trimmed(field)) + " is no single amount the ledger can show";
      if (refused == '-') {
        mend = credit ? "an amount has no sign: a debit is an entry whose code begins with D"
                      : "an amount has no sign: a credit is an entry whose code begins with C";
      } else {
        mend = "write the " + std::string(credit ? "credit" : "debit") + " in " +
               ColumnSpan(credit ? CreditColumn : DebitColumn, AmountWidth) +
               " with digits and one point only";
      }
      break;
    }
  }
  text += RefusalQuote(*finding.refusal);
  const bool showLine = finding.line >= 1 && finding.line <= tables.buffer.lineCount;
  out.Report(
      {name, showLine ? finding.line : 0, showLine ? finding.firstColumn : 0, finding.lastColumn},
      Severity::Error, text, showLine ? line : std::string_view(), mend);
}

}  // namespace tarvelonix
