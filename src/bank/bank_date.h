// A bank's date text as a day of the calendar: by a date format of the
// strptime kind when one is given, else by the forms that say which number
// is the day, and written as the ledger's MM/DD/YY.
#pragma once

#include <cstdint>
#include <optional>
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
// name in English, three letters or whole, any letter case), %% and literal
// characters. Empty when it is usable, else why not.
std::string_view DateFormatFault(std::string_view format);

// How the day and the month stand in the dates of a file without a format.
enum class DayOrder { Unknown, MonthFirst, DayFirst };

struct BankDate {
  CivilDate date;
  std::string_view fault;  // empty when the date was read
  // Without a format: what this text alone says of the order of its numbers;
  // Unknown when both could be the month.
  DayOrder says = DayOrder::Unknown;
  bool needsOrder = false;  // two numbers that may be month or day
  int first = 0;            // the two numbers, in the order written
  int second = 0;
};

// With a format (non-empty), the text must match it whole. Without one:
// YYYY-MM-DD (or with / or .), YYYYMMDD, a month name with the day and the
// year in either order, or two numbers and a year separated by /, . or -,
// which `order` decides when neither number is above 12. Blanks around are
// passed over. A day off the calendar, or a year the ledger's two digits
// cannot hold, is a fault.
BankDate ReadBankDate(std::string_view text, std::string_view format, DayOrder order);

// What the numbers of a date without format say of the file's order.
DayOrder OrderSaidBy(std::string_view text);

}  // namespace tarvelonix
