// Bank dates: each form read without a format, the format directives, and
// every refusal, down to the ledger's MM/DD/YY.
#include "bank/bank_date.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvelonix {
namespace {

TEST(BankDate, ReadsTheFormsThatShowTheDay) {
  struct Case {
    const char* text;
    // A set of orders joined with |, which narrows how an open date is read: "01-mar-24" by
    // DayMonthYear and "24-mar-01" by YearMonthDay are the same 1 March 2024.
    DateOrders allowed;
    const char* ledger;
  };
  const Case cases[] = {
      {"2024-03-01", AnyDateOrder, "03/01/24"},
      {" 2024/3/1 ", AnyDateOrder, "03/01/24"},
      {"20240229", AnyDateOrder, "02/29/24"},
      {"1 Mar 2024", AnyDateOrder, "03/01/24"},
      {"01-mar-2024", AnyDateOrder, "03/01/24"},
      {"1-mar-24", AnyDateOrder, "03/01/24"},
      {"01-mar-24", DayMonthYear, "03/01/24"},
      {"24-mar-01", YearMonthDay, "03/01/24"},
      {"March 1, 2024", AnyDateOrder, "03/01/24"},
      {"Sep 30 2024", AnyDateOrder, "09/30/24"},
      {"13/03/2024", AnyDateOrder, "03/13/24"},
      {"03/13/2024", AnyDateOrder, "03/13/24"},
      {"04/04/1999", AnyDateOrder, "04/04/99"},
      {"01.02.2024", DayMonthYear, "02/01/24"},
      {"01-02-24", MonthDayYear, "01/02/24"},
      {"24-03-01", YearMonthDay, "03/01/24"},
      // 32 and more is a year; the rest then as the order allowed.
      {"99-12-31", AnyDateOrder, "12/31/99"},
      {"31-12-99", AnyDateOrder, "12/31/99"},
      {"12-31-99", AnyDateOrder, "12/31/99"},
      // Read the same every way the file allows: nothing is open.
      {"05/05/2024", AnyDateOrder, "05/05/24"},
      {"12/31/1969", AnyDateOrder, "12/31/69"},
      {"2068-12-31", AnyDateOrder, "12/31/68"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const BankDate date = ReadBankDate(c.text, "", c.allowed);
    ASSERT_EQ(DateFaultText(date), "");
    EXPECT_EQ(LedgerDateOf(date.date).View(), c.ledger);
    // -1 stands for no time of day, as 0 is midnight.
    EXPECT_EQ(date.secondOfDay, -1);
  }
}

TEST(BankDate, TellsTheOrdersEachDateFits) {
  struct Case {
    const char* text;
    // The orders under which the numbers give a date, as a set of bits. It is 0 where the text
    // shows its own order, by a four-digit year in front or a month name beside a four-digit year.
    DateOrders fits;
  };
  // "24-03-01" can be 1 March 2024 or 24 March 2001, but not month first, as 24 is no month.
  // "1/2/24" cannot be year first, as one digit is no year.
  const Case cases[] = {
      {"24-03-01", YearMonthDay | DayMonthYear},
      {"11/30/2024", MonthDayYear},
      {"12/05/2024", DayMonthYear | MonthDayYear},
      {"13/05/2024", DayMonthYear},
      {"01-mar-24", YearMonthDay | DayMonthYear},
      {"1/2/24", DayMonthYear | MonthDayYear},
      {"2024-03-01", 0},
      {"1 Mar 2024", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // `fits` has to be filled in even for a date that is refused: "24-03-01" is open and gets a
    // fault when read without an order, yet its two orders are expected here.
    EXPECT_EQ(ReadBankDate(c.text, "").fits, c.fits);
  }
}

TEST(BankDate, ATimeOfDayAfterTheDateIsKeptApart) {
  struct Case {
    const char* text;
    const char* format;
    const char* ledger;
    // Seconds since midnight: 12:16:55 is 43200 + 960 + 55 = 44215.
    std::int32_t second;
  };
  // A fraction of a second is dropped. On the twelve-hour clock 12 AM is hour 0 and 12 PM stays
  // 12, so 12:05 PM is 43500, while 1:30 pm adds twelve hours and is 48600.
  const Case cases[] = {
      {"2022-01-02 12:16:55", "", "01/02/22", 12 * 3600 + 16 * 60 + 55},
      {"2022-01-02T12:16:55.250Z", "", "01/02/22", 12 * 3600 + 16 * 60 + 55},
      // An offset from UTC leaves the day and the time as the bank wrote them.
      {"2022-01-02T23:30:00+02:00", "", "01/02/22", 23 * 3600 + 30 * 60},
      {"2022-01-02T00:15:00.5-0500", "", "01/02/22", 15 * 60},
      {"2022-01-02 08:00+01", "", "01/02/22", 8 * 3600},
      {"13/01/2022 9:05", "", "01/13/22", 9 * 3600 + 5 * 60},
      {"1 Mar 2024 00:00", "", "03/01/24", 0},
      {"03/13/2024 12:00:00 AM", "", "03/13/24", 0},
      {"03/13/2024 1:30:00 pm", "", "03/13/24", 13 * 3600 + 30 * 60},
      {"03/13/2024 12:05 PM", "", "03/13/24", 12 * 3600 + 5 * 60},
      {"02.01.2022 23:59:59", "%d.%m.%Y %H:%M:%S", "01/02/22", 86399},
      {"2022-01-02 07h30", "%Y-%m-%d %Hh%M", "01/02/22", 7 * 3600 + 30 * 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const BankDate date = ReadBankDate(c.text, c.format);
    ASSERT_EQ(DateFaultText(date), "");
    EXPECT_EQ(LedgerDateOf(date.date).View(), c.ledger);
    EXPECT_EQ(date.secondOfDay, c.second);
  }
}

TEST(BankDate, ReadsByTheGivenFormat) {
  struct Case {
    const char* format;
    const char* text;
    const char* ledger;
  };
  // %d and %m take one digit or two, %b takes the full name "MARCH" in capitals, and %% stands for
  // one percent sign, so "%d%%%m%%%Y" reads "1%3%2024". A two-digit 69 can only be 1969, as the
  // ledger's reach of 1969 to 2068 has no other year that ends so.
  const Case cases[] = {
      {"%d.%m.%Y", "1.3.2024", "03/01/24"}, {"%m/%d/%Y", "03/01/2024", "03/01/24"},
      {"%d/%m/%y", "01/03/24", "03/01/24"}, {"%d %b %Y", "01 MARCH 2024", "03/01/24"},
      {"%Y%m%d", "20240301", "03/01/24"},   {"%d%%%m%%%Y", "1%3%2024", "03/01/24"},
      {"%y-%m-%d", "69-01-01", "01/01/69"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_EQ(DateFormatFault(c.format), "");
    const BankDate date = ReadBankDate(c.text, c.format);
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
  // The advice lists only formats under which the text is a date: "10-03-01" gets all three
  // orders, "24-03-01" two, as 24 is no month, and "3/4/24" two, as one digit is no year. 1968 is
  // the last year before the ledger's reach, and %Y does not take the two digits of "1.3.24".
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
       "the year could be first or last; give --date-format (%y-%m-%d, %d-%m-%y or "
       "%m-%d-%y)"},
      {"3/4/24", "",
       "the day and the month could be either way round; give --date-format (%d/%m/%y or "
       "%m/%d/%y)"},
      {"24-03-01", "",
       "the year could be first or last; give --date-format (%y-%m-%d or %d-%m-%y)"},
      {"10-03-01", "",
       "the year could be first or last; give --date-format (%y-%m-%d, %d-%m-%y or %m-%d-%y)"},
      {"01-Mar-24", "",
       "the year could be first or last; give --date-format (%y-%b-%d or %d-%b-%y)"},
      {"13/13/2024", "", "no month 1 to 12"},
      {"2022-01-02 25:00", "", "a time of day off the clock, or of no form this program reads"},
      {"2022-01-02 13:00 PM", "", "a time of day off the clock, or of no form this program reads"},
      {"2022-01-02T10:00:00+2:00", "",
       "a time of day off the clock, or of no form this program reads"},
      {"2022-01-02T10:00:00+02:00:00", "",
       "a time of day off the clock, or of no form this program reads"},
      {"2022-01-02 12:16", "%Y-%m-%d",
       "a date with a time of day, which --date-format does not give: add %H:%M or %H:%M:%S"},
      {"2022-01-02 24:00", "%Y-%m-%d %H:%M", "a time of day off the clock"},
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
    EXPECT_EQ(DateFaultText(ReadBankDate(c.text, c.format)), c.fault);
  }
}

TEST(BankDate, AFormatMustGiveEachPartOnce) {
  // An empty text means the format can be used, otherwise the reason comes back. Here the year is
  // missing; in the next check it is there twice, since %Y and %y give the same part.
  EXPECT_EQ(DateFormatFault("%d/%m"), "it must give the day, the month and the year once each");
  EXPECT_EQ(DateFormatFault("%d/%m/%Y/%y"),
            "it must give the day, the month and the year once each");
  EXPECT_EQ(DateFormatFault("%d/%m/%Y %I"), "only %Y %y %m %d %b %H %M %S and %% are known");
  EXPECT_EQ(DateFormatFault("%d/%m/%Y %H:%M:%M"), "a part of the time given twice");
  EXPECT_EQ(DateFormatFault("%d/%m/%Y %M"), "minutes or seconds without %H");
  EXPECT_EQ(DateFormatFault("%d/%m/%Y %H:%M"), "");
  EXPECT_EQ(DateFormatFault("%d/%m/%Y%"), "a % at the end");
}

TEST(BankDate, ADateTheFileSettlesIsReadByTheFileOrderAlone) {
  // The order the file's other dates leave: a date that fits none of it is
  // refused, never read the other way.
  EXPECT_EQ(DateFaultText(ReadBankDate("13/05/2024", "", MonthDayYear)),
            "a date whose numbers fit no order the file's other dates do; give --date-format");
  const BankDate december = ReadBankDate("12/05/2024", "", MonthDayYear);
  ASSERT_EQ(december.fault, "");
  EXPECT_EQ(LedgerDateOf(december.date).View(), "12/05/24");
}

// The year-first form of ten bytes, which most files write on every row, is
// read straight from its bytes: it must read each such text as the format
// that spells it out does, faults and all.
TEST(BankDate, YearFirstDatesReadAsTheFormThatSpellsThemOut) {
  // The texts stand on the edges of the calendar and of the ledger's reach: 2000 has a leap day as
  // a multiple of 400, 2100 has none and lies beyond 2068 as well, and month 00 and day 00 stand
  // beside month 13 and 31 April.
  const char* const texts[] = {"2024-03-01", "2024/03/01", "2024.03.01", "2024-02-29",
                               "2023-02-29", "2000-02-29", "2100-02-29", "2024-13-01",
                               "2024-00-10", "2024-04-31", "2024-04-00", "1968-12-31",
                               "1969-01-01", "2068-12-31", "2069-01-01", "0000-01-01"};
  for (const char* const text : texts) {
    SCOPED_TRACE(text);
    // The marks are taken from places 4 and 7 of the text itself, so "2024/03/01" is read by
    // "%Y/%m/%d".
    const std::string format = std::string("%Y") + text[4] + "%m" + text[7] + "%d";
    const BankDate read = ReadBankDate(text, "");
    const BankDate spelled = ReadBankDate(text, format);
    EXPECT_EQ(DateFaultText(read), DateFaultText(spelled));
    EXPECT_EQ(read.fits, 0U);
    EXPECT_EQ(read.secondOfDay, -1);
    // Year, month and day are compared only where a date was read; what a refused text leaves in
    // them is not held to agree.
    if (!read.fault.empty()) continue;
    EXPECT_EQ(read.date.year, spelled.date.year);
    EXPECT_EQ(read.date.month, spelled.date.month);
    EXPECT_EQ(read.date.day, spelled.date.day);
  }
  // Two marks that differ, or another mark, make no date of the form.
  for (const char* const text : {"2024-03/01", "2024.03-01", "2024:03:01", "2024-3-001"}) {
    // "2024-3-001" has ten bytes and two equal marks, but the second stands one place early, so
    // length and marks alone do not make the form.
    SCOPED_TRACE(text);
    EXPECT_EQ(ReadBankDate(text, "").fault,
              "no date of a form this program reads; give --date-format");
  }
}

TEST(BankDate, DayNumbersCountDaysAcrossMonthsAndLeapDays) {
  // Day 0 is 1 January 1970 and earlier days are negative, which a reach that begins in 1969
  // needs: 31 December 1969 is -1.
  EXPECT_EQ(DayNumber({1970, 1, 1}), 0);
  EXPECT_EQ(DayNumber({2024, 3, 1}) - DayNumber({2024, 2, 28}), 2);
  EXPECT_EQ(DayNumber({2023, 3, 1}) - DayNumber({2023, 2, 28}), 1);
  EXPECT_EQ(DayNumber({1969, 12, 31}), -1);
  // "00" is taken as 2000, a leap year, so the 29th stands. A day the month lacks, as in 02/30/89
  // below, gives an empty optional instead of a date.
  const std::optional<CivilDate> back = CivilDateOf(EntryDate("02/29/00"));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->year, 2000);
  EXPECT_FALSE(CivilDateOf(EntryDate("02/30/89")));
}

}  // namespace
}  // namespace tarvelonix
