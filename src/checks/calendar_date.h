// Whether a ledger date in its MM/DD/YY form names a day of the calendar, and
// that day as YYYY-MM-DD, the form other programs read.
#pragma once

#include <cstddef>
#include <optional>

#include "text/ledger_format.h"
#include "text/text_field.h"

namespace tarvelonix {

inline constexpr std::size_t IsoDateWidth = 10;
using IsoDate = TextField<IsoDateWidth>;

// Two digits each, separated by "/", a month from 01 to 12 and a day the month
// has (29 February in leap years only). Years 69 to 99 are 1969 to 1999, 00 to
// 68 are 2000 to 2068, as POSIX reads a two-digit year. Anything else, such as
// 02/30/89, 13/01/89 or " 1/2/89 ", is no calendar date.
std::optional<IsoDate> CalendarDate(const EntryDate& date);

// The calendar both kinds of date are tested by: the days of a month (1 to
// 12) in a year of four digits, and the year a two-digit year stands for.
int DaysInMonth(int month, int year);
int YearOfTwoDigits(int shortYear);

}  // namespace tarvelonix
