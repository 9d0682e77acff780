// Bank amounts as cents, the answer typed for them, and the value the ledger
// then holds: checked against the program's own entry check and columns.
#include "bank/bank_amount.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "checks/amount_entry.h"
#include "system/console.h"

namespace tarvelonix {
namespace {

TEST(BankAmount, ReadsTheFormsBanksWrite) {
  struct Case {
    const char* text;
    bool decimalComma;
    // The value -1 stands for a text that must be refused, so a true amount of minus one cent
    // cannot be a row of this table.
    Cents cents;
  };
  // The decimal mark decides what a separator is: "1,234.56" without the decimal comma and
  // "1.234,56" with it both come to 123456 cents. Parentheses, DR and a minus on either side make
  // the amount negative, so "($19.47)" is -1947.
  const Case cases[] = {
      {"12.50", false, 1250},
      {"-12.50", false, -1250},
      {"+3", false, 300},
      {" 1,234.56 ", false, 123456},
      {"1,234,567.8", false, 123456780},
      {".5", false, 50},
      {"7.", false, 700},
      {"12,50", true, 1250},
      {"1.234,56", true, 123456},
      {"1 234 567,89", true, 123456789},
      {"-0,05", true, -5},
      {"9999999.49", false, 999999949},
      {"0", false, 0},
      {"$20.00", false, 2000},
      {"\"$1,234.56\"", false, -1},  // quotes are the CSV reader's: never here
      {"-1.00 USD", false, -100},
      {"USD-1.00", false, -100},
      {"\xE2\x82\xAC 12,50", true, 1250},
      {"12,50\xE2\x82\xAC", true, 1250},
      {"-$5", false, -500},
      {"$-5", false, -500},
      {"US$ 7.25", false, 725},
      {"($19.47)", false, -1947},
      {"(19.47)", false, -1947},
      {"45.00-", false, -4500},
      // The typographic minus sign (U+2212) before or after, as some exports write it.
      {"\xE2\x88\x92"
       "45.00",
       false, -4500},
      {"45,00\xE2\x88\x92", true, -4500},
      {"\xE2\x88\x92"
       "-45.00",
       false, -1},
      {"12.00 CR", false, 1200},
      {"12.00DR", false, -1200},
      {"12.00 dr", false, -1200},
      {"11'373.94", false, 1137394},
      {"11'373,94", true, 1137394},
      {"1\xC2\xA0"
       "234,56",
       true, 123456},
      {"1\xE2\x80\xAF"
       "234,56",
       true, 123456},
      {"\xC2\xA0"
       "5.00\xC2\xA0",
       false, 500},
      {"1 234.56", false, 123456},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const BankAmount amount = ReadBankAmount(c.text, c.decimalComma);
    if (c.cents == -1) {
      EXPECT_NE(amount.fault, "");
      continue;
    }
    EXPECT_EQ(amount.fault, "");
    EXPECT_EQ(amount.cents, c.cents);
  }
  // A text of blanks alone is told by its own flag, which keeps it apart from a written amount of
  // 0.
  EXPECT_TRUE(ReadBankAmount("  ", false).blank);
}

TEST(BankAmount, TellsTheSignAndTheCurrencyAsWritten) {
  struct Case {
    const char* text;
    // Tells whether a sign was written, not whether the amount is negative: "+12.50" and "1.00 CR"
    // are both positive and both true, "12.50" is false.
    bool signWritten;
    const char* currency;
  };
  const Case cases[] = {
      {"12.50", false, ""},
      {"+12.50", true, ""},
      {"(1.00)", true, ""},
      {"1.00 CR", true, ""},
      {"$1", false, "$"},
      {"-1.00 USD", true, "USD"},
      {"C$ 3", false, "C$"},
      {"\xC2\xA3"
       "3",
       false, "\xC2\xA3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const BankAmount amount = ReadBankAmount(c.text, false);
    ASSERT_EQ(amount.fault, "");
    EXPECT_EQ(amount.signWritten, c.signWritten);
    EXPECT_EQ(amount.currency, c.currency);
  }
}

// A bare number, which most rows hold, is read straight from its bytes;
// among blanks the same text goes the whole way through the reading, and
// the two must agree on every figure, sign, currency and fault.
TEST(BankAmount, ABareNumberReadsAsItDoesAmongBlanks) {
  // Read and refused texts stand together, and the decimal mark changes which is which: "12,50" is
  // 1250 cents with the decimal comma and a fault without it, while "1,234" is a fault with it for
  // having three decimals.
  const char* const texts[] = {"0",
                               "7",
                               "-7",
                               "+7",
                               "12.5",
                               "12.50",
                               "-0.00",
                               "00012.30",
                               "999999.99",
                               "-999999.99",
                               "1000000.00",
                               "9999999.49",
                               "9999999.99",
                               "99999999",
                               "12.505",
                               "12.",
                               ".5",
                               "12,50",
                               "-12,5",
                               "1,234",
                               "1.234,56",
                               "--5",
                               "+-5",
                               "5-",
                               "12.5x",
                               "1x",
                               "-",
                               "12.-5",
                               "1234567890123456789012345"};
  for (const bool decimalComma : {false, true}) {
    for (const char* const text : texts) {
      SCOPED_TRACE(std::string(text) + (decimalComma ? " with --decimal-comma" : ""));
      const BankAmount bare = ReadBankAmount(text, decimalComma);
      const BankAmount spaced = ReadBankAmount(" " + std::string(text) + " ", decimalComma);
      EXPECT_EQ(bare.fault, spaced.fault);
      // No row is skipped after a fault, so the two ways must also leave the same cents, blank
      // flag, sign and currency behind when they refuse a text.
      EXPECT_EQ(bare.cents, spaced.cents);
      EXPECT_EQ(bare.blank, spaced.blank);
      EXPECT_EQ(bare.signWritten, spaced.signWritten);
      EXPECT_EQ(bare.currency, spaced.currency);
    }
  }
  // Two ways that err alike would still agree, so two results are fixed by their figures: a lone
  // decimal counts tenths, which makes "12,5" 1250 cents and not 1205.
  EXPECT_EQ(ReadBankAmount("-999999.99", false).cents, -99999999);
  EXPECT_EQ(ReadBankAmount("12,5", true).cents, 1250);
}

TEST(BankAmount, RefusesWhatIsNoAmountOfTheLedger) {
  struct Case {
    const char* text;
    bool decimalComma;
    // The whole message is compared, so a change to its wording in the reading has to be made in
    // this table too.
    const char* fault;
  };
  // The upper end lies at half a unit: 9999999.49 is among the accepted forms of the first table,
  // 9999999.50 is refused because the ledger would round it to 10,000,000. Groups are held to
  // three digits and one kind of separator, so "1,2345.00" and "1,234 567.00" both fail.
  const Case cases[] = {
      {"abc", false, "no number"},
      {"12,50", false, "a comma before the cents: such amounts are read with --decimal-comma"},
      {"1.234,56", false, "a comma before the cents: such amounts are read with --decimal-comma"},
      {"12.50", true, "a point before the cents: such amounts are read without --decimal-comma"},
      {"1,234.5", true, "a point before the cents: such amounts are read without --decimal-comma"},
      {"1,234", true, "more than two decimals: the ledger keeps cents"},
      {"1 234,567.00", false, "a number grouped in other than thousands"},
      {"1'234 567.00", false, "a number grouped in other than thousands"},
      {"--5", false, "an amount of more than one sign"},
      {"(-5)", false, "an amount of more than one sign"},
      {"-5 CR", false, "an amount of more than one sign"},
      {"$5 USD", false, "two currencies in one amount"},
      {"5 dollars", false, "no number"},
      {"CR", false, "no number"},
      {"1,2345.00", false, "a number grouped in other than thousands"},
      {"1,234 567.00", false, "a number grouped in other than thousands"},
      {"1.234 567,00", true, "a number grouped in other than thousands"},
      {"12.345", false, "more than two decimals: the ledger keeps cents"},
      {"10000000.00", false, "an amount of 10,000,000 or more, which the ledger cannot hold"},
      {"99999999999999999999", false,
       "an amount of 10,000,000 or more, which the ledger cannot hold"},
      {"9999999.50", false, "an amount the ledger would round to 10,000,000, which it cannot hold"},
      {"-", false, "no number"},
      {".", false, "no number"},
      {"1e3", false, "no number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ReadBankAmount(c.text, c.decimalComma).fault, c.fault);
  }
}

// The answer goes through the very entry check of the dialogue.
Amount Typed(const AmountAnswer& answer) {
  // The input holds nothing: the answer reaches the check through the field alone, and whatever
  // the check prints lands in `output`, where any text counts as a refusal.
  std::istringstream input;
  std::ostringstream output;
  Console console(input, output, false);
  TextField<10> field;
  field.AssignTyped(answer.View());
  const Amount value = CheckAmountEntry(console, field);
  EXPECT_EQ(output.str(), "") << "the answer was refused";
  return value;
}

TEST(BankAmount, TheAnswerIsTakenAsTheBankWroteIt) {
  // The amounts sit on both sides of 1000000.00 (99999999 and 100000000 cents) and go up to
  // 999999949, the largest that ReadBankAmount takes. None is negative.
  const Cents cases[] = {0, 5, 1250, 99999999, 100000000, 123456789, 999999949, 100000};
  for (const Cents cents : cases) {
    SCOPED_TRACE(cents);
    const AmountAnswer answer = AmountAnswerFor(cents);
    EXPECT_NE(answer[0], ' ');
    // The value typed is the float nearest the exact cents.
    EXPECT_EQ(Typed(answer), static_cast<Amount>(static_cast<double>(cents) / 100.0));
  }
  // Nine places hold 1250 cents with its point and four blanks after it. 1234567.89 would need
  // ten, so the point is left out and the entry check has to read the nine digits as cents, which
  // the loop above tests with this very amount.
  EXPECT_EQ(AmountAnswerFor(1250).View(), "12.50    ");
  EXPECT_EQ(AmountAnswerFor(123456789).View(), "123456789");
}

TEST(BankAmount, TheHeldAmountIsWhatTheLedgerReadsBack) {
  // Seven significant digits stand in the column: from 100000 one decimal,
  // from 1000000 none.
  EXPECT_EQ(HeldAmount(1250), 12.5f);
  EXPECT_EQ(HeldAmount(12345678), 123456.8f);
  EXPECT_EQ(HeldAmount(123456789), 1234568.0f);
  // Rounding can carry into the next range: 999999.99 to one decimal is 1000000.0.
  EXPECT_EQ(HeldAmount(99999999), 1000000.0f);
  // 99999.99 has just seven digits, so both decimals survive and the way back through CentsOf
  // gives the same cents.
  EXPECT_EQ(CentsOf(HeldAmount(9999999)), 9999999);
  CentsText room;
  // Below one unit, the zero before the point and the leading zero of the cents are both written.
  EXPECT_EQ(FormatCents(-5, room), "-0.05");
  EXPECT_EQ(FormatCents(123456, room), "1234.56");
}

}  // namespace
}  // namespace tarvelonix
