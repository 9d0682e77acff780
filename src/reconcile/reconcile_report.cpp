// ReconcileText and ReconcileCsv.
#include "reconcile/reconcile_report.h"

#include <array>
#include <charconv>
#include <cstdio>

#include "bank/bank_date.h"
#include "text/ledger_format.h"
#include "text/text_field.h"

namespace tarvelonix {

namespace {

// At most this many hints of each kind: a difference that many entries equal
// says little about any one of them.
constexpr int MaxHints = 5;
// Notes of list lines that name no entry told one by one; the rest counted
// (a list of a ledger this one carries on holds hundreds).
constexpr int MaxGoneNotes = 10;

// The string copies the formatted characters while room still exists, so callers may keep the
// result after this function returns.
std::string PlainCents(Cents cents) {
  CentsText room;
  return std::string(FormatCents(cents, room));
}

// Only spaces at the end go; an all-blank field becomes an empty string, and leading spaces stay.
std::string WithoutPadding(std::string_view field) {
  while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
  return std::string(field);
}

// Takes the amount from the column that the entry's code selects and turns it into cents, so it
// can be compared exactly with a row's cents or with a difference. The result doesn't say whether
// it was a credit or a debit; callers read that from the code's first letter.
Cents EntryCents(const EntryTable& entries, std::int32_t k) {
  const auto at = static_cast<std::size_t>(k);
  return CentsOf(IsCreditCode(entries.code[at]) ? entries.credit[at] : entries.debit[at]);
}

// Appends "  line NNN  DATE  CODE    AMOUNT", without its line end: the line
// right-aligned in 3, the code cut or padded to 7, the amount right-aligned
// in 12. Written into the report in place, as a report lists hundreds.
void AppendListLine(std::string& text, std::int32_t line, std::string_view date,
                    std::string_view code, Cents cents) {
  char number[12];
  const std::size_t digits =
      static_cast<std::size_t>(std::to_chars(number, number + sizeof number, line).ptr - number);
  CentsText room;
  const std::string_view amount = FormatCents(cents, room);
  text.append("  line ");
  if (digits < 3) text.append(3 - digits, ' ');
  text.append(number, digits).append("  ").append(date.substr(0, 8)).append("  ");
  const std::string_view shown = code.substr(0, 7);
  text.append(shown).append(7 - shown.size() + 1, ' ');
  if (amount.size() < 12) text.append(12 - amount.size(), ' ');
  text.append(amount);
}

std::string ListLine(std::int32_t line, std::string_view date, std::string_view code, Cents cents) {
  std::string text;
  AppendListLine(text, line, date, code, cents);
  return text + "\n";
}

// "line L (DATE CODE AMOUNT)", as a hint names an entry or a row.
std::string Named(std::int32_t line, std::string_view date, std::string_view code, Cents cents) {
  return "line " + std::to_string(line) + " (" + WithoutPadding(date) + " " + WithoutPadding(code) +
         " " + PlainCents(cents) + ")";
}

std::string EntryLine(const EntryTable& entries, std::int32_t k) {
  const auto at = static_cast<std::size_t>(k);
  // Entries are numbered from 1, so entry 1 stands on line FirstEntryLine itself.
  return ListLine(k + FirstEntryLine - 1, entries.date[at].View(), entries.code[at].View(),
                  EntryCents(entries, k));
}

std::string RowLine(const BankRow& row) {
  return ListLine(row.line, row.date.View(), row.code.View(), row.cents);
}

// Quotes a field only when it holds a comma, a quote or a line break, and doubles the quotes
// inside: a"b becomes "a""b".
void AppendCsvField(std::string& csv, std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    csv.append(text);
    return;
  }
  csv.push_back('"');
  for (const char c : text) {
    if (c == '"') csv.push_back('"');
    csv.push_back(c);
  }
  csv.push_back('"');
}

void AppendCsvRow(std::string& csv, std::string_view list, std::int32_t ledgerLine,
                  std::string_view ledgerDate, std::int32_t statementLine,
                  std::string_view statementDate, std::string_view code, char letter, Cents cents) {
  csv.append(list);
  csv.push_back(',');
  if (ledgerLine != 0) csv.append(std::to_string(ledgerLine));
  csv.push_back(',');
  AppendCsvField(csv, WithoutPadding(ledgerDate));
  csv.push_back(',');
  if (statementLine != 0) csv.append(std::to_string(statementLine));
  csv.push_back(',');
  AppendCsvField(csv, WithoutPadding(statementDate));
  csv.push_back(',');
  AppendCsvField(csv, WithoutPadding(code));
  csv.push_back(',');
  const std::string amount = PlainCents(cents);
  // One append fills both the credit and the debit column: amount X gives "X," for a credit and
  // ",X" for a debit, so a row has eight fields either way.
  csv.append(letter == CreditMark ? amount + "," : "," + amount);
  csv.append("\r\n");
}

}  // namespace

