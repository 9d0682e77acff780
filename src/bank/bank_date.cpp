// The date forms of bank files, read by a small scanner of this program's own:
// the few forms banks use are fixed, and the year must land in the ledger's
// two-digit range, so the C library's locale-bound strptime would add rules
// (locale month names, whitespace skipping, %y's own century) without taking
// any away.
#include "bank/bank_date.h"

#include <array>
#include <cstddef>

#include "checks/calendar_date.h"

namespace tarvelonix {

namespace {

// Reads the dates of bank files into calendar dates, and converts those to day numbers and to the
// ledger's date text and back. ReadBankDate trims the text and picks a road: without a format the
// text is cut into pieces whose shape is matched, with one the text and the format are walked side
// by side. On both roads a date that was found goes through CalendarFault, so an empty fault means
// a real day in the ledger's years. Nothing is kept between calls; the order of day and month
// learned from other dates has to be passed in.
constexpr std::array<std::string_view, 12> MonthNames = {
    "january", "february", "march",     "april",   "may",      "june",
    "july",    "august",   "september", "october", "november", "december"};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// 1 to 12 for a month's name or its first three letters, any case; else 0.
int MonthOfName(std::string_view word) {
  if (word.size() < 3) return 0;
  for (std::size_t m = 0; m < MonthNames.size(); ++m) {
    const std::string_view name = MonthNames[m];
    // Only three letters or the full name can match, so "sept" is no month. Equal lengths also
    // keep the index below inside name.
    if (word.size() != 3 && word.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < word.size() && same; ++i) same = Lower(word[i]) == name[i];
    if (same) return static_cast<int>(m) + 1;
  }
  return 0;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The year, month and day once found: the calendar's and the ledger's tests.
std::string_view CalendarFault(const CivilDate& date) {
  if (date.month < 1 || date.month > 12) return "no month 1 to 12";
  if (date.day < 1 || date.day > DaysInMonth(date.month, date.year))
    return "a day the month does not have";
  if (date.year < FirstLedgerYear || date.year > LastLedgerYear) {
    return "a year outside 1969 to 2068, which the ledger's two-digit years cannot hold";
  }
  return {};
}

// The pieces of a date without a format: runs of digits, runs of letters, and
// the single characters between them.
struct Piece {
  enum Kind { Number, Word, Mark } kind = Mark;
  std::string_view text;
  int value = 0;
};
constexpr std::size_t MaxPieces = 8;

// Returns MaxPieces + 1 for too many pieces or too long a number. That count matches no shape in
// ReadWithoutFormat, so such text ends as unreadable.
std::size_t Pieces(std::string_view text, std::array<Piece, MaxPieces>& pieces) {
  std::size_t count = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    if (count == MaxPieces) return MaxPieces + 1;
    // The value is added up in place, so the caller must pass pieces that start at zero, as
    // ReadWithoutFormat does.
    Piece& piece = pieces[count++];
    std::size_t end = at + 1;
    if (IsDigit(text[at])) {
      piece.kind = Piece::Number;
      while (end < text.size() && IsDigit(text[end])) ++end;
      // Eight digits are enough for a date written without marks, and keep the value within an
      // int.
      if (end - at > 8) return MaxPieces + 1;
      for (std::size_t i = at; i < end; ++i) piece.value = piece.value * 10 + (text[i] - '0');
    } else if (IsLetter(text[at])) {
      piece.kind = Piece::Word;
      while (end < text.size() && IsLetter(text[end])) ++end;
    } else {
      piece.kind = Piece::Mark;
      // ", " after a day in "March 1, 2024" counts as one mark.
      if (text[at] == ',' && end < text.size() && text[end] == ' ') ++end;
    }
    piece.text = text.substr(at, end - at);
    at = end;
  }
  return count;
}

bool IsDateMark(const Piece& piece) {
  return piece.kind == Piece::Mark && piece.text.size() == 1 &&
         (piece.text[0] == '-' || piece.text[0] == '/' || piece.text[0] == '.');
}

// Counts the digits as written, leading zeros included: "03" has two, though its value is 3.
bool IsNumberOf(const Piece& piece, std::size_t minDigits, std::size_t maxDigits) {
  return piece.kind == Piece::Number && piece.text.size() >= minDigits &&
         piece.text.size() <= maxDigits;
}

int YearOf(const Piece& piece) {
  return piece.text.size() == 2 ? YearOfTwoDigits(piece.value) : piece.value;
}

constexpr std::string_view Unreadable = "no date of a form this program reads; give --date-format";

// The three numbers of a date whose form leaves their order open, as written.
struct OpenDate {
  const Piece* first = nullptr;
  const Piece* middle = nullptr;  // a number, or a month's name
  const Piece* last = nullptr;
  char mark = '/';
  DateOrders possible = 0;  // the orders the form allows, before the calendar is asked
};

int MiddleMonth(const OpenDate& open) {
  return open.middle->kind == Piece::Word ? MonthOfName(open.middle->text) : open.middle->value;
}

CivilDate DateIn(const OpenDate& open, DateOrder order) {
  const bool named = open.middle->kind == Piece::Word;
  switch (order) {
    case YearMonthDay:
      return {YearOf(*open.first), MiddleMonth(open), open.last->value};
    case DayMonthYear:
      return {YearOf(*open.last), MiddleMonth(open), open.first->value};
    default:  // MonthDayYear, never with a month's name
      return {YearOf(*open.last), named ? 0 : open.first->value, open.middle->value};
  }
}

bool OnTheCalendar(const CivilDate& date) {
  return date.month >= 1 && date.month <= 12 && date.day >= 1 &&
         date.day <= DaysInMonth(date.month, date.year);
}

constexpr DateOrder Orders[] = {YearMonthDay, DayMonthYear, MonthDayYear};

// "%y-%m-%d or %d-%m-%y": the formats of `orders` with the date's own mark
// and year digits.
DateHint HintFor(const OpenDate& open, DateOrders orders) {
  const char month = open.middle->kind == Piece::Word ? 'b' : 'm';
  std::array<char, DateHintWidth> text{};
  std::size_t used = 0;
  const auto put = [&](char c) {
    if (used < text.size()) text[used++] = c;
  };
  std::size_t left = 0;
  for (const DateOrder order : Orders) left += (orders & order) != 0 ? 1 : 0;
  for (const DateOrder order : Orders) {
    if ((orders & order) == 0) continue;
    const Piece& year = order == YearMonthDay ? *open.first : *open.last;
    const char yearLetter = year.text.size() == 4 ? 'Y' : 'y';
    const char parts[3] = {order == YearMonthDay   ? yearLetter
                           : order == DayMonthYear ? 'd'
                                                   : 'm',
                           order == MonthDayYear ? 'd' : month,
                           order == YearMonthDay ? 'd' : yearLetter};
    for (std::size_t i = 0; i < 3; ++i) {
      if (i > 0) put(open.mark);
      put('%');
      put(parts[i]);
    }
    --left;
    const std::string_view joint = left == 0 ? "" : left == 1 ? " or " : ", ";
    for (const char c : joint) put(c);
  }
  DateHint hint;
  hint.Assign(std::string_view(text.data(), used));
  return hint;
}

// The date's order among those `allowed` that its numbers fit, or why none.
void SettleOrder(const OpenDate& open, DateOrders allowed, BankDate& result) {
  for (const DateOrder order : Orders) {
    if ((open.possible & order) != 0 && OnTheCalendar(DateIn(open, order))) result.fits |= order;
  }
  if (result.fits == 0) {
    // Off the calendar every way: told as the first way the form allows.
    for (const DateOrder order : Orders) {
      if ((open.possible & order) != 0) {
        result.date = DateIn(open, order);
        break;
      }
    }
    result.fault = CalendarFault(result.date);
    return;
  }
  const DateOrders usable = result.fits & allowed;
  if (usable == 0) {
    result.fault =
        "a date whose numbers fit no order the file's other dates do; give --date-format";
    return;
  }
  // Orders that read the numbers as one and the same day leave nothing open.
  DateOrders differing = 0;
  bool found = false;
  for (const DateOrder order : Orders) {
    if ((usable & order) == 0) continue;
    const CivilDate date = DateIn(open, order);
    if (!found) {
      result.date = date;
      found = true;
      differing = order;
    } else if (date.year != result.date.year || date.month != result.date.month ||
               date.day != result.date.day) {
      differing |= order;
    }
  }
  if (differing == YearMonthDay || differing == DayMonthYear || differing == MonthDayYear) {
    result.fault = CalendarFault(result.date);
    return;
  }
  result.fault = (differing & YearMonthDay) != 0
                     ? "the year could be first or last; give --date-format"
                     : "the day and the month could be either way round; give --date-format";
  result.hint = HintFor(open, usable);
}

// YYYY-MM-DD (or with / or .), the form most banks write on every row: read
// straight from its ten bytes, as its pieces would read it.
bool ReadYearFirst(std::string_view text, CivilDate& date) {
  if (text.size() != 10) return false;
  constexpr std::size_t Digits[] = {0, 1, 2, 3, 5, 6, 8, 9};
  for (const std::size_t at : Digits) {
    if (!IsDigit(text[at])) return false;
  }
  const char mark = text[4];
  if ((mark != '-' && mark != '/' && mark != '.') || text[7] != mark) return false;
  const auto number = [text](std::size_t at, std::size_t digits) {
    int value = 0;
    for (std::size_t i = at; i < at + digits; ++i) value = value * 10 + (text[i] - '0');
    return value;
  };
  date = {number(0, 4), number(5, 2), number(8, 2)};
  return true;
}

BankDate ReadWithoutFormat(std::string_view text, DateOrders allowed) {
  BankDate result;
  if (ReadYearFirst(text, result.date)) {
    result.fault = CalendarFault(result.date);
    return result;
  }
  std::array<Piece, MaxPieces> p{};
  const std::size_t n = Pieces(text, p);
  CivilDate& date = result.date;
  const auto blankOrMark = [](const Piece& piece) {
    return piece.kind == Piece::Mark &&
           (piece.text == " " || piece.text == "-" || piece.text == "." || piece.text == "/");
  };
  OpenDate open;
  if (n == 1 && IsNumberOf(p[0], 8, 8)) {
    date = {p[0].value / 10000, p[0].value / 100 % 100, p[0].value % 100};
  } else if (n == 5 && IsNumberOf(p[0], 4, 4) && IsDateMark(p[1]) && IsNumberOf(p[2], 1, 2) &&
             p[3].text == p[1].text && IsNumberOf(p[4], 1, 2)) {
    date = {p[0].value, p[2].value, p[4].value};
  } else if (n == 5 && IsNumberOf(p[0], 1, 2) && blankOrMark(p[1]) && p[2].kind == Piece::Word &&
             MonthOfName(p[2].text) != 0 && p[3].text == p[1].text &&
             (IsNumberOf(p[4], 4, 4) || IsNumberOf(p[4], 2, 2))) {
    // 01-Mar-24 may as well be 2001 as 2024: two digits at both ends leave it open.
    if (IsNumberOf(p[0], 2, 2) && IsNumberOf(p[4], 2, 2)) {
      open = {&p[0], &p[2], &p[4], p[1].text[0], YearMonthDay | DayMonthYear};
    } else {
      date = {YearOf(p[4]), MonthOfName(p[2].text), p[0].value};
    }
  } else if (n == 5 && p[0].kind == Piece::Word && MonthOfName(p[0].text) != 0 &&
             p[1].text == " " && IsNumberOf(p[2], 1, 2) &&
             (p[3].text == ", " || p[3].text == " ") && IsNumberOf(p[4], 4, 4)) {
    date = {p[4].value, MonthOfName(p[0].text), p[2].value};
  } else if (n == 5 && IsNumberOf(p[0], 1, 2) && IsDateMark(p[1]) && IsNumberOf(p[2], 1, 2) &&
             p[3].text == p[1].text && (IsNumberOf(p[4], 4, 4) || IsNumberOf(p[4], 2, 2))) {
    open = {&p[0], &p[2], &p[4], p[1].text[0], DayMonthYear | MonthDayYear};
    // Two digits first and last: 24-03-01 may be the first of March 2024.
    if (IsNumberOf(p[0], 2, 2) && IsNumberOf(p[4], 2, 2)) open.possible |= YearMonthDay;
  } else {
    result.fault = Unreadable;
    return result;
  }
  if (open.possible != 0) {
    SettleOrder(open, allowed, result);
    return result;
  }
  result.fault = CalendarFault(date);
  return result;
}

// A time of day at the end of a date's text: "12:16", "12:16:55",
// "12:16:55.123", "12:16:55Z", after a blank or a T. Its start, or npos
// when the text ends in none.
std::size_t TimeStart(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::string_view::npos;
  std::size_t start = colon;
  while (start > 0 && IsDigit(text[start - 1])) --start;
  if (start == 0 || colon - start == 0 || colon - start > 2) return std::string_view::npos;
  if (text[start - 1] != ' ' && text[start - 1] != 'T') return std::string_view::npos;
  return start;
}

// The seconds of the day in `text` (from TimeStart), or -1 when it is no time.
std::int32_t SecondOfDay(std::string_view text) {
  std::size_t at = 0;
  int parts[3] = {0, 0, 0};
  int count = 0;
  while (count < 3) {
    std::size_t digits = 0;
    int value = 0;
    while (at < text.size() && IsDigit(text[at]) && digits < 2) {
      value = value * 10 + (text[at++] - '0');
      ++digits;
    }
    if (digits == 0 || (count > 0 && digits != 2)) return -1;
    parts[count++] = value;
    if (at < text.size() && text[at] == ':') {
      ++at;
      continue;
    }
    break;
  }
  if (count < 2) return -1;
  if (count == 3 && at < text.size() && text[at] == '.') {
    ++at;
    while (at < text.size() && IsDigit(text[at])) ++at;
  }
  if (at < text.size() && text[at] == 'Z') {
    ++at;
  } else if (count >= 2 && at < text.size() && (text[at] == '+' || text[at] == '-')) {
    // An offset from UTC (+02:00, -0500, +01): the day and the time stay the
    // bank's own, as written, as they do after a Z.
    std::size_t digits = 0;
    std::size_t end = at + 1;
    for (; end < text.size() && digits < 4; ++end) {
      if (IsDigit(text[end])) {
        ++digits;
      } else if (!(text[end] == ':' && digits == 2)) {
        break;
      }
    }
    if ((digits == 2 || digits == 4) && end == text.size() && text[end - 1] != ':') at = end;
  }
  // A twelve-hour clock: 12:00:00 AM is midnight, 12:00:00 PM noon.
  int twelve = 0;
  if (text.size() - at == 3 && text[at] == ' ' && (text[at + 2] | 0x20) == 'm' &&
      ((text[at + 1] | 0x20) == 'a' || (text[at + 1] | 0x20) == 'p')) {
    if (parts[0] < 1 || parts[0] > 12) return -1;
    twelve = (text[at + 1] | 0x20) == 'p' ? 12 : 0;
    parts[0] %= 12;
    at += 3;
  }
  if (at != text.size() || parts[0] > 23 || parts[1] > 59 || parts[2] > 60) return -1;
  return (parts[0] + twelve) * 3600 + parts[1] * 60 + parts[2];
}

// Why a date does not match the format, from where the match stopped: a
// time of day the format does not give is told as what it is.
std::string_view Mismatch(std::string_view text, std::size_t at) {
  const std::size_t time = TimeStart(text);
  if (time != std::string_view::npos && time <= at + 1) {
    return "a date with a time of day, which --date-format does not give: add %H:%M or "
           "%H:%M:%S";
  }
  return "a date that does not match --date-format";
}

BankDate ReadWithFormat(std::string_view text, std::string_view format) {
  BankDate result;
  CivilDate& date = result.date;
  std::size_t at = 0;
  int hour = -1;
  int minute = 0;
  int second = 0;
  const auto digits = [&](std::size_t least, std::size_t most, int& value) {
    std::size_t count = 0;
    value = 0;
    while (count < most && at < text.size() && IsDigit(text[at])) {
      value = value * 10 + (text[at++] - '0');
      ++count;
    }
    return count >= least;
  };
  for (std::size_t f = 0; f < format.size(); ++f) {
    if (format[f] != '%' || f + 1 >= format.size()) {
      if (at >= text.size() || text[at] != format[f]) {
        result.fault = "a date that does not match --date-format";
        return result;
      }
      ++at;
      continue;
    }
    const char directive = format[++f];
    bool matched = true;
    int value = 0;
    switch (directive) {
      case 'Y':
        matched = digits(4, 4, date.year);
        break;
      case 'y':
        matched = digits(2, 2, value);
        date.year = YearOfTwoDigits(value);
        break;
      case 'm':
        matched = digits(1, 2, date.month);
        break;
      case 'd':
        matched = digits(1, 2, date.day);
        break;
      case 'H':
        matched = digits(1, 2, hour);
        break;
      case 'M':
        matched = digits(2, 2, minute);
        break;
      case 'S':
        matched = digits(2, 2, second);
        break;
      case 'b': {
        const std::size_t start = at;
        while (at < text.size() && IsLetter(text[at])) ++at;
        date.month = MonthOfName(text.substr(start, at - start));
        matched = date.month != 0;
        break;
      }
      default:  // %%
        matched = at < text.size() && text[at++] == '%';
        break;
    }
    if (!matched) {
      result.fault = Mismatch(text, at);
      return result;
    }
  }
  if (at != text.size()) {
    result.fault = Mismatch(text, at);
    return result;
  }
  if (hour >= 0) {
    if (hour > 23 || minute > 59 || second > 60) {
      result.fault = "a time of day off the clock";
      return result;
    }
    result.secondOfDay = hour * 3600 + minute * 60 + second;
  }
  result.fault = CalendarFault(date);
  return result;
}

}  // namespace

std::int32_t DayNumber(const CivilDate& date) {
  // Days from civil: March-based years, so the leap day ends a year.
  const int y = date.year - (date.month <= 2 ? 1 : 0);
  // Division rounds toward zero, so negative years are moved down by 399 first to land in the era
  // below.
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yearOfEra = y - era * 400;
  // Days before the month, counted from March as 0: April gives (153 + 2) / 5 = 31, May (306 + 2)
  // / 5 = 61.
  const int dayOfYear = (153 * (date.month + (date.month > 2 ? -3 : 9)) + 2) / 5 + date.day - 1;
  const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // An era of 400 years has 146097 days, and the last term makes 1970-01-01 day 0.
  return era * 146097 + dayOfEra - 719468;
}

// The inverse of DayNumber, using the same March-based years and eras; the constants of the two
// must change together.
CivilDate CivilDateOfDay(std::int32_t day) {
  const std::int32_t z = day + 719468;
  const std::int32_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int32_t dayOfEra = z - era * 146097;
  // Takes out the leap days before dividing by 365. The last term matters on the final day of an
  // era: 146096 - 100 + 4 - 1 = 145999, which gives year 399 and not 400.
  const std::int32_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int32_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int32_t shifted = (5 * dayOfYear + 2) / 153;
  CivilDate date;
  date.day = dayOfYear - (153 * shifted + 2) / 5 + 1;
  // Months 0 to 9 are March to December; 10 and 11 are January and February, which belong to the
  // next calendar year, hence the 1 added below.
  date.month = shifted < 10 ? shifted + 3 : shifted - 9;
  date.year = yearOfEra + era * 400 + (date.month <= 2 ? 1 : 0);
  return date;
}

// Writes month, day and year, so 5 March 2024 becomes 03/05/24. The century is lost, and
// CivilDateOf gets it back only for years 1969 to 2068.
EntryDate LedgerDateOf(const CivilDate& date) {
  const int shortYear = date.year % 100;
  const char text[8] = {
      static_cast<char>('0' + date.month / 10), static_cast<char>('0' + date.month % 10), '/',
      static_cast<char>('0' + date.day / 10),   static_cast<char>('0' + date.day % 10),   '/',
      static_cast<char>('0' + shortYear / 10),  static_cast<char>('0' + shortYear % 10)};
  EntryDate entry;
  entry.Assign(std::string_view(text, sizeof text));
  return entry;
}

std::optional<CivilDate> CivilDateOf(const EntryDate& date) {
  const auto two = [&date](std::size_t at) {
    return IsDigit(date[at]) && IsDigit(date[at + 1]) ? (date[at] - '0') * 10 + (date[at + 1] - '0')
                                                      : -1;
  };
  if (date[2] != '/' || date[5] != '/' || two(0) < 0 || two(3) < 0 || two(6) < 0) {
    return std::nullopt;
  }
  const CivilDate civil{YearOfTwoDigits(two(6)), two(0), two(3)};
  if (!CalendarFault(civil).empty()) return std::nullopt;
  return civil;
}

std::string_view DateFormatFault(std::string_view format) {
  int days = 0;
  int months = 0;
  int years = 0;
  int times[3] = {0, 0, 0};
  for (std::size_t f = 0; f < format.size(); ++f) {
    if (format[f] != '%') continue;
    if (f + 1 == format.size()) return "a % at the end";
    switch (format[++f]) {
      case 'Y':
      case 'y':
        ++years;
        break;
      case 'm':
      case 'b':
        ++months;
        break;
      case 'd':
        ++days;
        break;
      case 'H':
        ++times[0];
        break;
      case 'M':
        ++times[1];
        break;
      case 'S':
        ++times[2];
        break;
      case '%':
        break;
      default:
        return "only %Y %y %m %d %b %H %M %S and %% are known";
    }
  }
  if (days != 1 || months != 1 || years != 1)
    return "it must give the day, the month and the year once each";
  if (times[0] > 1 || times[1] > 1 || times[2] > 1) return "a part of the time given twice";
  if ((times[1] > 0 || times[2] > 0) && times[0] == 0) return "minutes or seconds without %H";
  return {};
}

BankDate ReadBankDate(std::string_view text, std::string_view format, DateOrders allowed) {
  text = Trimmed(text);
  if (text.empty()) {
    BankDate result;
    result.fault = "no date";
    return result;
  }
  if (!format.empty()) return ReadWithFormat(text, format);
  // A time of day after the date says nothing of the day: the date is read,
  // the time kept to order the rows of one day.
  const std::size_t time = TimeStart(text);
  if (time == std::string_view::npos) return ReadWithoutFormat(text, allowed);
  const std::int32_t second = SecondOfDay(text.substr(time));
  if (second < 0) {
    BankDate result;
    result.fault = "a time of day off the clock, or of no form this program reads";
    return result;
  }
  BankDate result = ReadWithoutFormat(Trimmed(text.substr(0, time - 1)), allowed);
  result.secondOfDay = second;
  return result;
}

std::string DateFaultText(const BankDate& date) {
  std::string text(date.fault);
  // A hint never set holds no characters at all.
  const std::string_view held = date.hint.View();
  const std::string_view hint = TrimBlanks(held.substr(0, held.find('\0')));
  if (!hint.empty()) text.append(" (").append(hint).append(")");
  return text;
}

std::optional<std::int32_t> ReadOptionDay(std::string_view text) {
  std::optional<CivilDate> date;
  if (text.size() == EntryDateWidth) date = CivilDateOf(EntryDate(text));
  if (!date) {
    const BankDate iso = ReadBankDate(text, "%Y-%m-%d");
    if (iso.fault.empty()) date = iso.date;
  }
  if (!date) return std::nullopt;
  return DayNumber(*date);
}

}  // namespace tarvelonix
