/*
 * Checks ledger lines byte for byte: values go into a LedgerLineValues, FormatLedgerLine turns
 * them into the line of a given LineKind, and its view is compared with literal text. One sample
 * register, HouseholdLedger, serves two tests. The first formats its values; the second picks
 * fields out of its expected text by the named columns, so writing and reloading are held to one
 * layout. The other tests use unset text, text that is too long, negative amounts and amounts
 * wider than their field.
 */
#include "text/ledger_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvelonix {
namespace {

// Sets the one member the account lines print. The others keep their defaults, which for a text
// field means code 0 and not blanks.
LedgerLineValues TextValue(std::string_view text) {
  LedgerLineValues values;
  values.text.Assign(text);
  return values;
}

LedgerLineValues DateValue(std::string_view date) {
  LedgerLineValues values;
  values.date.Assign(date);
  return values;
}

LedgerLineValues BalanceValue(Amount balance) {
  LedgerLineValues values;
  values.balance = balance;
  return values;
}

LedgerLineValues AmountsValue(std::string_view date, std::string_view code, Amount credit,
                              Amount debit, Amount balance) {
  LedgerLineValues values;
  values.date.Assign(date);
  values.code.Assign(code);
  values.credit = credit;
  values.debit = debit;
  values.balance = balance;
  return values;
}

// The expected text is a view of a string literal, which lives as long as the program, so a
// LineCase can be copied out of HouseholdLedger without losing its text.
struct LineCase {
  LineKind kind;
  LedgerLineValues values;
  std::string_view expected;
};

// The HOUSEHOLD ACCOUNT register: opening balance 500, a debit of 45.50, a
// credit of 1250 and a debit of 304.75, with the balances the entry rule gives.
std::vector<LineCase> HouseholdLedger() {
  // The amounts are multiples of a quarter, which binary floating point holds exactly, so no
  // rounding enters the balances: 500 - 45.50 = 454.50, then + 1250 = 1704.50, then - 304.75 =
  // 1399.75. An amount such as 0.10 would not have this property.
  const Amount b1 = 500.0f - 45.5f;
  const Amount b2 = b1 + 1250.0f;
  const Amount b3 = b2 - 304.75f;
  return {
      {LineKind::AccountLine, TextValue("HOUSEHOLD ACCOUNT"),
       ".     ACCOUNT: HOUSEHOLD ACCOUNT   "},
      {LineKind::AccountIdLine, TextValue("ACCT 1001"), ".     ACCOUNT I.D.: ACCT 1001           "},
      {LineKind::OpeningDateLine, DateValue("01/02/89"), ".     OPENING DATE:  01/02/89"},
      {LineKind::SeparatorLine, {}, ". "},
      {LineKind::BalanceLine, BalanceValue(500.0f),
       ".                    BEGINNING BALANCE IS:                   500.00"},
      {LineKind::SeparatorLine, {}, ". "},
      {LineKind::SeparatorLine, {}, ". "},
      {LineKind::HeadingLine,
       {},
       ".         DATE   CHECK NO.       CREDIT          DEBT       BALANCE"},
      {LineKind::SeparatorLine, {}, ". "},
      {LineKind::EntryLine, AmountsValue("01/05/89", "D1001", 0, 45.5f, b1),
       ".     01/05/89    D1001             .00         45.50        454.50"},
      {LineKind::EntryLine, AmountsValue("01/09/89", "CDEP1", 1250.0f, 0, b2),
       ".     01/09/89    CDEP1         1250.00           .00       1704.50"},
      {LineKind::EntryLine, AmountsValue("01/12/89", "D1002", 0, 304.75f, b3),
       ".     01/12/89    D1002             .00        304.75       1399.75"},
      {LineKind::SeparatorLine, {}, ". "},
      {LineKind::SeparatorLine, {}, ". "},
      {LineKind::TotalsLine, AmountsValue("01/12/89", "", 1250.0f, 45.5f + 304.75f, b3),
       ".     01/12/89      TOTALS      1250.00        350.25       1399.75"},
  };
}

TEST(LedgerLines, HouseholdLedgerByteForByte) {
  const std::vector<LineCase> ledger = HouseholdLedger();
  // A wrong count stops the test here, since a register with lines missing would otherwise pass on
  // the ones that are left.
  ASSERT_EQ(ledger.size(), 15u);
  for (std::size_t i = 0; i < ledger.size(); ++i) {
    SCOPED_TRACE("line " + std::to_string(i + 1));
    EXPECT_EQ(FormatLedgerLine(ledger[i].kind, ledger[i].values).View(), ledger[i].expected);
  }
}

// The reload takes values back from the named columns; they must find them in the
// lines as written.
TEST(LedgerLines, NamedColumnsFindTheFieldsOfTheHouseholdLedger) {
  // The named columns count from 1 and substr counts from 0, hence the - 1. The credit field, for
  // example, fills columns 30 to 39 and is read from offset 29.
  const auto field = [](std::string_view line, std::size_t column, std::size_t width) {
    return line.substr(column - 1, width);
  };
  const std::vector<LineCase> ledger = HouseholdLedger();
  // The indexes follow the order of HouseholdLedger: 4 is the beginning balance, 10 the CDEP1
  // credit and 14 the totals. A line added before them shifts all three.
  const std::string_view balanceLine = ledger[4].expected;
  const std::string_view entry = ledger[10].expected;
  const std::string_view totals = ledger[14].expected;
  EXPECT_EQ(field(ledger[0].expected, AccountNameColumn, AccountNameWidth), "HOUSEHOLD ACCOUNT   ");
  EXPECT_EQ(field(ledger[1].expected, AccountIdColumn, AccountIdWidth), "ACCT 1001           ");
  EXPECT_EQ(field(ledger[2].expected, OpeningDateColumn, OpeningDateWidth), "01/02/89");
  EXPECT_EQ(field(balanceLine, BalanceColumn, AmountWidth), "    500.00");
  EXPECT_EQ(field(entry, EntryDateColumn, EntryDateWidth), "01/09/89");
  EXPECT_EQ(field(entry, EntryCodeColumn, EntryCodeWidth), "CDEP1  ");
  EXPECT_EQ(field(entry, CreditColumn, AmountWidth), "   1250.00");
  EXPECT_EQ(field(entry, DebitColumn, AmountWidth), "       .00");
  EXPECT_EQ(field(entry, BalanceColumn, AmountWidth), "   1704.50");
  EXPECT_EQ(field(totals, TotalsLabelColumn, TotalsLabel.size()), "TOTALS");
  EXPECT_EQ(field(totals, DebitColumn, AmountWidth), "    350.25");
}

// Nothing a line holds moves or shortens it: a field of code-0 characters (never
// stored into), a full-width text and amounts that do not fit all keep the length.
TEST(LedgerLines, EveryKindKeepsItsLengthWhateverItHolds) {
  LedgerLineValues untouched;  // text fields still hold code 0
  LedgerLineValues extreme;
  extreme.text.Assign("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  extreme.date.Assign("1/x/89 TOO LONG");
  extreme.code.Assign("\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9");
  extreme.credit = 1.0e7f;
  extreme.debit = -1.0e6f;
  // Credit and debit need 11 characters, 10000000.00 and -1000000.00, one more than the field has.
  // This balance just fits in 10: the sign, six digits, the point and two decimals.
  extreme.balance = -999999.9f;
  const struct {
    LineKind kind;
    std::size_t length;
  } kinds[] = {
      {LineKind::AccountLine, 35},  {LineKind::AccountIdLine, 40}, {LineKind::OpeningDateLine, 29},
      {LineKind::SeparatorLine, 2}, {LineKind::BalanceLine, 67},   {LineKind::HeadingLine, 67},
      {LineKind::EntryLine, 67},    {LineKind::TotalsLine, 67},
  };
  for (const auto& row : kinds) {
    SCOPED_TRACE("kind " + std::to_string(static_cast<int>(row.kind)));
    for (const LedgerLineValues* values : {&untouched, &extreme}) {
      const LedgerLine line = FormatLedgerLine(row.kind, *values);
      EXPECT_EQ(line.length, row.length);
      EXPECT_EQ(line.View().size(), row.length);
      EXPECT_EQ(line.View().front(), '.');
    }
  }
  // The first 15 characters are the fixed label, so the rest is the name field. Its 20 code-0
  // characters come through as they are and are not turned into blanks.
  EXPECT_EQ(FormatLedgerLine(LineKind::AccountLine, untouched).View().substr(15),
            std::string(20, '\0'));
  EXPECT_EQ(FormatLedgerLine(LineKind::AccountLine, extreme).View(),
            ".     ACCOUNT: ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(FormatLedgerLine(LineKind::OpeningDateLine, extreme).View(),
            ".     OPENING DATE:  1/x/89 T");
}

TEST(LedgerLines, NegativeBalanceCarriesItsSignInsideTheField) {
  const LedgerLineValues values = AmountsValue("02/01/89", "D1003", 0, 620.5f, -120.5f);
  EXPECT_EQ(FormatLedgerLine(LineKind::EntryLine, values).View(),
            ".     02/01/89    D1003             .00        620.50       -120.50");
  // The code D1003 is set in the values but must not appear: a totals line carries its fixed label
  // instead.
  EXPECT_EQ(FormatLedgerLine(LineKind::TotalsLine, values).View(),
            ".     02/01/89      TOTALS          .00        620.50       -120.50");
  EXPECT_EQ(FormatLedgerLine(LineKind::BalanceLine, values).View(),
            ".                    BEGINNING BALANCE IS:                  -120.50");
}

TEST(LedgerLines, AmountThatDoesNotFitFillsItsFieldWithAsterisks) {
  // Overflow concerns each field by itself: the debit between the two overflowing amounts must
  // still show .00 in its usual columns.
  const LedgerLineValues values = AmountsValue("03/01/89", "CBIG", 1.0e7f, 0, -1.0e6f);
  EXPECT_EQ(FormatLedgerLine(LineKind::EntryLine, values).View(),
            ".     03/01/89    CBIG       **********           .00    **********");
  EXPECT_EQ(FormatLedgerLine(LineKind::BalanceLine, BalanceValue(2.0e9f)).View(),
            ".                    BEGINNING BALANCE IS:               **********");
}

}  // namespace
}  // namespace tarvelonix
