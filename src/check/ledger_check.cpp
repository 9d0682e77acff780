// CheckLedger: the one reading with every fault kept; for a ledger it accepts,
// the rewrite that OLD and WRITE would make, compared line by line with the
// file's own bytes; then the recovery copies beside it.
#include "check/ledger_check.h"

#include <memory>
#include <ostream>
#include <sstream>
#include <string>

#include "check/finding_report.h"
#include "check/raw_lines.h"
#include "dialogue/ledger_writer.h"
#include "system/ledger_commit.h"
#include "system/recovery_copies.h"

namespace tarvelonix {

namespace {

// Everything one check holds, in fixed storage.
struct CheckTables {
  LedgerTables ledger;
  LedgerFindings findings;
  LedgerText rewrite;
  LedgerTables copy;
  RawLine raw;
};

std::string_view WithoutTrailingBlanks(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
  return text;
}

std::string_view WithoutBlanksAtTheEnd(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

std::string_view HeldLine(const LedgerTables& tables, std::int32_t j) {
  if (j < 1 || j > tables.buffer.lineCount) return {};
  return WithoutTrailingBlanks(tables.buffer.lines[static_cast<std::size_t>(j)].View());
}

std::string Quoted(std::string_view text) {
  std::string quoted(1, '"');
  quoted.append(text).push_back('"');
  return quoted;
}

// A character of a field as a person reads it in a message.
std::string Character(char c) {
  const auto code = static_cast<unsigned char>(c);
  if (code > ' ' && code < 127) return std::string("'") + c + "'";
  if (c == '\t') return "a tab";
  return "a byte of code " + std::to_string(code);
}

std::string RefusalQuote(const LedgerRefusal& refusal) {
  std::string quote = " (tarvelonix: \"";
  for (std::size_t i = 0; i < refusal.LineCount(); ++i) {
    const RefusalLine line = refusal.Line(i);
    if (i > 0) quote += ' ';
    quote += std::string(line.text) + std::string(line.field);
  }
  return quote + "\")";
}

std::string_view Columns(std::string_view line, std::size_t first, std::size_t width) {
  if (first - 1 >= line.size()) return {};
  return line.substr(first - 1, width);
}

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

void ReportError(std::ostream& out, std::string_view name, const LedgerTables& tables,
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
      text = "more than 500 lines: a ledger is read up to line 500 only";
      mend = "a ledger holds at most 488 entries; begin a new ledger for the later ones";
      break;
    case FindingKind::LineTooLong:
      text = "the line runs on past " + std::to_string(LongestLineBytes) +
             " bytes without a line end: the file is read no further";
      mend = "a ledger line is 80 characters; cut the line, or restore the ledger from a copy";
      break;
    case FindingKind::TooFewLines:
      text = "the file ends after line " + std::to_string(tables.buffer.lineCount) +
             ": a ledger has at least 12 lines";
      mend =
          "a ledger is its nine header lines, its entries, two separator lines and the TOTALS "
          "line";
      break;
    case FindingKind::BalanceRefused:
      text = oneCharacter ? "the beginning balance holds " + Character(refused) +
                                ", which is no digit, blank or point"
                          : "the beginning balance " + Quoted(Trimmed(field)) +
                                " is no single amount the ledger can show";
      mend = "write the beginning balance in columns 58 to 67 with digits and one point only";
      break;
    case FindingKind::CodeNotDOrC: {
      const std::string_view code = Trimmed(Columns(line, EntryCodeColumn, EntryCodeWidth));
      if (code.empty()) {
        text = "a line among the entries has no code in columns 19 to 25";
        mend = "remove the line, or give it the date, code and amount of an entry";
      } else {
        text = "the code " + Quoted(code) + " begins with neither D nor C";
        mend = refused == 'd' || refused == 'c'
                   ? "begin the code with a capital D (a debit) or C (a credit)"
                   : "begin the code in column 19 with D for a debit or C for a credit";
      }
      break;
    }
    case FindingKind::TotalsMissing:
      text = "the last line is no TOTALS line (TOTALS in columns 21 to 26)";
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
        mend = credit ? "write the credit in columns 30 to 39 with digits and one point only"
                      : "write the debit in columns 44 to 53 with digits and one point only";
      }
      break;
    }
  }
  text += RefusalQuote(*finding.refusal);
  const bool showLine = finding.line >= 1 && finding.line <= tables.buffer.lineCount;
  ReportFinding(out, {name, finding.line, showLine ? finding.firstColumn : 0, finding.lastColumn},
                Severity::Error, text, showLine ? line : std::string_view(), mend);
}

