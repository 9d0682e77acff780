// A bank's date text as a day of the calendar: by a date format of the
// strptime kind when one is given, else by the forms that say which number
// is the day, and written as the ledger's MM/DD/YY.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/ledger_format.h"
#include "text/text_field.h"

namespace tarvelonix {

struct CivilDate {
  int year = 0;
  int month = 0;
  int day = 0;
};

// Days since 1 January 1970, for the distance between two dates.
std::int32_t DayNumber(const CivilDate& date);

// The date of a DayNumber.
CivilDate CivilDateOfDay(std::int32_t day);

// The two-digit years of a ledger: 1969 to 2068.
inline constexpr int FirstLedgerYear = 1969;
inline constexpr int LastLedgerYear = 2068;

EntryDate LedgerDateOf(const CivilDate& date);
// A ledger date that names a day of the calendar, or nothing.
std::optional<CivilDate> CivilDateOf(const EntryDate& date);

// A format of %Y (four digits), %y (two), %m and %d (one or two), %b (a month
// name in English, three letters or whole, any letter case), %H %M %S (the
// time of day, two digits each, %H from 00 to 23), %% and literal characters.
// Empty when it is usable, else why not.
std::string_view DateFormatFault(std::string_view format);

// The orders in which a date of three parts can stand; a set of them is the
// bitwise or. A month written as a name stands for the middle number.
enum DateOrder : unsigned { YearMonthDay = 1, DayMonthYear = 2, MonthDayYear = 4 };
using DateOrders = unsigned;
inline constexpr DateOrders AnyDateOrder = YearMonthDay | DayMonthYear | MonthDayYear;

// The formats that would read a date as written, for a message: "%d/%m/%Y or %m/%d/%Y".
inline constexpr std::size_t DateHintWidth = 40;
using DateHint = TextField<DateHintWidth>;

struct BankDate {
  CivilDate date;
  std::int32_t secondOfDay = -1;  // the time of day after the date, where there is one
  std::string_view fault;         // empty when the date was read
  // Without a format, for a date whose form leaves the order open (two or
  // three numbers of one or two digits, or a name between two such): the
  // orders its numbers fit on the calendar. 0 for every other form.
  DateOrders fits = 0;
  // For a date that fits more than one of the orders allowed: the formats
  // to choose from, ending the fault's text.
  DateHint hint;
};

// With a format (non-empty), the text must match it whole. Without one:
// YYYY-MM-DD (or with / or .), YYYYMMDD, a month name with the day and the
// year in either order, or three numbers separated by /, . or -, whose
// order must be one of `allowed` that the numbers fit, or read the same in
// each. A time of day may follow after a blank or a T (HH:MM, HH:MM:SS,
// seconds' fractions and a trailing Z passed over). Blanks around are passed
// over. A day off the calendar, or a year the ledger's two digits cannot
// hold, is a fault.
BankDate ReadBankDate(std::string_view text, std::string_view format,
                      DateOrders allowed = AnyDateOrder);

// The day a command line's date names, as the ledger writes it (MM/DD/YY) or
// as YYYY-MM-DD; nothing for any other text.
std::optional<std::int32_t> ReadOptionDay(std::string_view text);

// The whole of a fault's text: the fault and, where there is one, the hint.
std::string DateFaultText(const BankDate& date);

}  // namespace tarvelonix
