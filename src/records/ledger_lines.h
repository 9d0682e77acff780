// The lines of the ledger file: their kinds, their column layout and how each is built.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "records/amount_text.h"
#include "records/text_field.h"

namespace tarvelonix {

// The kinds of line a ledger file is made of, in the order they first appear.
enum class LineKind {
  AccountLine,
  AccountIdLine,
  OpeningDateLine,
  SeparatorLine,
  BalanceLine,
  HeadingLine,
  EntryLine,
  TotalsLine
};

// Columns count from 1, as a person reading the printed register counts them.
// Each field is given by its first column and its width; a line's length is the
// last column it uses, so every line of a kind is equally long whatever it holds.

// Every line begins with the mark, so that no line of the register is empty:
// a blank line of the report is the mark and one blank.
inline constexpr char LineMark = '.';
inline constexpr std::size_t LineMarkColumn = 1;
inline constexpr std::size_t SeparatorLineLength = 2;

// The three header lines put their label in column 7, under the entry dates,
// and the value right after the label's trailing blank(s).
inline constexpr std::size_t HeaderLabelColumn = 7;
inline constexpr std::string_view AccountLabel = "ACCOUNT: ";
inline constexpr std::size_t AccountNameColumn = 16;
inline constexpr std::size_t AccountNameWidth = 20;
inline constexpr std::size_t AccountLineLength = 35;
inline constexpr std::string_view AccountIdLabel = "ACCOUNT I.D.: ";
inline constexpr std::size_t AccountIdColumn = 21;
inline constexpr std::size_t AccountIdWidth = 20;
inline constexpr std::size_t AccountIdLineLength = 40;
inline constexpr std::string_view OpeningDateLabel = "OPENING DATE:  ";
inline constexpr std::size_t OpeningDateColumn = 22;
inline constexpr std::size_t OpeningDateWidth = 8;
inline constexpr std::size_t OpeningDateLineLength = 29;

// Every amount field is the 10 characters FormatAmount gives; the beginning
// balance, the entry balances and the final balance share one column, so the
// register reads as a single balance column from top to bottom.
inline constexpr std::size_t AmountWidth = AmountFieldWidth;
inline constexpr std::size_t BalanceLabelColumn = 22;
inline constexpr std::string_view BalanceLabel = "BEGINNING BALANCE IS:  ";
inline constexpr std::size_t BalanceColumn = 58;
inline constexpr std::size_t BalanceLineLength = 67;

// The entry columns. The reload takes the date, the code and the credit or
// debit back from exactly these columns, so they must never move; the TOTALS
// line uses the same date and amount columns, so each total stands under the
// column it adds up.
inline constexpr std::size_t EntryDateColumn = 7;
inline constexpr std::size_t EntryDateWidth = 8;
inline constexpr std::size_t EntryCodeColumn = 19;
inline constexpr std::size_t EntryCodeWidth = 7;
inline constexpr std::size_t CreditColumn = 30;
inline constexpr std::size_t DebitColumn = 44;
inline constexpr std::size_t EntryLineLength = 67;
inline constexpr std::string_view TotalsLabel = "TOTALS";
inline constexpr std::size_t TotalsLabelColumn = 21;
inline constexpr std::size_t TotalsLineLength = 67;

// Each heading ends in the last column of the field it names; CHECK NO. spans
// the code with one column to spare on each side.
inline constexpr std::string_view DateHeading = "DATE";
inline constexpr std::size_t DateHeadingColumn = 11;
inline constexpr std::string_view CodeHeading = "CHECK NO.";
inline constexpr std::size_t CodeHeadingColumn = 18;
inline constexpr std::string_view CreditHeading = "CREDIT";
inline constexpr std::size_t CreditHeadingColumn = 34;
inline constexpr std::string_view DebitHeading = "DEBT";
inline constexpr std::size_t DebitHeadingColumn = 50;
inline constexpr std::string_view BalanceHeading = "BALANCE";
inline constexpr std::size_t BalanceHeadingColumn = 61;
inline constexpr std::size_t HeadingLineLength = 67;

// Room for the widest line a ledger file carries: the header lines of a
// continued ledger are written back at 80 characters; no built line exceeds 67.
inline constexpr std::size_t LedgerLineCapacity = 80;

// One line of the ledger file, without its line end.
struct LedgerLine {
  std::array<char, LedgerLineCapacity> chars{};
  std::size_t length = 0;

  std::string_view View() const { return std::string_view(chars.data(), length); }
};

// The values a line shows. Each kind takes only its own: the account line and
// the I.D. line `text`, the opening-date line `date`, the balance line
// `balance`, the entry line date, code, credit, debit and balance, the TOTALS
// line the date of the last entry, the total credits (`credit`), the total
// debits (`debit`) and the final balance (`balance`).
struct LedgerLineValues {
  TextField<AccountNameWidth> text;  // 20 characters, the I.D. alike
  TextField<EntryDateWidth> date;    // 8 characters, the opening date alike
  TextField<EntryCodeWidth> code;    // 7 characters
  Amount credit = 0;
  Amount debit = 0;
  Amount balance = 0;
};

// Lays out one line of the given kind: literal texts, fixed runs of blanks,
// text fields in their full length and every amount through FormatAmount.
LedgerLine FormatLedgerLine(LineKind kind, const LedgerLineValues& values);

}  // namespace tarvelonix