// The lines of the rewrite in turn, each without its CR LF.
class RewriteLines {
 public:
  explicit RewriteLines(std::string_view text) : text_(text) {}
  bool Next(std::string_view& line) {
    if (text_.empty()) return false;
    const std::size_t end = text_.find("\r\n");
    line = text_.substr(0, end);
    text_.remove_prefix(end + 2);
    return true;
  }

 private:
  std::string_view text_;
};

// One field of a line kind: its columns and how a message names it.
struct Field {
  std::size_t first;
  std::size_t last;
  const char* name;
};

// Blank-filled character of a line: columns past its end are blanks.
char At(std::string_view line, std::size_t column) {
  return column <= line.size() ? line[column - 1] : ' ';
}

bool Differs(std::string_view raw, std::string_view written, std::size_t first, std::size_t last) {
  for (std::size_t column = first; column <= last; ++column) {
    if (At(raw, column) != At(written, column)) return true;
  }
  return false;
}

std::string FieldText(std::string_view line, std::size_t first, std::size_t last) {
  std::string text;
  for (std::size_t column = first; column <= last; ++column) text += At(line, column);
  return std::string(Trimmed(text));
}

bool LooksLikeEntry(std::string_view line) {
  const char letter = At(line, EntryCodeColumn);
  return (letter == 'D' || letter == 'C') && At(line, EntryDateColumn + 2) == '/' &&
         At(line, EntryDateColumn + 5) == '/';
}

// Compares the rewrite with the file line by line and tells what changes.
class Comparison {
 public:
  Comparison(std::ostream& out, std::string_view name, const LedgerTables& tables, bool tell)
      : out_(out), name_(name), tables_(tables), tell_(tell) {}

  // True when line i (counted from 1) changes; told when telling.
  bool Line(std::int32_t i, const RawLine* raw, std::string_view written) {
    // Compared as the raw line is: only blanks at the end do not count.
    const std::string_view writtenCompared = WithoutBlanksAtTheEnd(written);
    if (raw != nullptr && !raw->ContentBeyondKept() && raw->Compared() == writtenCompared) {
      return false;
    }
    if (tell_) Tell(i, raw, written);
    return true;
  }

 private:
  void Warn(std::int32_t i, std::size_t first, std::size_t last, const std::string& text,
            std::string_view line, std::string_view mend) {
    ReportFinding(out_,
                  {name_, i, static_cast<std::int32_t>(first), static_cast<std::int32_t>(last)},
                  Severity::Warning, text, line, mend);
    ++told_;
  }

  void Tell(std::int32_t i, const RawLine* raw, std::string_view written) {
    const std::int32_t n = tables_.buffer.lineCount;
    if (raw == nullptr) {
      Warn(i, 0, 0, "the rewrite adds the line " + Quoted(WithoutTrailingBlanks(written)), {}, {});
      return;
    }
    const std::string_view line = raw->Text();
    if (i > n) {
      Warn(i, 1, std::max<std::size_t>(line.size(), 1),
           "bytes after the TOTALS line are no line of the ledger and are dropped", line,
           "remove them; the ledger ends with its TOTALS line");
      return;
    }
    // A CR ends a line's characters: the rest of it is never read.
    const std::size_t carriageReturn = line.find('\r');
    if (carriageReturn != std::string_view::npos) {
      Warn(i, carriageReturn + 1, line.size(),
           "a carriage return in column " + std::to_string(carriageReturn + 1) +
               " ends the line: what follows it is dropped",
           line, "remove the carriage return, or begin a line of its own after it");
      return;
    }
    const int toldBefore = told_;
    if (i <= HeaderLineCount) {
      Header(i, *raw, line, written);
    } else if (i <= n - TrailerLineCount) {
      Entry(i, *raw, line, written);
    } else if (i < n) {
      Separator(i, line);
    } else {
      Totals(i, *raw, line, written);
    }
    // A change no field accounts for (bytes of code 0 at its end, say) is still told.
    if (told_ == toldBefore) {
      Warn(i, 1, std::max<std::size_t>(line.size(), 1),
           "the line is written back as " + Quoted(WithoutTrailingBlanks(written)), line,
           "write the line that way");
    }
  }

