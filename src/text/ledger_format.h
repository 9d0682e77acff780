// The ledger file's format, named once: its line counts, the order of its
// header lines, and every column, width and literal text of its lines. The
// manual describes the same file for users (tarvelonix(1), THE LEDGER FILE).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/amount_text.h"
#include "text/text_field.h"

namespace tarvelonix {

// Lines a ledger file may have at the most, as the LineBuffer holds them; also
// the entry slots of the EntryTable (1 to 500).
inline constexpr std::int32_t MaxLedgerLines = 500;
inline constexpr std::int32_t HeaderLineCount = 9;
// Entry k stands on line k + 9 of the ledger file.
inline constexpr std::int32_t FirstEntryLine = 10;
// Two separator lines and the TOTALS line, found by their place alone.
inline constexpr std::int32_t TrailerLineCount = 3;
// Characters of one held line: a longer line keeps its first 80.
inline constexpr std::int32_t LineWidth = 80;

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

// The nine header lines in their order, and the lines read back or shown by
// their number (counted from 1).
inline constexpr std::array<LineKind, HeaderLineCount> HeaderLineKinds = {
    LineKind::AccountLine,   LineKind::AccountIdLine, LineKind::OpeningDateLine,
    LineKind::SeparatorLine, LineKind::BalanceLine,   LineKind::SeparatorLine,
    LineKind::SeparatorLine, LineKind::HeadingLine,   LineKind::SeparatorLine};
inline constexpr std::int32_t AccountLineNumber = 1;
inline constexpr std::int32_t AccountIdLineNumber = 2;
inline constexpr std::int32_t OpeningDateLineNumber = 3;
inline constexpr std::int32_t BalanceLineNumber = 5;

// The fields the entry lines carry, and one held line.
using EntryDate = TextField<EntryDateWidth>;
using TransactionCode = TextField<EntryCodeWidth>;
using LedgerLineText = TextField<LineWidth>;

// The rule of a transaction code, the one place it is written: its first
// character, a capital, makes the entry a debit (D) or a credit (C); any other
// code makes no entry.
inline constexpr char DebitMark = 'D';
inline constexpr char CreditMark = 'C';
inline bool IsDebitCode(const TransactionCode& code) { return code[0] == DebitMark; }
inline bool IsCreditCode(const TransactionCode& code) { return code[0] == CreditMark; }
inline bool IsEntryCode(const TransactionCode& code) {
  return IsDebitCode(code) || IsCreditCode(code);
}

// Columns first..first + width - 1 of a held line, columns counted from 1.
inline std::string_view LineColumns(const LedgerLineText& line, std::size_t first,
                                    std::size_t width) {
  return line.View().substr(first - 1, width);
}

// The column table holds together: each value follows its label directly, each
// heading ends where its field ends, and every line fits the line storage.
static_assert(AccountNameColumn == HeaderLabelColumn + AccountLabel.size());
static_assert(AccountLineLength == AccountNameColumn + AccountNameWidth - 1);
static_assert(AccountIdColumn == HeaderLabelColumn + AccountIdLabel.size());
static_assert(AccountIdLineLength == AccountIdColumn + AccountIdWidth - 1);
static_assert(OpeningDateColumn == HeaderLabelColumn + OpeningDateLabel.size());
static_assert(OpeningDateLineLength == OpeningDateColumn + OpeningDateWidth - 1);
static_assert(BalanceLabelColumn + BalanceLabel.size() <= BalanceColumn);
static_assert(BalanceLineLength == BalanceColumn + AmountWidth - 1);
static_assert(EntryDateColumn == HeaderLabelColumn);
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
static_assert(std::max({AccountLineLength, AccountIdLineLength, OpeningDateLineLength,
                        SeparatorLineLength, BalanceLineLength, HeadingLineLength, EntryLineLength,
                        TotalsLineLength}) <= LedgerLineCapacity);
static_assert(HeaderLineKinds[AccountLineNumber - 1] == LineKind::AccountLine);
static_assert(HeaderLineKinds[AccountIdLineNumber - 1] == LineKind::AccountIdLine);
static_assert(HeaderLineKinds[OpeningDateLineNumber - 1] == LineKind::OpeningDateLine);
static_assert(HeaderLineKinds[BalanceLineNumber - 1] == LineKind::BalanceLine);
static_assert(FirstEntryLine == HeaderLineCount + 1);
static_assert(LedgerLineCapacity == static_cast<std::size_t>(LineWidth));

}  // namespace tarvelonix