namespace {

std::string Counted(std::string_view title, std::int32_t count) {
  return std::string(title) + ": " + std::to_string(count) + "\n";
}

std::string ArithmeticLine(std::string_view label, Cents cents, std::string_view after = {}) {
  char text[96];
  const int length = std::snprintf(text, sizeof text, "  %-26.26s %12s", std::string(label).c_str(),
                                   PlainCents(cents).c_str());
  return std::string(text, static_cast<std::size_t>(length)) + std::string(after) + "\n";
}

// Each row that repeats an entry cleared on an earlier statement.
std::string ClearedBeforeLines(const BankStatement& statement, const Reconciliation& result) {
  std::string text = Counted("recorded as cleared before", result.clearedBefore);
  text.reserve(text.size() + 64 * static_cast<std::size_t>(result.clearedBefore));
  for (std::int32_t r = 1; r <= statement.RowCount(); ++r) {
    const std::int32_t k = result.clearedEntryOfRow[static_cast<std::size_t>(r)];
    if (k == 0) continue;
    const BankRow& row = statement.Row(r);
    AppendListLine(text, row.line, row.date.View(), row.code.View(), row.cents);
    text.append("  ledger line ").append(std::to_string(k + FirstEntryLine - 1)).push_back('\n');
  }
  return text;
}

// Each row the ledger lacks that an entry out of play, dated before the
// statement's days, is by the rule: why that entry is out of play, and what
// keeps such entries in it.
std::string EarlierHints(const EntryTable& entries, const BankStatement& statement,
                         const Reconciliation& result, const ReportContext& context) {
  std::string text;
  for (std::int32_t r = 1; r <= statement.RowCount(); ++r) {
    const std::int32_t k = result.earlierEntryOfRow[static_cast<std::size_t>(r)];
    if (k == 0) continue;
    const auto at = static_cast<std::size_t>(k);
    const BankRow& row = statement.Row(r);
    text += "  hint: statement " + Named(row.line, row.date.View(), row.code.View(), row.cents) +
            " is ledger " +
            Named(k + FirstEntryLine - 1, entries.date[at].View(), entries.code[at].View(),
                  EntryCents(entries, k)) +
            " by the rule, but that entry is dated before ";
    if (context.cleared == nullptr) {
      text += "this statement's days and no " + std::string(context.clearedName) +
              " keeps it in play (--record on each statement keeps the entries still "
              "outstanding); the import leaves the row out\n";
    } else if (!context.cleared->FromDay()) {
      text += "this statement's days and " + std::string(context.clearedName) +
              ", without a \"# reconciled from\" line, keeps no such entry in play; the import "
              "leaves the row out\n";
    } else {
      text += "the day " + std::string(context.clearedName) +
              " begins on (its \"# reconciled from\" line); the import leaves the row out\n";
    }
  }
  return text;
}

// A line of the list whose entry the ledger no longer has; where an entry
// still outstanding has its code and its date or its amount, that entry as
// it may have been corrected since, and the line that names it.
std::string GoneNotes(const EntryTable& entries, const Reconciliation& result,
                      const ReportContext& context) {
  std::string text;
  std::array<bool, MaxLedgerLines + 1> named{};
  int told = 0;
  int more = 0;
  for (std::int32_t i = 0; i < context.cleared->LineCount(); ++i) {
    const ClearedLine& line = context.cleared->Line(i);
    if (line.entry != 0) continue;
    if (told == MaxGoneNotes) {
      ++more;
      continue;
    }
    ++told;
    text += "note: " + std::string(context.clearedName) + ":" + std::to_string(line.line) + ": " +
            WithoutPadding(line.date.View()) + " " + WithoutPadding(line.code.View()) + " " +
            std::string(TrimBlanks(line.amount.View())) + " cleared on " +
            std::string(line.clearedOn.View()) + " is no entry of the ledger any more\n";
    for (std::int32_t k = 1; k < entries.nextEntry; ++k) {
      const auto at = static_cast<std::size_t>(k);
      if (named[at] || !result.entryCounts[at] || result.rowOfEntry[at] != 0 ||
          entries.code[at].View() != line.code.View()) {
        continue;
      }
      const AmountText amount = FormatAmount(EntryAmount(entries, k));
      if (entries.date[at].View() != line.date.View() && amount.View() != line.amount.View()) {
        continue;
      }
      named[at] = true;
      text += "  hint: the entry on " +
              Named(k + FirstEntryLine - 1, entries.date[at].View(), entries.code[at].View(),
                    EntryCents(entries, k)) +
              ", outstanding, may be it as corrected since; were it, the list's line " +
              std::to_string(line.line) + " would read: " +
              ClearedLineText(entries.date[at], entries.code[at], amount, line.clearedOn);
      break;
    }
  }
  if (more > 0) {
    text += "note: " + std::to_string(more) + " more line" + (more == 1 ? "" : "s") + " of " +
            std::string(context.clearedName) +
            " name no entry of the ledger (a list of another ledger, or of the one this ledger "
            "carries on?): a line that names no entry may be deleted\n";
  }
  return text;
}

// True when the two amounts' digits are the same but for two of them swapped.
bool Transposed(Cents a, Cents b) {
  // A swap of two digits changes an amount by a multiple of 9.
  if (a == b || (a - b) % 9 != 0) return false;
  std::string x = std::to_string(a);
  const std::string y = std::to_string(b);
  if (x.size() != y.size()) return false;
  std::size_t first = 0;
  while (x[first] == y[first]) ++first;
  std::size_t last = x.size() - 1;
  while (x[last] == y[last]) --last;
  std::swap(x[first], x[last]);
  return x == y;
}

// The same month and day, the year's two digits differing in one.
bool YearSlip(const EntryDate& entry, const EntryDate& row) {
  const std::string_view a = entry.View();
  const std::string_view b = row.View();
  if (a.substr(0, 6) != b.substr(0, 6) || a == b) return false;
  return (a[6] == b[6]) != (a[7] == b[7]);
}

// Hints that pair an entry the statement lacks with a row the ledger lacks:
// the same amount with the opposite letter, the same day and amount with a
// year typed wrong (the entry then out of the statement's days, so any entry
// no row has, listed or not), an amount with two digits swapped.
std::string PairingHints(const EntryTable& entries, const BankStatement& statement,
                         const Reconciliation& result, const ReportContext& context) {
  std::string text;
  int hints = 0;
  const auto named = [&](std::int32_t k, const BankRow& row) {
    const auto at = static_cast<std::size_t>(k);
    return "  hint: ledger " +
           Named(k + FirstEntryLine - 1, entries.date[at].View(), entries.code[at].View(),
                 EntryCents(entries, k)) +
           " and statement " + Named(row.line, row.date.View(), row.code.View(), row.cents) + ": ";
  };
  for (std::int32_t r = 1; r <= statement.RowCount() && hints < MaxHints; ++r) {
    const auto rowAt = static_cast<std::size_t>(r);
    if (!result.rowCounts[rowAt] || result.entryOfRow[rowAt] != 0 ||
        result.clearedEntryOfRow[rowAt] != 0) {
      continue;
    }
    const BankRow& row = statement.Row(r);
    for (std::int32_t k = 1; k < entries.nextEntry && hints < MaxHints; ++k) {
      const auto at = static_cast<std::size_t>(k);
      if (result.rowOfEntry[at] != 0 ||
          (context.cleared != nullptr && context.cleared->LineOfEntry(k) != 0)) {
        continue;
      }
      const bool listed = result.entryCounts[at];
      const char letter = entries.code[at][0];
      const Cents cents = EntryCents(entries, k);
      std::string why;
      if (listed && cents == row.cents && letter != row.letter) {
        why = letter == DebitMark
                  ? "the same amount, the opposite letter: a credit typed as a debit?"
                  : "the same amount, the opposite letter: a debit typed as a credit?";
      } else if (cents == row.cents && letter == row.letter &&
                 YearSlip(entries.date[at], row.date)) {
        why = "the same day and amount, the year apart: a year typed wrong?";
      } else if (listed && letter == row.letter && Transposed(cents, row.cents)) {
        why = "two digits swapped: " + PlainCents(cents) + " for " + PlainCents(row.cents) + "?";
      } else {
        continue;
      }
      text += named(k, row) + why + "\n";
      ++hints;
    }
  }
  return text;
}

std::string ClosingLines(const Reconciliation& result) {
  std::string text = "balance";
  if (!result.balanceDate.IsBlank()) text += " on " + std::string(result.balanceDate.View());
  text += ":\n";
  text += ArithmeticLine("statement", result.statementBalance);
  text += ArithmeticLine("less outstanding debits", result.outstandingDebits);
  text += ArithmeticLine("plus outstanding credits", result.outstandingCredits);
  text += ArithmeticLine("the ledger should show", result.AdjustedStatement());
  std::string asFiled;
  if (result.fileBalance && *result.fileBalance != result.ledgerBalance) {
    asFiled = " (its file shows " + PlainCents(*result.fileBalance) + ")";
  }
  text += ArithmeticLine("the ledger", result.ledgerBalance, asFiled);
  return text;
}

}  // namespace