  void Beyond(std::int32_t i, const RawLine& raw, std::string_view line, std::size_t kept,
              const char* what) {
    const std::size_t end =
        raw.ContentBeyondKept() ? raw.length : WithoutTrailingBlanks(line).size();
    if (end <= kept) return;
    Warn(i, kept + 1, end,
         "columns " + std::to_string(kept + 1) + " to " + std::to_string(end) + " " + what +
             " and are dropped",
         line,
         kept == static_cast<std::size_t>(LineWidth)
             ? "keep the line within 80 columns"
             : "remove them: nothing after column 67 of this line is kept");
  }

  void Header(std::int32_t i, const RawLine& raw, std::string_view line, std::string_view written) {
    if (raw.ContentBeyondKept() ||
        WithoutBlanksAtTheEnd(line).size() > static_cast<std::size_t>(LineWidth)) {
      Beyond(i, raw, line, static_cast<std::size_t>(LineWidth),
             "lie beyond the 80 columns a line keeps");
      return;
    }
    Warn(i, 1, line.size(), "the line is written back as " + Quoted(WithoutTrailingBlanks(written)),
         line, "write the line that way");
  }

  void Gaps(std::int32_t i, std::string_view line, std::string_view written,
            std::initializer_list<Field> gaps) {
    std::size_t first = 0;
    std::size_t last = 0;
    for (const Field& gap : gaps) {
      for (std::size_t column = gap.first; column <= gap.last; ++column) {
        if (At(line, column) == At(written, column)) continue;
        if (first == 0) first = column;
        last = column;
      }
    }
    if (first == 0) return;
    Warn(i, first, last,
         "columns " + std::to_string(first) + " to " + std::to_string(last) +
             " hold text that no field of the line keeps; it is written back as blanks",
         line, "keep column 1 a full stop and the columns between the fields blank");
  }

  void Amount(std::int32_t i, std::string_view line, std::string_view written, const Field& field,
              bool read, const char* letterOfColumn) {
    if (!Differs(line, written, field.first, field.last)) return;
    const std::string shown = FieldText(line, field.first, field.last);
    const std::string again = FieldText(written, field.first, field.last);
    if (!read) {
      Warn(
          i, field.first, field.last,
          std::string("the ") + field.name +
              " column is not read for an entry whose code begins with " +
              (letterOfColumn[0] == 'C' ? "D" : "C") + ": " + Quoted(shown) +
              " is written back as " + Quoted(again),
          line,
          std::string("move the amount into its column, or begin the code with ") + letterOfColumn);
      return;
    }
    std::string text = std::string("the ") + field.name + " " + Quoted(shown) +
                       " is written back as " + Quoted(again);
    if (shown.find('.') == std::string::npos && !shown.empty()) {
      text += " (with no point, its last two digits are the cents)";
    }
    Warn(i, field.first, field.last, text, line,
         "write the amount right-aligned with two decimals, as it will be written");
  }

  void Figure(std::int32_t i, std::string_view line, std::string_view written, const Field& field) {
    if (!Differs(line, written, field.first, field.last)) return;
    const std::string shown = FieldText(line, field.first, field.last);
    Warn(i, field.first, field.last,
         std::string("the ") + field.name + " shows " +
             (shown.empty() ? "nothing" : Quoted(shown)) + "; continuing the ledger gives " +
             Quoted(FieldText(written, field.first, field.last)),
         line,
         "none if the new figure is right: balances and totals are worked out again from the "
         "amounts as the ledger shows them; otherwise correct the amount that is wrong");
  }

  void Entry(std::int32_t i, const RawLine& raw, std::string_view line, std::string_view written) {
    const bool credit = At(line, EntryCodeColumn) == 'C';
    Gaps(i, line, written, {{1, 6, ""}, {15, 18, ""}, {26, 29, ""}, {40, 43, ""}, {54, 57, ""}});
    Amount(i, line, written, {CreditColumn, CreditColumn + AmountWidth - 1, "credit"}, credit, "C");
    Amount(i, line, written, {DebitColumn, DebitColumn + AmountWidth - 1, "debit"}, !credit, "D");
    Figure(i, line, written, {BalanceColumn, BalanceColumn + AmountWidth - 1, "balance"});
    Beyond(i, raw, line, EntryLineLength, "are no part of an entry line");
  }

