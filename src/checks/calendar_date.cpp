// The calendar test of a ledger date.
#include "checks/calendar_date.h"

#include <cstddef>

namespace tarvelonix {

namespace {

// The two digits at position `at` (from 0) as a number, or -1.
int TwoDigits(const EntryDate& date, std::size_t at) {
  if (!IsDigit(date[at]) || !IsDigit(date[at + 1])) return -1;
  return (date[at] - '0') * 10 + (date[at + 1] - '0');
}

}  // namespace

int DaysInMonth(int month, int year) {
  constexpr int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The year 2000 divides by 400, so 02/29/00 passes as a date.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // The month indexes the table unchecked, so callers must pass 1 to 12.
  return month == 2 && leap ? 29 : Days[month - 1];
}

int YearOfTwoDigits(int shortYear) { return shortYear >= 69 ? 1900 + shortYear : 2000 + shortYear; }

std::optional<IsoDate> CalendarDate(const EntryDate& date) {
  if (date[2] != '/' || date[5] != '/') return std::nullopt;
  const int month = TwoDigits(date, 0);
  const int day = TwoDigits(date, 3);
  const int shortYear = TwoDigits(date, 6);
  // A month without two digits arrives as -1 and fails the range too; this test must come before
  // DaysInMonth, which would otherwise read outside its table.
  if (month < 1 || month > 12 || shortYear < 0) return std::nullopt;
  const int year = YearOfTwoDigits(shortYear);
  if (day < 1 || day > DaysInMonth(month, year)) return std::nullopt;

  IsoDate iso;
  const char century[2] = {year < 2000 ? '1' : '2', year < 2000 ? '9' : '0'};
  // Month, day and short year are copied as characters, so 02/29/88 gives 1988-02-29; no
  // terminating zero follows, hence the explicit length below.
  const char text[10] = {century[0], century[1], date[6], date[7], '-',
                         date[0],    date[1],    '-',     date[3], date[4]};
  iso.Assign(std::string_view(text, sizeof text));
  return iso;
}

}  // namespace tarvelonix
