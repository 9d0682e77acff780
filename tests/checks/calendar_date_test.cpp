/*
 * Checks that a stored eight-character date is turned into ISO form only when it names a real day.
 * In the rows the years 00, 05 and 68 fall in the 2000s, and 89, 96 and 99 in the 1900s. Wrong
 * separators, unpadded fields and impossible days all give an empty optional.
 */
#include "checks/calendar_date.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvelonix {
namespace {

TEST(CalendarDate, TwoDigitFieldsThatNameADay) {
  struct Row {
    const char* why;
    std::string date;  // eight characters
    std::string iso;   // empty: no calendar date
  };
  const Row rows[] = {
      {"the household ledger's first entry", "01/05/89", "1989-01-05"},
      {"the last day of the 1900s", "12/31/99", "1999-12-31"},
      {"the first day of the 2000s", "01/01/00", "2000-01-01"},
      {"2000 is a leap year though a century", "02/29/00", "2000-02-29"},
      {"2068 is a leap year", "02/29/68", "2068-02-29"},
      {"1996 is a leap year", "02/29/96", "1996-02-29"},
      {"1989 is not", "02/29/89", ""},
      {"30 days has September", "09/31/89", ""},
      {"31 in December", "12/31/05", "2005-12-31"},
      {"day 32", "01/32/89", ""},
      {"month 00", "00/10/89", ""},
      {"month 13", "13/10/89", ""},
      {"other separators", "01-02-89", ""},
      {"a one-digit year as edited by hand", "01/02/8 ", ""},
      {"one-digit fields as typed, not as the program stores them", "1/2/89  ", ""},
      {"letters", "ab/cd/ef", ""},
      {"blank", "        ", ""},
      {"bytes of code 0", std::string(8, '\0'), ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    const std::optional<IsoDate> iso = CalendarDate(EntryDate(row.date));
    if (row.iso.empty()) {
      // The streamed text is evaluated only when the expectation fails, that is, when there is a
      // value to show.
      EXPECT_FALSE(iso.has_value()) << iso->View();
    } else {
      // Ends the test before an empty optional could be dereferenced below.
      ASSERT_TRUE(iso.has_value());
      EXPECT_EQ(iso->View(), row.iso);
    }
  }
}

}  // namespace
}  // namespace tarvelonix