  void Separator(std::int32_t i, std::string_view line) {
    if (LooksLikeEntry(line)) {
      Warn(i, EntryCodeColumn, EntryCodeColumn + EntryCodeWidth - 1,
           "an entry line stands where the two separator lines before TOTALS belong: it is read "
           "as a separator, and the entry is dropped",
           line, "put two separator lines \". \" between the last entry and the TOTALS line");
      return;
    }
    Warn(i, 1, std::max<std::size_t>(line.size(), 1),
         "the separator line is written back as \". \"", line,
         "a separator line is a full stop and a blank");
  }

  void Totals(std::int32_t i, const RawLine& raw, std::string_view line, std::string_view written) {
    if (Differs(line, written, EntryDateColumn, EntryDateColumn + EntryDateWidth - 1)) {
      Warn(i, EntryDateColumn, EntryDateColumn + EntryDateWidth - 1,
           "the TOTALS line's date " +
               Quoted(FieldText(line, EntryDateColumn, EntryDateColumn + EntryDateWidth - 1)) +
               " becomes the last entry's " +
               Quoted(FieldText(written, EntryDateColumn, EntryDateColumn + EntryDateWidth - 1)),
           line, "none: the TOTALS line shows the date of the last entry");
    }
    Gaps(i, line, written, {{1, 6, ""}, {15, 20, ""}, {27, 29, ""}, {40, 43, ""}, {54, 57, ""}});
    Figure(i, line, written, {CreditColumn, CreditColumn + AmountWidth - 1, "total of credits"});
    Figure(i, line, written, {DebitColumn, DebitColumn + AmountWidth - 1, "total of debits"});
    Figure(i, line, written, {BalanceColumn, BalanceColumn + AmountWidth - 1, "final balance"});
    Beyond(i, raw, line, TotalsLineLength, "are no part of the TOTALS line");
  }

  std::ostream& out_;
  std::string_view name_;
  const LedgerTables& tables_;
  bool tell_;
  int told_ = 0;
};

// The reading's own silent choices that show in no line until the next entry:
// an entry buried among the header lines, a beginning balance read from a
// line that is no BEGINNING BALANCE line.
void ReportHeaderShapes(std::ostream& out, std::string_view name, const LedgerTables& tables,
                        Severity severity) {
  const std::string_view balanceLine = HeldLine(tables, BalanceLineNumber);
  if (Columns(balanceLine, BalanceLabelColumn, BalanceLabel.size()) != BalanceLabel) {
    ReportFinding(out, {name, BalanceLineNumber, BalanceColumn, BalanceColumn + AmountWidth - 1},
                  severity,
                  "line 5 is no BEGINNING BALANCE line, yet the beginning balance is read from "
                  "its columns 58 to 67",
                  balanceLine,
                  "the header has nine lines: put back the missing one, so that the BEGINNING "
                  "BALANCE line is line 5");
  }
  for (std::int32_t j = 1; j <= HeaderLineCount; ++j) {
    const std::string_view line = HeldLine(tables, j);
    if (!LooksLikeEntry(line)) continue;
    ReportFinding(out, {name, j, EntryDateColumn, EntryCodeColumn + EntryCodeWidth - 1}, severity,
                  "an entry line among the nine header lines is kept as text, but its amount "
                  "counts in no balance or total",
                  line, "the entries begin on line 10: put back the header line that is missing");
  }
}

bool SameEntry(const LedgerTables& a, const LedgerTables& b, std::size_t k) {
  return a.entries.date[k].View() == b.entries.date[k].View() &&
         a.entries.code[k].View() == b.entries.code[k].View() &&
         a.entries.credit[k] == b.entries.credit[k] && a.entries.debit[k] == b.entries.debit[k];
}

