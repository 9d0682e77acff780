// Builds each kind of ledger line by placing its pieces in their columns.
#include "records/ledger_lines.h"

#include <algorithm>

namespace tarvelonix {

namespace {

// The column table holds together: each value follows its label directly, each
// heading ends where its field ends, and every line fits the line storage.
static_assert(AccountNameColumn == HeaderLabelColumn + AccountLabel.size());
// Lengths are inclusive last columns, hence the minus one: a name starting in column 16 and 20
// wide ends in column 35.
static_assert(AccountLineLength == AccountNameColumn + AccountNameWidth - 1);
static_assert(AccountIdColumn == HeaderLabelColumn + AccountIdLabel.size());
static_assert(AccountIdLineLength == AccountIdColumn + AccountIdWidth - 1);
static_assert(OpeningDateColumn == HeaderLabelColumn + OpeningDateLabel.size());
static_assert(OpeningDateLineLength == OpeningDateColumn + OpeningDateWidth - 1);
// Only here may a gap follow the label: its 23 characters from column 22 end in column 44, and
// columns 45 to 57 stay blank before the amount.
static_assert(BalanceLabelColumn + BalanceLabel.size() <= BalanceColumn);
static_assert(BalanceLineLength == BalanceColumn + AmountWidth - 1);
static_assert(EntryDateColumn == HeaderLabelColumn);
// Column plus width is the first column after a field, so the strict comparison keeps at least one
// blank before the next field: the date fills 7 to 14 and the code starts at 19.
static_assert(EntryDateColumn + EntryDateWidth < EntryCodeColumn);
static_assert(EntryCodeColumn + EntryCodeWidth < CreditColumn);
static_assert(CreditColumn + AmountWidth < DebitColumn);
static_assert(DebitColumn + AmountWidth < BalanceColumn);
static_assert(EntryLineLength == BalanceColumn + AmountWidth - 1);
static_assert(EntryDateColumn + EntryDateWidth < TotalsLabelColumn);
static_assert(TotalsLabelColumn + TotalsLabel.size() < CreditColumn);
static_assert(TotalsLineLength == EntryLineLength);
static_assert(DateHeadingColumn + DateHeading.size() == EntryDateColumn + EntryDateWidth);
static_assert(CodeHeadingColumn == EntryCodeColumn - 1);
static_assert(CodeHeadingColumn + CodeHeading.size() == EntryCodeColumn + EntryCodeWidth + 1);
static_assert(CreditHeadingColumn + CreditHeading.size() == CreditColumn + AmountWidth);
static_assert(DebitHeadingColumn + DebitHeading.size() == DebitColumn + AmountWidth);
static_assert(BalanceHeadingColumn + BalanceHeading.size() == BalanceColumn + AmountWidth);
static_assert(HeadingLineLength == EntryLineLength);
// BlankLine and Put check no bounds at run time; this limit is what keeps their writes inside the
// character array.
static_assert(std::max({AccountLineLength, AccountIdLineLength, OpeningDateLineLength,
                        SeparatorLineLength, BalanceLineLength, HeadingLineLength, EntryLineLength,
                        TotalsLineLength}) <= LedgerLineCapacity);
// The name and the I.D. share one field declared with the name's width, so a change to either
// width alone must stop the build.
static_assert(decltype(LedgerLineValues::text)::Length == AccountIdWidth);
static_assert(decltype(LedgerLineValues::date)::Length == OpeningDateWidth);

// A line of the given length: the mark, then blanks up to its last column.
LedgerLine BlankLine(std::size_t length) {
  LedgerLine line;
  line.length = length;
  // The blanks go in first, since filling afterwards would wipe out the mark in column 1. The
  // length must be from 1 to LedgerLineCapacity.
  std::fill_n(line.chars.begin(), length, ' ');
  line.chars[LineMarkColumn - 1] = LineMark;
  return line;
}

// Turns a column counted from 1 into an array index, so column 7 is written at index 6. The line's
// length is left as it is, so text running past it would not show in View.
void Put(LedgerLine& line, std::size_t column, std::string_view text) {
  std::copy(text.begin(), text.end(), line.chars.begin() + static_cast<std::ptrdiff_t>(column - 1));
}

// The formatted text is a temporary that lives until the end of this statement, long enough for
// Put to copy its characters.
void PutAmount(LedgerLine& line, std::size_t column, Amount value) {
  Put(line, column, FormatAmount(value).View());
}

}  // namespace

// Each case starts from a blank line of its full length and overwrites only its own columns, so
// gaps need no code. Values a kind does not use are ignored.
LedgerLine FormatLedgerLine(LineKind kind, const LedgerLineValues& values) {
  switch (kind) {
    case LineKind::AccountLine: {
      LedgerLine line = BlankLine(AccountLineLength);
      Put(line, HeaderLabelColumn, AccountLabel);
      Put(line, AccountNameColumn, values.text.View());
      return line;
    }
    case LineKind::AccountIdLine: {
      LedgerLine line = BlankLine(AccountIdLineLength);
      Put(line, HeaderLabelColumn, AccountIdLabel);
      Put(line, AccountIdColumn, values.text.View());
      return line;
    }
    case LineKind::OpeningDateLine: {
      LedgerLine line = BlankLine(OpeningDateLineLength);
      Put(line, HeaderLabelColumn, OpeningDateLabel);
      Put(line, OpeningDateColumn, values.date.View());
      return line;
    }
    case LineKind::SeparatorLine:
      return BlankLine(SeparatorLineLength);
    case LineKind::BalanceLine: {
      LedgerLine line = BlankLine(BalanceLineLength);
      Put(line, BalanceLabelColumn, BalanceLabel);
      PutAmount(line, BalanceColumn, values.balance);
      return line;
    }
    case LineKind::HeadingLine: {
      LedgerLine line = BlankLine(HeadingLineLength);
      Put(line, DateHeadingColumn, DateHeading);
      Put(line, CodeHeadingColumn, CodeHeading);
      Put(line, CreditHeadingColumn, CreditHeading);
      Put(line, DebitHeadingColumn, DebitHeading);
      Put(line, BalanceHeadingColumn, BalanceHeading);
      return line;
    }
    // Credit and debit are both written whatever their values; a zero amount is not skipped.
    case LineKind::EntryLine: {
      LedgerLine line = BlankLine(EntryLineLength);
      Put(line, EntryDateColumn, values.date.View());
      Put(line, EntryCodeColumn, values.code.View());
      PutAmount(line, CreditColumn, values.credit);
      PutAmount(line, DebitColumn, values.debit);
      PutAmount(line, BalanceColumn, values.balance);
      return line;
    }
    // The label takes columns 21 to 26, where entries carry their code, so values.code is not
    // used.
    case LineKind::TotalsLine: {
      LedgerLine line = BlankLine(TotalsLineLength);
      Put(line, EntryDateColumn, values.date.View());
      Put(line, TotalsLabelColumn, TotalsLabel);
      PutAmount(line, CreditColumn, values.credit);
      PutAmount(line, DebitColumn, values.debit);
      PutAmount(line, BalanceColumn, values.balance);
      return line;
    }
  }
  // Reached only if a number outside the enumeration were cast to LineKind; it would then give a
  // separator line.
  return BlankLine(SeparatorLineLength);  // not reached: every kind is handled above
}

}  // namespace tarvelonix