std::string ReconcileText(const EntryTable& entries, const BankStatement& statement,
                          const Reconciliation& result, const ReportContext& context) {
  std::string text;
  if (context.cleared != nullptr) {
    text += "cleared before: " + std::to_string(context.cleared->LineCount()) +
            " entries, read from " + std::string(context.clearedName) + "\n";
  }
  text += Counted("matched", result.matched);
  if (context.cleared != nullptr) text += ClearedBeforeLines(statement, result);
  const std::int32_t entryCount = entries.nextEntry - 1;
  text += Counted("in the ledger, not on the statement", result.entriesLacking);
  for (std::int32_t k = 1; k <= entryCount; ++k) {
    const auto at = static_cast<std::size_t>(k);
    if (result.entryCounts[at] && result.rowOfEntry[at] == 0) text += EntryLine(entries, k);
  }
  text += Counted("on the statement, not in the ledger", result.rowsLacking);
  for (std::int32_t r = 1; r <= statement.RowCount(); ++r) {
    const auto at = static_cast<std::size_t>(r);
    if (result.rowCounts[at] && result.entryOfRow[at] == 0 && result.clearedEntryOfRow[at] == 0) {
      text += RowLine(statement.Row(r));
    }
  }
  text += PairingHints(entries, statement, result, context);
  text += EarlierHints(entries, statement, result, context);
  if (context.cleared != nullptr) text += GoneNotes(entries, result, context);
  // The rows an earlier entry is are left out by the import as well.
  std::int32_t toEnter = result.rowsLacking;
  for (std::int32_t r = 1; r <= statement.RowCount(); ++r) {
    toEnter -= result.earlierEntryOfRow[static_cast<std::size_t>(r)] != 0 ? 1 : 0;
  }
  const std::string enter =
      toEnter == 0 ? std::string()
                   : "to enter the " + std::to_string(toEnter) + (toEnter == 1 ? " row" : " rows") +
                         " the ledger lacks: " + std::string(context.importCommand) + "\n";
  // Without the bank's figure nothing says the ledger's balance is right,
  // however well the rows match: told, never "reconciled".
  if (!result.balanceCompared) {
    if (result.rowsInPlay == 0) {
      return text +
             "nothing compared: no row of the statement counts and it shows no balance; give "
             "--statement-balance AMOUNT (a month without rows has a balance too)\n";
    }
    return text +
           "balance not compared: the statement shows no balance on its last day; give "
           "--statement-balance AMOUNT\n" +
           enter;
  }

  text += ClosingLines(result);
  if (result.Reconciled()) return text + "reconciled\n";
  const Cents difference = result.AdjustedStatement() - result.ledgerBalance;
  text += "difference " + PlainCents(difference) + "\n";
  if (difference == 0) {
    // The statement's balance holds the rows the ledger lacks; where they do
    // not cancel out, the ledger's balance holds them too, in no entry the
    // statement's days let in: entered, they would count twice.
    Cents lacking = 0;
    for (std::int32_t r = 1; r <= statement.RowCount(); ++r) {
      const auto at = static_cast<std::size_t>(r);
      if (!result.rowCounts[at] || result.entryOfRow[at] != 0 ||
          result.clearedEntryOfRow[at] != 0) {
        continue;
      }
      const BankRow& row = statement.Row(r);
      lacking += row.letter == CreditMark ? row.cents : -row.cents;
    }
    if (lacking == 0) return text + enter;
    const bool one = result.rowsLacking == 1;
    const std::string it = one ? "it" : "them";
    return text + "  hint: the balances agree without the " + std::to_string(result.rowsLacking) +
           (one ? " row" : " rows") + " the ledger lacks: the ledger's balance holds " + it +
           " already, in its beginning balance (a ledger carried on from one that has " + it +
           ") or in an entry dated before the days this reconcile takes in; entered, " +
           (one ? "it" : "they") + " would count twice\n";
  }

  // The statement above the ledger: a credit the ledger lacks, or a debit it
  // has too many; half of it, a credit typed as a debit. Below: the reverse.
  const Cents size = difference < 0 ? -difference : difference;
  const char twiceLetter = difference > 0 ? DebitMark : CreditMark;
  int equal = 0;
  int half = 0;
  for (std::int32_t k = 1; k <= entryCount; ++k) {
    const auto at = static_cast<std::size_t>(k);
    if (!result.entryCounts[at]) continue;
    const Cents cents = EntryCents(entries, k);
    const std::string entry =
        Named(k + FirstEntryLine - 1, entries.date[at].View(), entries.code[at].View(), cents);
    if (cents == size && equal < MaxHints) {
      text += "  hint: the entry on " + entry + " equals the difference\n";
      ++equal;
    }
    if (cents * 2 == size && entries.code[at][0] == twiceLetter && half < MaxHints) {
      text += "  hint: the entry on " + entry + " is half the difference: " +
              (twiceLetter == DebitMark ? "a credit typed as a debit?\n"
                                        : "a debit typed as a credit?\n");
      ++half;
    }
  }
  for (std::int32_t r = 1; r <= statement.RowCount() && equal < MaxHints; ++r) {
    const auto at = static_cast<std::size_t>(r);
    const BankRow& row = statement.Row(r);
    if (!result.rowCounts[at] || result.entryOfRow[at] != 0 || row.cents != size) continue;
    text += "  hint: the statement's row on " +
            Named(row.line, row.date.View(), row.code.View(), row.cents) + " equals the difference";
    // A row taken as an entry an earlier statement cleared: a new payment
    // of the same amount a day or two later, which the ledger lacks?
    const std::int32_t k = result.clearedEntryOfRow[at];
    const std::int32_t line = k != 0 ? context.cleared->LineOfEntry(k) : 0;
    if (line != 0) {
      text += "; it was taken as the entry on line " + std::to_string(k + FirstEntryLine - 1) +
              ", which cleared on " +
              std::string(context.cleared->Line(line - 1).clearedOn.View()) +
              ": where it is a new one, enter it by hand, and it is matched with its own entry";
    }
    text += "\n";
    ++equal;
  }
  return text + enter;
}

