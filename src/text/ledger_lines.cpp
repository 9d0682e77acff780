// Builds each kind of ledger line by placing its pieces in their columns.
#include "text/ledger_lines.h"

#include <algorithm>

namespace tarvelonix {

namespace {

// The values fit the fields they fill.
static_assert(decltype(LedgerLineValues::text)::Length == AccountIdWidth);
static_assert(decltype(LedgerLineValues::date)::Length == OpeningDateWidth);

// A line of the given length: the mark, then blanks up to its last column.
LedgerLine BlankLine(std::size_t length) {
  // The array starts zeroed and only the first length characters become blanks; the rest stay code
  // 0, which View never shows because it stops at length.
  LedgerLine line;
  line.length = length;
  std::fill_n(line.chars.begin(), length, ' ');
  line.chars[LineMarkColumn - 1] = LineMark;
  return line;
}

// Columns count from 1, so column 7 writes from index 6. Nothing is checked here: the column must
// be at least 1 and the text must end within the line's length, since Put neither cuts the text
// nor lengthens the line.
void Put(LedgerLine& line, std::size_t column, std::string_view text) {
  std::copy(text.begin(), text.end(), line.chars.begin() + static_cast<std::ptrdiff_t>(column - 1));
}

void PutAmount(LedgerLine& line, std::size_t column, Amount value) {
  // The view points into the temporary that FormatAmount returns, which lives until this statement
  // ends, so the copy must happen within it.
  Put(line, column, FormatAmount(value).View());
}

}  // namespace

// Text, date and code are copied at full width over the blanks. A field its kind uses must have
// been assigned before, or its code 0 characters land in the line.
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
    // The pieces take columns 7-14, 19-25, 30-39, 44-53 and 58-67; the gaps keep the blanks of
    // BlankLine. Credit and debit are both written, even when one is zero.
    case LineKind::EntryLine: {
      LedgerLine line = BlankLine(EntryLineLength);
      Put(line, EntryDateColumn, values.date.View());
      Put(line, EntryCodeColumn, values.code.View());
      PutAmount(line, CreditColumn, values.credit);
      PutAmount(line, DebitColumn, values.debit);
      PutAmount(line, BalanceColumn, values.balance);
      return line;
    }
    // The label takes columns 21-26, across the code columns of an entry, so the code is not
    // written here.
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
  return BlankLine(SeparatorLineLength);  // not reached: every kind is handled above
}

}  // namespace tarvelonix
