// FormatJournal: the comment block, the opening transaction, one transaction
// per entry, and the texts made safe for a journal reader.
#include "export/journal_writer.h"

#include <algorithm>
#include <optional>

#include "checks/calendar_date.h"
#include "checks/entry_date.h"
#include "text/text_field.h"

namespace tarvelonix {

namespace {

// The text with every byte a journal reader would stumble on written as "?":
// control characters, bytes that are no UTF-8 (hledger refuses the whole file
// for one) and, in a description, the ";" that would begin a comment there and
// the "|" at which hledger would end the payee and begin a note.
std::string JournalText(std::string_view text, bool description) {
  std::string kept;
  while (!text.empty()) {
    const auto c = static_cast<unsigned char>(text[0]);
    std::size_t length = 1;
    if (c >= 0x80) {
      length = Utf8CharacterLength(text);
      if (length == 0) {
        kept.push_back('?');
        length = 1;
      } else {
        kept.append(text.substr(0, length));
      }
    } else if (c < 0x20 || c == 0x7F || (description && (c == ';' || c == '|'))) {
      kept.push_back('?');
    } else {
      kept.push_back(static_cast<char>(c));
    }
    text.remove_prefix(length);
  }
  return kept;
}

// Unicode's space characters other than the blank, in UTF-8. hledger reads
// each of them as a blank: one would rename the account, and two, or one
// beside a blank, would end its name and make the rest a commodity.
constexpr std::string_view OtherSpaces[] = {
    "\xc2\xa0",     "\xe1\x9a\x80", "\xe2\x80\x80", "\xe2\x80\x81", "\xe2\x80\x82", "\xe2\x80\x83",
    "\xe2\x80\x84", "\xe2\x80\x85", "\xe2\x80\x86", "\xe2\x80\x87", "\xe2\x80\x88", "\xe2\x80\x89",
    "\xe2\x80\x8a", "\xe2\x80\xaf", "\xe2\x81\x9f", "\xe3\x80\x80"};

// An entry's code as its transaction's description. hledger drops the space
// characters at the end of a description, those besides the blank too, so
// each of them there is written as "?" (the blanks that pad the field are
// cut off before).
std::string Description(std::string_view code) {
  std::string text = JournalText(code, true);
  std::size_t cut = 0;
  // The text is whole UTF-8, so a space matched at its end is a whole character.
  for (bool found = true; found;) {
    found = false;
    for (const std::string_view space : OtherSpaces) {
      if (text.ends_with(space)) {
        text.resize(text.size() - space.size());
        ++cut;
        found = true;
        break;
      }
    }
  }
  text.append(cut, '?');
  return text;
}

// Whether `account` is `other`, or stands above or below it in the tree of
// accounts, where a reader's report adds the two together.
bool SharesBranch(std::string_view account, std::string_view other) {
  const std::string_view shorter = account.size() < other.size() ? account : other;
  const std::string_view longer = account.size() < other.size() ? other : account;
  return longer.substr(0, shorter.size()) == shorter &&
         (longer.size() == shorter.size() || longer[shorter.size()] == ':');
}

std::string NotACalendarDate(std::string_view name, std::int32_t line, std::string_view date) {
  return std::string(name) + ":" + std::to_string(line) + ": date " +
         std::string(WithoutPadding(date)) + " is not a calendar date.";
}

class Journal {
 public:
  explicit Journal(std::string_view account)
      : width_(std::max({account.size(), OpeningAccount.size(), CreditSourceAccount.size(),
                         DebitTargetAccount.size()})) {}

  void Comment(std::string_view text) {
    text_ += "; ";
    text_ += text;
    text_ += '\n';
  }
  void Blank() { text_ += '\n'; }

  // `amount` moves from `from` to `to`.
  void Transaction(const IsoDate& date, std::string_view description, std::string_view from,
                   std::string_view to, const std::string& amount) {
    text_ += '\n';
    text_ += date.View();
    text_ += ' ';
    text_ += description;
    text_ += '\n';
    Posting(to, amount);
    Posting(from, amount == "0.00" ? amount : "-" + amount);
  }

  std::string Text() && { return std::move(text_); }

 private:
  void Posting(std::string_view account, const std::string& amount) {
    constexpr std::size_t AmountColumnWidth = 14;
    text_ += "    ";
    text_ += account;
    text_.append(width_ - account.size() + 2, ' ');
    if (amount.size() < AmountColumnWidth) text_.append(AmountColumnWidth - amount.size(), ' ');
    text_ += amount;
    text_ += '\n';
  }

