// FormatAnswers: the answers composed from the ledger, then read back through
// the dialogue's own readings of a typed line, field by field.
#include "export/answers_writer.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "checks/amount_entry.h"
#include "checks/entry_date.h"
#include "dialogue/ledger.h"
#include "system/console.h"
#include "text/end_mark.h"
#include "text/ledger_lines.h"

namespace tarvelonix {

namespace {

std::string Line(std::int32_t number, std::string_view why) {
  return "Line " + std::to_string(number) + ": " + std::string(why);
}

std::string_view Padded(std::string_view field) { return WithoutPadding(field); }

// The amount typed for a column: the column as it stands, or, when typing
// that reads otherwise (no point, say), the column as the ledger writes it.
std::string TypedAmount(std::string_view column, Amount value) {
  const std::string_view shown = TrimBlanks(column);
  if (!shown.empty() && shown.find('.') != std::string_view::npos) return std::string(shown);
  return std::string(TrimBlanks(FormatAmount(value).View()));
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
  std::istringstream noInput_;
  std::ostringstream shown_;
  Console console_;
};

}  // namespace

AnswersResult FormatAnswers(const ExportedLedger& ledger) {
  AnswersResult result;
  const LineBuffer& buffer = ledger.buffer;
  const auto held = [&buffer](std::int32_t j) {
    return buffer.lines[static_cast<std::size_t>(j)].View();
  };
  const std::int32_t entries = ledger.EntryCount();
  if (entries > LastEntryIndex) {
    result.refusal = Line(HeaderLineCount + LastEntryIndex + 1,
                          "the dialogue takes 487 entries, and this is the 488th.");
    return result;
  }

  // The header as typed, and the nine lines the new road builds from it.
  AccountHeader header;
  header.accountName.Assign(
      LineColumns(buffer.lines[AccountLineNumber], AccountNameColumn, AccountNameWidth));
  header.accountId.Assign(
      LineColumns(buffer.lines[AccountIdLineNumber], AccountIdColumn, AccountIdWidth));
  header.openingDate.Assign(
      LineColumns(buffer.lines[OpeningDateLineNumber], OpeningDateColumn, OpeningDateWidth));
  const std::string balance =
      TypedAmount(LineColumns(buffer.lines[BalanceLineNumber], BalanceColumn, AmountWidth),
                  ledger.entries.balance[0]);

  std::string& text = result.text;
  text = "NEW\n\n";
  for (const std::string_view answer :
       {Padded(header.accountName.View()), Padded(header.accountId.View()),
        Padded(header.openingDate.View()), std::string_view(balance)}) {
    text.append(answer).push_back('\n');
  }
  for (std::int32_t k = 1; k <= entries; ++k) {
    const auto at = static_cast<std::size_t>(k);
    const std::int32_t j = k + HeaderLineCount;
    text.append(ledger.entries.date[at].View()).push_back('\n');
    text.append(Padded(ledger.entries.code[at].View())).push_back('\n');
    const bool credit = ledger.IsCredit(k);
    text.append(TypedAmount(LineColumns(buffer.lines[static_cast<std::size_t>(j)],
                                        credit ? CreditColumn : DebitColumn, AmountWidth),
                            ledger.EntryAmount(k)))
        .push_back('\n');
  }
  if (entries < LastEntryIndex) text.append("WRITE\n");

  // Read back as the dialogue reads it: every answer must give back what the
  // ledger holds, or the answers would make another ledger.
  Replay replay(text);
  const auto refuse = [&result](std::int32_t line, std::string_view why) {
    result.text.clear();
    result.refusal = Line(line, why);
    return result;
  };
  if (!replay.Text<3>("NEW") || !replay.Text<14>("")) return refuse(1, "no answers can be read.");
  if (!replay.Text<AccountNameWidth>(header.accountName.View())) {
    return refuse(AccountLineNumber, "no typed answer gives back this account name.");
  }
  if (!replay.Text<AccountIdWidth>(header.accountId.View())) {
    return refuse(AccountIdLineNumber, "no typed answer gives back this account I.D.");
  }
  if (!replay.Text<OpeningDateWidth>(header.openingDate.View())) {
    return refuse(OpeningDateLineNumber, "no typed answer gives back this opening date.");
  }
  if (!replay.Amount(ledger.entries.balance[0])) {
    return refuse(BalanceLineNumber, "no typed amount gives back this beginning balance.");
  }
  header.beginningBalance = ledger.entries.balance[0];
  // The new road builds the header lines; one of another shape cannot come back.
  LedgerLineValues values;
  for (std::int32_t j = 1; j <= HeaderLineCount; ++j) {
    const LineKind kind = HeaderLineKinds[static_cast<std::size_t>(j - 1)];
    values.text.Assign(kind == LineKind::AccountIdLine ? header.accountId.View()
                                                       : header.accountName.View());
    values.date = header.openingDate;
    values.balance = header.beginningBalance;
    const LedgerLine built = FormatLedgerLine(kind, values);
    if (WithoutPadding(held(j)) != WithoutPadding(built.View())) {
      return refuse(j, "the new road builds this header line otherwise: \"" +
                           std::string(WithoutPadding(built.View())) + "\".");
    }
  }
  for (std::int32_t k = 1; k <= entries; ++k) {
    const auto at = static_cast<std::size_t>(k);
    const std::int32_t j = k + HeaderLineCount;
    if (!replay.Date(ledger.entries.date[at])) {
      return refuse(
          j, "no typed date gives back \"" + std::string(ledger.entries.date[at].View()) + "\".");
    }
    if (!replay.Text<EntryCodeWidth>(ledger.entries.code[at].View())) {
      return refuse(j, "no typed code gives back this code.");
    }
    if (!replay.Amount(ledger.EntryAmount(k))) {
      return refuse(j, "no typed amount gives back this amount.");
    }
  }
  return result;
}

}  // namespace tarvelonix
