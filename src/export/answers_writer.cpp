// FormatAnswers: the entries chosen by their dates, the answers composed from
// them, then read back through the dialogue's own readings of a typed line,
// field by field.
#include "export/answers_writer.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "checks/amount_entry.h"
#include "checks/entry_date.h"
#include "dialogue/ledger.h"
#include "export/entry_span.h"
#include "system/console.h"
#include "text/end_mark.h"
#include "text/ledger_lines.h"

namespace tarvelonix {

namespace {

constexpr char CtrlZ = 26;

std::size_t Index(std::int32_t k) { return ExportedLedger::Index(k); }

std::string At(std::string_view name, std::int32_t line, std::string_view why) {
  return std::string(name) + ":" + std::to_string(line) + ": " + std::string(why);
}

std::string Quoted(std::string_view text) {
  std::string quoted(1, '"');
  quoted.append(text).push_back('"');
  return quoted;
}

// A text field typed again: without its padding blanks, and with one blank
// after a last character of code 26, which would end the input there.
std::string TypedText(std::string_view field) {
  std::string typed(WithoutPadding(field));
  if (!typed.empty() && typed.back() == CtrlZ) typed.push_back(' ');
  return typed;
}

bool SameAmount(Amount a, Amount b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Reads the answers back as the dialogue reads them, one field at a time: a
// typed line fills its field as the console fills it (its bytes up to the
// field and the continuation bytes after it, blanks after its end, then the
// whole-character cut), and a line ending in Ctrl-Z is the end of input. The
// answers hold no CR or LF inside a line, so each line is one answer.
class Replay {
 public:
  explicit Replay(std::string_view answers) : rest_(answers), console_(noInput_, shown_, false) {}

  template <std::size_t N>
  bool Text(std::string_view expected) {
    TextField<N> field;
    if (!Read(field)) return false;
    TextField<N> wanted;
    wanted.Assign(expected);
    return field.View() == wanted.View();
  }

  bool Amount(tarvelonix::Amount expected) {
    InputField field;
    if (!Read(field)) return false;
    try {
      // A refused answer would be asked for again: the console has nothing
      // more to give, so the refusal ends here.
      const tarvelonix::Amount typed = CheckAmountEntry(console_, field);
      return SameAmount(typed, expected);
    } catch (const FatalStop&) {
      return false;
    }
  }

  // Whether `typed`, typed as the next answer, gives back `expected`; the
  // answers to come are left as they were.
  bool Gives(std::string_view typed, tarvelonix::Amount expected) {
    const std::string_view rest = rest_;
    probe_.assign(typed).push_back('\n');
    rest_ = probe_;
    const bool given = Amount(expected);
    rest_ = rest;
    return given;
  }

  // An amount's line, its text already typed back by Gives when it was chosen.
  bool Chosen() {
    InputField field;
    return Read(field);
  }

  bool Date(const EntryDate& expected) {
    InputField field;
    if (!Read(field)) return false;
    const DateShape shape = ShapeEntryDate(field);
    return shape.wellFormed && shape.date.View() == expected.View();
  }

 private:
  template <std::size_t N>
  bool Read(TextField<N>& field) {
    const std::size_t end = rest_.find('\n');
    if (end == std::string_view::npos) return false;
    const std::string_view line = rest_.substr(0, end);
    rest_.remove_prefix(end + 1);
    if (!line.empty() && line.back() == CtrlZ) return false;
    char typed[N + MaxContinuationBytes];
    std::fill(typed, typed + sizeof typed, ' ');
    std::copy_n(line.begin(), std::min(line.size(), sizeof typed), typed);
    field.AssignTyped(std::string_view(typed, sizeof typed));
    return true;
  }

  std::string_view rest_;
  std::string probe_;
  std::istringstream noInput_;
  std::ostringstream shown_;
  Console console_;
};

// The first text that types back the very value, or nothing. Tried in turn:
// the column as it stands (when it has a point and no blank inside, since
// typing reads a text without one otherwise), the amount as the ledger writes it, and the
// shortest decimal that is this very single-precision value, for a value the
// written digits round.
std::optional<std::string> TypedAmount(Replay& probe, std::string_view column, Amount value) {
  const std::string_view shown = TrimBlanks(column);
  // A column with a blank inside ("500 .00") may type back its value, but a
  // replay takes only an amount every character of which is read.
  if (shown.find('.') != std::string_view::npos && shown.find(' ') == std::string_view::npos &&
      probe.Gives(shown, value)) {
    return std::string(shown);
  }
  const AmountText written = FormatAmount(value);
  const std::string_view digits = TrimBlanks(written.View());
  if (digits != shown && probe.Gives(digits, value)) return std::string(digits);
  char exact[64];
  const auto end = std::to_chars(exact, exact + sizeof exact, value, std::chars_format::fixed);
  const std::string_view shortest(exact, static_cast<std::size_t>(end.ptr - exact));
  if (end.ec == std::errc() && probe.Gives(shortest, value)) return std::string(shortest);
  return std::nullopt;
}

std::int32_t LineOf(std::int32_t entry) { return entry + HeaderLineCount; }

// What the date question would make of an entry's date that does not come
// back, and what to do.
std::string UntypableDate(const EntryDate& date) {
  const DateShape shape = ShapeEntryDate(InputField(date.View()));
  if (date.IsBlank()) {
    return "the entry has no date, and the date question takes no blank answer; write its date "
           "as MM/DD/YY on that line";
  }
  if (shape.wellFormed) {
    return "the date " + Quoted(date.View()) + " cannot be typed again: the date question makes " +
           Quoted(shape.date.View()) + " of it; write it as MM/DD/YY on that line";
  }
  return "the date " + Quoted(date.View()) +
         " cannot be typed again: the date question refuses it; write it as MM/DD/YY on that line";
}

}  // namespace

AnswersResult FormatAnswers(const ExportedLedger& ledger, const AnswersRequest& request) {
  AnswersResult result;
  const std::string_view name = request.name;
  const auto refuse = [&result, name](std::int32_t line, std::string_view why) {
    result.text.clear();
    result.notes.clear();
    result.refusal = At(name, line, why);
    return result;
  };
  const LineBuffer& buffer = ledger.buffer;
  const std::int32_t entries = ledger.EntryCount();

  // The entries the answers type, and the header they begin with.
  const SpanChoice span = ChooseEntries(ledger, request.carry, request.from, request.through);
  if (!span.refusal.empty()) return refuse(span.refusalLine, span.refusal);
  const std::int32_t first = span.first;
  const std::int32_t last = span.last;
  const std::int32_t count = last - first + 1;
  if (count > LastEntryIndex) {
    return refuse(LineOf(first + LastEntryIndex),
                  "a new ledger takes " + std::to_string(LastEntryIndex) +
                      " entries, and this is the " + std::to_string(LastEntryIndex + 1) +
                      "th; type the ledger as two: tarvelonix-export --format answers --through "
                      "DATE, then --carry --from the next day");
  }

  AccountHeader header;
  header.accountName.Assign(
      LineColumns(buffer.lines[AccountLineNumber], AccountNameColumn, AccountNameWidth));
  header.accountId.Assign(
      LineColumns(buffer.lines[AccountIdLineNumber], AccountIdColumn, AccountIdWidth));
  Amount beginning = ledger.entries.balance[0];
  std::string_view beginningColumn =
      LineColumns(buffer.lines[BalanceLineNumber], BalanceColumn, AmountWidth);
  std::int32_t beginningLine = BalanceLineNumber;
  if (request.carry) {
    // Opened where the old ledger's entries are cut: at the date asked for,
    // else at the last entry's, with the balance shown just before the cut.
    const std::int32_t before = first - 1;
    if (request.from) {
      header.openingDate.Assign(request.from->View());
    } else {
      header.openingDate.Assign(entries > 0 ? ledger.entries.date[Index(entries)].View()
                                            : ledger.OpeningDate());
    }
    beginning = ledger.entries.balance[Index(before)];
    beginningColumn = {};
    beginningLine = before > 0 ? LineOf(before) : BalanceLineNumber;
    // Single-precision sums that come back to zero can fall a hair below it
    // (.70 - .10 - .60); the ledger shows .00 there, and .00 begins the new one.
    if (beginning < 0 && PlainAmount(beginning) == PlainAmount(0)) beginning = 0;
    if (beginning < 0) {
      return refuse(beginningLine,
                    "the balance here, " + PlainAmount(beginning) +
                        ", would begin the new ledger, and a beginning balance is typed without "
                        "a sign; carry from a date where the balance is not below zero");
    }
  } else {
    header.openingDate.Assign(
        LineColumns(buffer.lines[OpeningDateLineNumber], OpeningDateColumn, OpeningDateWidth));
  }
  Replay probe("");
  const std::optional<std::string> balance = TypedAmount(probe, beginningColumn, beginning);
  if (!balance) {
    return refuse(beginningLine, "no typed amount gives back the balance " +
                                     PlainAmount(beginning) +
                                     " a new ledger would begin with; correct it on that line");
  }

  std::string& text = result.text;
  text = "NEW\n\n";
  for (const std::string& answer :
       {TypedText(header.accountName.View()), TypedText(header.accountId.View()),
        TypedText(header.openingDate.View()), *balance}) {
    text.append(answer).push_back('\n');
  }
  std::int32_t untypedAmount = 0;
  for (std::int32_t k = first; k <= last; ++k) {
    const std::size_t at = Index(k);
    const EntryDate& date = ledger.entries.date[at];
    const bool credit = ledger.IsCredit(k);
    const std::optional<std::string> amount =
        TypedAmount(probe,
                    LineColumns(buffer.lines[Index(LineOf(k))], credit ? CreditColumn : DebitColumn,
                                AmountWidth),
                    ledger.EntryAmount(k));
    // Told where the replay reaches it, so that the first fault is told first.
    if (!amount && untypedAmount == 0) untypedAmount = k;
    text.append(date.View()).push_back('\n');
    text.append(TypedText(ledger.entries.code[at].View())).push_back('\n');
    text.append(amount ? *amount : std::string("?")).push_back('\n');
  }
  if (count < LastEntryIndex) text.append("WRITE\n");

  // Read back as the dialogue reads it: every answer must give back what the
  // ledger holds, or the answers would make another ledger.
  Replay replay(text);
  if (!replay.Text<3>("NEW") || !replay.Text<14>("")) {
    return refuse(AccountLineNumber, "no answers can be read from this ledger");
  }
  if (!replay.Text<AccountNameWidth>(header.accountName.View())) {
    return refuse(AccountLineNumber,
                  "no typed answer gives back this account name; correct it on that line");
  }
  if (!replay.Text<AccountIdWidth>(header.accountId.View())) {
    return refuse(AccountIdLineNumber,
                  "no typed answer gives back this account I.D.; correct it on that line");
  }
  if (!replay.Text<OpeningDateWidth>(header.openingDate.View())) {
    return refuse(OpeningDateLineNumber,
                  "no typed answer gives back this opening date; correct it on that line");
  }
  // Each amount was chosen as a text that types back its value (TypedAmount);
  // here only its place among the answers is read.
  if (!replay.Chosen()) {
    return refuse(beginningLine,
                  "no typed amount gives back this beginning balance; correct it on that line");
  }
  for (std::int32_t k = first; k <= last; ++k) {
    const std::size_t at = Index(k);
    if (!replay.Date(ledger.entries.date[at]))
      return refuse(LineOf(k), UntypableDate(ledger.entries.date[at]));
    if (!replay.Text<EntryCodeWidth>(ledger.entries.code[at].View())) {
      return refuse(LineOf(k), "the code " + Quoted(ledger.entries.code[at].View()) +
                                   " cannot be typed again; correct it on that line");
    }
    if (!replay.Chosen() || k == untypedAmount) {
      return refuse(LineOf(k), std::string("no typed amount gives back the ") +
                                   (ledger.IsCredit(k) ? "credit " : "debit ") +
                                   PlainAmount(ledger.EntryAmount(k)) +
                                   " of this entry; correct it on that line");
    }
  }

  // The new road builds its own header lines; a line of the old ledger that
  // reads otherwise (a note added, other spacing, a balance without its
  // point) is not kept, and the user is told so. A carried ledger is a new
  // one, and has a new ledger's header by its nature.
  if (request.carry) return result;
  header.beginningBalance = beginning;
  LedgerLineValues values;
  for (std::int32_t j = 1; j <= HeaderLineCount; ++j) {
    const LineKind kind = HeaderLineKinds[static_cast<std::size_t>(j - 1)];
    values.text.Assign(kind == LineKind::AccountIdLine ? header.accountId.View()
                                                       : header.accountName.View());
    values.date = header.openingDate;
    values.balance = header.beginningBalance;
    const LedgerLine built = FormatLedgerLine(kind, values);
    const std::string_view held = WithoutPadding(buffer.lines[Index(j)].View());
    if (held != WithoutPadding(built.View())) {
      result.notes +=
          At(name, j,
             "note: a new ledger writes this line as " + Quoted(WithoutPadding(built.View())) +
                 "; the answers cannot keep what stands there") +
          "\n";
    }
  }
  return result;
}

}  // namespace tarvelonix