  std::size_t width_;
  std::string text_;
};

}  // namespace

std::string_view JournalAccountFault(std::string_view account) {
  if (account.empty()) return "an account name cannot be empty";
  if (account.front() == ' ' || account.back() == ' ') {
    return "an account name cannot begin or end with a blank";
  }
  if (account.find("  ") != std::string_view::npos) {
    return "two blanks in a row would end the account name";
  }
  if (account.front() == '(' || account.front() == '[') {
    return "an account name in brackets is a virtual posting";
  }
  if (account.front() == '*' || account.front() == '!') {
    return "a \"*\" or \"!\" first would mark the posting, not name it";
  }
  if (account.find(';') != std::string_view::npos) return "a \";\" would begin a comment";
  if (JournalText(account, false) != account) {
    return "an account name must be UTF-8 text without control characters";
  }
  // The text is whole UTF-8 here, so a byte match is a match of whole characters.
  for (const std::string_view space : OtherSpaces) {
    if (account.find(space) != std::string_view::npos) {
      return "a space other than the blank is read as a blank";
    }
  }
  for (const std::string_view other : {OpeningAccount, CreditSourceAccount, DebitTargetAccount}) {
    if (SharesBranch(account, other)) {
      return "the journal's other side is Equity:Opening Balances, Income:Unknown and "
             "Expenses:Unknown, and an account that is one of them, or above or below one, "
             "would have its balance added to it";
    }
  }
  return {};
}

bool JournalComposer::Add(const ExportedLedger& ledger, std::string_view name,
                          std::string& refusal) {
  const std::int32_t count = ledger.EntryCount();
  Journal journal(account_);
  if (added_ == 0) {
    // The opening date is stored as it was typed: read it as the date question
    // would have; failing that, the books open on the first entry's day.
    const DateShape opening = ShapeEntryDate(InputField(ledger.OpeningDate()));
    std::optional<IsoDate> openingDay;
    if (opening.wellFormed) openingDay = CalendarDate(opening.date);
    if (!openingDay && count > 0) openingDay = CalendarDate(ledger.entries.date[1]);
    if (!openingDay && count == 0) {
      refusal = NotACalendarDate(name, OpeningDateLineNumber, ledger.OpeningDate());
      return false;
    }
    if (openingDay) {
      journal.Transaction(*openingDay, "Opening balance", OpeningAccount, account_,
                          PlainAmount(ledger.entries.balance[0]));
    }
  } else {
    journal.Blank();
    journal.Comment(JournalText(name, false) + " carries on from here, beginning with " +
                    PlainAmount(ledger.entries.balance[0]) + ".");
  }
  for (std::int32_t k = 1; k <= count; ++k) {
    const EntryDate& date = ledger.entries.date[ExportedLedger::Index(k)];
    const std::optional<IsoDate> day = CalendarDate(date);
    if (!day) {
      refusal = NotACalendarDate(name, k + HeaderLineCount, date.View());
      return false;
    }
    const std::string description =
        Description(WithoutPadding(ledger.entries.code[ExportedLedger::Index(k)].View()));
    const std::string amount = PlainAmount(ledger.EntryAmount(k));
    if (ledger.IsCredit(k)) {
      journal.Transaction(*day, description, CreditSourceAccount, account_, amount);
    } else {
      journal.Transaction(*day, description, account_, DebitTargetAccount, amount);
    }
  }
  transactions_ += std::move(journal).Text();

  Journal comments(account_);
  comments.Comment(JournalText(name, false) + ":");
  comments.Comment("Account name: " + JournalText(ledger.AccountName(), false));
  comments.Comment("Account I.D.: " + JournalText(ledger.AccountId(), false));
  comments.Comment("The ledger's own final balance: " + PlainAmount(ledger.FinalBalance()));
  comments_ += std::move(comments).Text();
  ++added_;
  return true;
}

std::string JournalComposer::Text() && {
  Journal head(account_);
  std::string_view blocks = comments_;
  if (added_ == 1) {
    // One ledger needs no name: its block begins after the name line.
    blocks.remove_prefix(blocks.find('\n') + 1);
    head.Comment("Exported by tarvelonix-export from a TARVELONIX ledger.");
  } else {
    head.Comment("Exported by tarvelonix-export from " + std::to_string(added_) +
                 " TARVELONIX ledgers, each beginning with the final balance of the one before.");
  }
  std::string text = std::move(head).Text();
  text += blocks;
  Journal tail(account_);
  tail.Comment("The ledger keeps its balances as single-precision running sums; the");
  tail.Comment("amounts below are those the ledger shows, and their exact sum may differ");
  tail.Comment("from the ledger's balance by some cents, so no balance is asserted.");
  text += std::move(tail).Text();
  text += transactions_;
  return text;
}

}  // namespace tarvelonix
