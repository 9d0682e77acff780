// The text of each fault that makes the old road refuse a ledger.
#include "check/refusal_report.h"

#include <cstdio>
#include <optional>
#include <ostream>
#include <string>

#include "check/check_text.h"
#include "check/finding_report.h"
#include "system/line_reader.h"
#include "text/amount_text.h"
#include "text/ledger_format.h"
#include "text/text_field.h"

namespace tarvelonix {

namespace {

// Joins the refusal's lines, one blank between them, into a tail for the finding's text. A line's
// field follows its text directly, so a blank wanted between those two must already be in the
// text.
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
  // Both ends count, hence the 1 taken off: first column 30 and width 10 give 30 + 10 - 1 = 39.
  return "columns " + std::to_string(first) + " to " + std::to_string(first + width - 1);
}

// The figure a column of digits and at most one point is held as, where
// that is past what the column shows (9999999.99 is held as 10000000.00);
// nothing for any other column, whose characters are its fault.
std::optional<std::string> HeldPastTheColumn(std::string_view field) {
  // The characters are checked before the amount is parsed, so a letter, a sign or a second point
  // gives nothing here and AmountMend falls back to its plain advice.
  int points = 0;
  for (const char c : field) {
    if (c == '.') {
      ++points;
    } else if (c != ' ' && !IsDigit(c)) {
      return std::nullopt;
    }
  }
  if (points > 1) return std::nullopt;
  const ParsedAmount held = ParseAmount(field);
  // A field that does not parse, or whose amount still fits the column, is no case of a figure
  // grown past it.
  if (held.fault != AmountFault::None || FitsAmountField(held.value)) return std::nullopt;
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(held.value));
  return std::string(text);
}

// The mend of an amount column that holds no amount the ledger can show.
std::string AmountMend(std::string_view field, std::string_view what, std::size_t column) {
  // This case comes first because the characters of such a field are all allowed ones: advice to
  // keep to digits and one point would not help with 9999999.99.
  if (const std::optional<std::string> held = HeldPastTheColumn(field)) {
    return "the ledger holds " + std::string(Trimmed(field)) + " as " + *held + ", more than " +
           ColumnSpan(column, AmountWidth) + " show: write a " + std::string(what) + " below that";
  }
  return "write the " + std::string(what) + " in " + ColumnSpan(column, AmountWidth) +
         " with digits and one point only";
}

}  // namespace

// Chooses text and mend by the kind of fault, adds the program's own words and reports one error.
// The finding must carry its refusal, which is dereferenced at the end whatever the kind.
void ReportRefusalFinding(FindingOutput& out, std::string_view name, const LedgerTables& tables,
                          const LedgerFinding& finding) {
  const std::string_view line = HeldLine(tables, finding.line);
  std::string text;
  std::string mend;
  // A first column of 0 means the fault has no columns, and the field stays empty. Otherwise both
  // ends belong to it: 30 to 39 is a width of 39 - 30 + 1 = 10.
  const std::string_view field =
      finding.firstColumn > 0
          ? Columns(line, static_cast<std::size_t>(finding.firstColumn),
                    static_cast<std::size_t>(finding.lastColumn - finding.firstColumn + 1))
          : std::string_view();
  const bool oneCharacter = finding.firstColumn > 0 && finding.firstColumn == finding.lastColumn;
  // Columns count from 1, the view from 0. The length is tested before the view is indexed, so a
  // column past the end of the line counts as a blank.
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
      mend = AmountMend(field, "beginning balance", BalanceColumn);
      break;
    case FindingKind::CodeNotDOrC: {
      // The code is cut from its own columns, because the finding's columns may cover just one
      // refused character.
      const std::string_view code = Trimmed(Columns(line, EntryCodeColumn, EntryCodeWidth));
      if (code.empty()) {
        text = "a line among the entries has no code in " +
               ColumnSpan(EntryCodeColumn, EntryCodeWidth);
        mend = "remove the line, or give it the date, code and amount of an entry";
      } else {
        text = "the code " + Quoted(code) + " begins with neither D nor C";
        // A small d or c can be found here only when the finding spans a single column, as refused
        // is a blank otherwise.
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
      // A minus sign gets advice about the code, because the side of an entry comes from its D or
      // C and not from a sign.
      if (refused == '-') {
        mend = credit ? "an amount has no sign: a debit is an entry whose code begins with D"
                      : "an amount has no sign: a credit is an entry whose code begins with C";
      } else {
        mend = AmountMend(field, credit ? "credit" : "debit", credit ? CreditColumn : DebitColumn);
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
