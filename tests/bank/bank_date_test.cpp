// Bank dates: each form read without a format, the format directives, and
// every refusal, down to the ledger's MM/DD/YY.
#include "bank/bank_date.h"

#include <gtest/gtest.h>

namespace tarvelonix {
namespace {

// The empty format leaves the form to be recognised from the text, and the order is needed only
// where the text itself leaves day and month open.
TEST(BankDate, ReadsTheFormsThatShowTheDay) {
  struct Case {
    const char* text;
    DayOrder order;
    const char* ledger;
  };
  // In "13/03/2024" the 13 can only be a day, and "04/04/1999" reads the same either way, so both
  // pass with an unknown order. "01.02.2024" needs DayFirst to become 02/01/24. The last two rows
  // are the first and last years the ledger can hold.
  const Case cases[] = {
      {"2024-03-01", DayOrder::Unknown, "03/01/24"},
      {" 2024/3/1 ", DayOrder::Unknown, "03/01/24"},
      {"20240229", DayOrder::Unknown, "02/29/24"},
      {"1 Mar 2024", DayOrder::Unknown, "03/01/24"},
      {"01-mar-24", DayOrder::Unknown, "03/01/24"},
      {"March 1, 2024", DayOrder::Unknown, "03/01/24"},
      {"Sep 30 2024", DayOrder::Unknown, "09/30/24"},
      {"13/03/2024", DayOrder::Unknown, "03/13/24"},
      {"03/13/2024", DayOrder::Unknown, "03/13/24"},
      {"04/04/1999", DayOrder::Unknown, "04/04/99"},
      {"01.02.2024", DayOrder::DayFirst, "02/01/24"},
      {"01-02-24", DayOrder::MonthFirst, "01/02/24"},
      {"12/31/1969", DayOrder::Unknown, "12/31/69"},
      {"2068-12-31", DayOrder::Unknown, "12/31/68"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const BankDate date = ReadBankDate(c.text, "", c.order);
    // ASSERT leaves the whole test at the first refused row, so no ledger date is built from a
    // date that was not read.
    ASSERT_EQ(date.fault, "");
    EXPECT_EQ(LedgerDateOf(date.date).View(), c.ledger);
  }
}

// The order stays Unknown in every row, so the format alone decides: "01/03/24" under %d/%m/%y is
// the first of March.
TEST(BankDate, ReadsByTheGivenFormat) {
  struct Case {
    const char* format;
    const char* text;
    const char* ledger;
  };
  // %d and %m also take one digit, and %b takes the full month name in capitals. In "%d%%%m%%%Y"
  // each %% stands for one percent sign in the text, which gives 1%3%2024.
  const Case cases[] = {
      {"%d.%m.%Y", "1.3.2024", "03/01/24"}, {"%m/%d/%Y", "03/01/2024", "03/01/24"},
      {"%d/%m/%y", "01/03/24", "03/01/24"}, {"%d %b %Y", "01 MARCH 2024", "03/01/24"},
      {"%Y%m%d", "20240301", "03/01/24"},   {"%d%%%m%%%Y", "1%3%2024", "03/01/24"},
      {"%y-%m-%d", "69-01-01", "01/01/69"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_EQ(DateFormatFault(c.format), "");
    const BankDate date = ReadBankDate(c.text, c.format, DayOrder::Unknown);
    ASSERT_EQ(date.fault, "");
    EXPECT_EQ(LedgerDateOf(date.date).View(), c.ledger);
  }
}

TEST(BankDate, RefusesDatesOffTheCalendarOrOutOfReach) {
  struct Case {
    const char* text;
    const char* format;
    const char* fault;
  };
  // The form is matched before the calendar is checked: "31.4.2024" fits its format and fails only
  // because April has 30 days, whereas "1.3.24" fails because %Y does not take a two-digit year.
  // Text left over after the year is a mismatch too.
  const Case cases[] = {
      {"2023-02-29", "", "a day the month does not have"},
      {"2024-13-01", "", "no month 1 to 12"},
      {"1968-12-31", "",
       "a year outside 1969 to 2068, which the ledger's two-digit years cannot hold"},
      {"03/04/2024", "",
       "the day and the month could be either way round; give --date-format (%d/%m/%Y or "
       "%m/%d/%Y)"},
      // The format asked for is one that reads the date as written.
      {"03.04.2024", "",
       "the day and the month could be either way round; give --date-format (%d.%m.%Y or "
       "%m.%d.%Y)"},
      {"03-04-24", "",
       "the day and the month could be either way round; give --date-format (%d-%m-%y or "
       "%m-%d-%y)"},
      {"3/4/24", "",
       "the day and the month could be either way round; give --date-format (%d/%m/%y or "
       "%m/%d/%y)"},
      {"03/04-2024", "", "no date of a form this program reads; give --date-format"},
      {"yesterday", "", "no date of a form this program reads; give --date-format"},
      {"", "", "no date"},
      {"1.3.24", "%d.%m.%Y", "a date that does not match --date-format"},
      {"1.3.2024x", "%d.%m.%Y", "a date that does not match --date-format"},
      {"31.4.2024", "%d.%m.%Y", "a day the month does not have"},
      {"1 Mrz 2024", "%d %b %Y", "a date that does not match --date-format"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The unknown order is what makes "03/04/2024" a refusal; no row here supplies one.
    EXPECT_EQ(ReadBankDate(c.text, c.format, DayOrder::Unknown).fault, c.fault);
  }
}

TEST(BankDate, AFormatMustGiveEachPartOnce) {
  EXPECT_EQ(DateFormatFault("%d/%m"), "it must give the day, the month and the year once each");
  // %Y and %y both give the year, so using the two together names it twice.
  EXPECT_EQ(DateFormatFault("%d/%m/%Y/%y"),
            "it must give the day, the month and the year once each");
  // Day, month and year are all present here and in the next check, so the fault comes from the
  // unknown directive and the unfinished one.
  EXPECT_EQ(DateFormatFault("%d/%m/%Y %H"), "only %Y %y %m %d %b and %% are known");
  EXPECT_EQ(DateFormatFault("%d/%m/%Y%"), "a % at the end");
}

TEST(BankDate, TheOrderIsSaidOnlyByANumberAboveTwelve) {
  EXPECT_EQ(OrderSaidBy("13/03/2024"), DayOrder::DayFirst);
  EXPECT_EQ(OrderSaidBy("03/13/2024"), DayOrder::MonthFirst);
  EXPECT_EQ(OrderSaidBy("03/04/2024"), DayOrder::Unknown);
  // With the year in front the order is already fixed, so even a 13 says nothing about how other
  // dates are written.
  EXPECT_EQ(OrderSaidBy("2024-03-13"), DayOrder::Unknown);
}

TEST(BankDate, DayNumbersCountDaysAcrossMonthsAndLeapDays) {
  EXPECT_EQ(DayNumber({1970, 1, 1}), 0);
  // The leap day lies between these dates, so the step is two days; in 2023 it is one.
  EXPECT_EQ(DayNumber({2024, 3, 1}) - DayNumber({2024, 2, 28}), 2);
  EXPECT_EQ(DayNumber({2023, 3, 1}) - DayNumber({2023, 2, 28}), 1);
  // Days before 1970 count downwards from zero.
  EXPECT_EQ(DayNumber({1969, 12, 31}), -1);
  // Year 00 falls in the 1969 to 2068 window as 2000, which is a leap year because it divides by
  // 400.
  const std::optional<CivilDate> back = CivilDateOf(EntryDate("02/29/00"));
  // This has to stop the test on an empty result, since the next line dereferences it.
  ASSERT_TRUE(back);
  EXPECT_EQ(back->year, 2000);
  EXPECT_FALSE(CivilDateOf(EntryDate("02/30/89")));
}

}  // namespace
}  // namespace tarvelonix