void ReportRecoveryCopies(std::ostream& out, const CompanionProgram& program, std::string_view name,
                          CheckTables& tables, bool ledgerRead, const SystemCalls& calls) {
  static std::array<RecoveryCopy, MaxRecoveryCopies> copies;
  const std::size_t found = FindRecoveryCopies(calls, name, copies);
  for (std::size_t c = 0; c < found; ++c) {
    const RecoveryCopy& copy = copies[c];
    std::string text = "recovery copy " + std::string(copy.Path()) + ", written " +
                       RecoveryTimeText(copy.time).data();
    std::ostringstream quiet;
    tables.copy.buffer.lineCount = 0;
    tables.copy.entries.nextEntry = 0;
    tables.copy.totals = {};
    const CompanionReading reading = ReadCompanionLedger(
        program, copy.Path(), tables.copy, quiet, nullptr, nullptr, ReadingLock::None, calls);
    if (reading.refusal) {
      text += ", which tarvelonix would refuse";
    } else if (reading.status != CompanionDone) {
      // Not the copy's fault but this reader's: say why, in the words the
      // reading told it ("cannot open: access denied or file locked").
      std::string told = quiet.str();
      const std::string prefix = std::string(program.name) + ": " + std::string(copy.Path()) + ": ";
      if (told.compare(0, prefix.size(), prefix) == 0) told.erase(0, prefix.size());
      while (!told.empty() && told.back() == '\n') told.pop_back();
      text += ", which cannot be read here: " + told;
    } else {
      const std::int32_t have = ledgerRead ? tables.ledger.entries.nextEntry - 1 : 0;
      const std::int32_t held = tables.copy.entries.nextEntry - 1;
      std::int32_t lacking = 0;
      for (std::int32_t k = 1; k <= held; ++k) {
        if (k > have || !SameEntry(tables.ledger, tables.copy, static_cast<std::size_t>(k))) {
          ++lacking;
        }
      }
      text += ", holds " + std::to_string(lacking) + (lacking == 1 ? " entry" : " entries") +
              " that the ledger lacks";
    }
    const std::string how = "look at it with: tarvelonix-check " + std::string(copy.Path()) +
                            "; diff " + std::string(name) + " " + std::string(copy.Path());
    ReportFinding(out, {name, 0, 0, 0}, Severity::Note, text, {}, how);
  }
}

}  // namespace

int CheckLedger(const CompanionProgram& program, std::string_view name, std::ostream& out,
                std::ostream& err, const SystemCalls& calls) {
  const auto tables = std::make_unique<CheckTables>();
  LedgerBytes bytes(calls);
  const CompanionReading reading =
      // The check never locks: not even the share that waits out a commit in
      // place; a ledger written meanwhile is seen as changed and read again.
      ReadCompanionLedger(program, name, tables->ledger, err, &tables->findings, &bytes,
                          ReadingLock::None, calls);
  int status = CompanionDone;
  if (reading.refusal) {
    for (std::size_t f = 0; f < tables->findings.Count(); ++f) {
      ReportError(out, name, tables->ledger, tables->findings[f]);
    }
    status = CompanionRefused;
  } else if (reading.status != CompanionDone) {
    // Told already; a ledger that cannot be read is no sound one.
    return CompanionRefused;
  } else {
    ComposeContinuedLedgerText(tables->ledger.buffer, tables->ledger.entries, tables->ledger.totals,
                               tables->rewrite);
    // First whether any line changes, then, only if one does, what changes:
    // a ledger that comes back the same is read once.
    for (const bool tell : {false, true}) {
      Comparison comparison(out, name, tables->ledger, tell);
      if (tell) ReportHeaderShapes(out, name, tables->ledger, Severity::Warning);
      RawLines raws(bytes);
      RewriteLines rewritten(tables->rewrite.View());
      bool changes = false;
      std::int32_t i = 0;
      for (;;) {
        std::string_view written;
        const bool haveRaw = raws.Next(tables->raw);
        const bool haveWritten = rewritten.Next(written);
        if (!haveRaw && !haveWritten) break;
        ++i;
        if (comparison.Line(i, haveRaw ? &tables->raw : nullptr, written)) changes = true;
      }
      if (raws.Failed()) {
        Tell(err, program) << name << ": cannot be read again to compare it\n";
        return CompanionRefused;
      }
      if (!changes) {
        ReportHeaderShapes(out, name, tables->ledger, Severity::Note);
        break;
      }
      status = CompanionFailed;
    }
  }
  ReportRecoveryCopies(out, program, name, *tables, status != CompanionRefused, calls);
  return status;
}

}  // namespace tarvelonix