std::string ReconcileCsv(const EntryTable& entries, const BankStatement& statement,
                         const Reconciliation& result) {
  std::string csv =
      "list,ledger_line,ledger_date,statement_line,statement_date,code,credit,debit\r\n";
  const std::int32_t entryCount = entries.nextEntry - 1;
  for (std::int32_t k = 1; k <= entryCount; ++k) {
    const auto at = static_cast<std::size_t>(k);
    const std::int32_t r = result.rowOfEntry[at];
    if (r == 0) continue;
    const BankRow& row = statement.Row(r);
    AppendCsvRow(csv, "matched", k + FirstEntryLine - 1, entries.date[at].View(), row.line,
                 row.date.View(), entries.code[at].View(), entries.code[at][0],
                 EntryCents(entries, k));
  }
  for (std::int32_t k = 1; k <= entryCount; ++k) {
    const auto at = static_cast<std::size_t>(k);
    if (!result.entryCounts[at] || result.rowOfEntry[at] != 0) continue;
    AppendCsvRow(csv, "ledger only", k + FirstEntryLine - 1, entries.date[at].View(), 0, {},
                 entries.code[at].View(), entries.code[at][0], EntryCents(entries, k));
  }
  for (std::int32_t r = 1; r <= statement.RowCount(); ++r) {
    const auto at = static_cast<std::size_t>(r);
    const std::int32_t k = result.clearedEntryOfRow[at];
    if (!result.rowCounts[at] || result.entryOfRow[at] != 0 || k == 0) continue;
    const BankRow& row = statement.Row(r);
    const auto entryAt = static_cast<std::size_t>(k);
    AppendCsvRow(csv, "cleared before", k + FirstEntryLine - 1, entries.date[entryAt].View(),
                 row.line, row.date.View(), entries.code[entryAt].View(), row.letter, row.cents);
  }
  for (std::int32_t r = 1; r <= statement.RowCount(); ++r) {
    const auto at = static_cast<std::size_t>(r);
    if (!result.rowCounts[at] || result.entryOfRow[at] != 0 || result.clearedEntryOfRow[at] != 0) {
      continue;
    }
    const BankRow& row = statement.Row(r);
    AppendCsvRow(csv, "statement only", 0, {}, row.line, row.date.View(), row.code.View(),
                 row.letter, row.cents);
  }
  return csv;
}

}  // namespace tarvelonix
