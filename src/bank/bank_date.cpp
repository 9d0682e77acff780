// The date forms of bank files, read by a small scanner of this program's own:
// the few forms banks use are fixed, and the year must land in the ledger's
// two-digit range, so the C library's locale-bound strptime would add rules
// (locale month names, whitespace skipping, %y's own century) without taking
// any away.
#include "bank/bank_date.h"

#include <array>
#include <cstddef>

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

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must be 1 to 12, as it indexes the table; CalendarFault tests it first for that
// reason.
int DaysIn(int month, int year) {
  constexpr int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : Days[month - 1];
}

// 69 gives 1969 and 68 gives 2068, the two ends of the range CalendarFault accepts.
int CenturyOf(int shortYear) { return shortYear >= 69 ? 1900 + shortYear : 2000 + shortYear; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The year, month and day once found: the calendar's and the ledger's tests.
std::string_view CalendarFault(const CivilDate& date) {
  if (date.month < 1 || date.month > 12) return "no month 1 to 12";
  if (date.day < 1 || date.day > DaysIn(date.month, date.year))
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

// The written length decides, not the value: "24" is 2024, but "0024" would stay the year 24.
int YearOf(const Piece& piece) {
  return piece.text.size() == 2 ? CenturyOf(piece.value) : piece.value;
}

// The formats that read such a date as written, its mark and its year kept:
// a hint with slashes would not read 03.04.2024.
std::string_view EitherWayRound(char mark, bool fourDigitYear) {
  constexpr std::array<std::string_view, 6> Hints = {
      "the day and the month could be either way round; give --date-format "
      "(%d/%m/%Y or %m/%d/%Y)",
      "the day and the month could be either way round; give --date-format "
      "(%d/%m/%y or %m/%d/%y)",
      "the day and the month could be either way round; give --date-format "
      "(%d.%m.%Y or %m.%d.%Y)",
      "the day and the month could be either way round; give --date-format "
      "(%d.%m.%y or %m.%d.%y)",
      "the day and the month could be either way round; give --date-format "
      "(%d-%m-%Y or %m-%d-%Y)",
      "the day and the month could be either way round; give --date-format "
      "(%d-%m-%y or %m-%d-%y)"};
  // The hints stand in pairs by mark, four-digit year first: a point with a two-digit year gives 2
  // + 1, the fourth hint.
  const std::size_t markAt = mark == '/' ? 0 : mark == '.' ? 2 : 4;
  return Hints[markAt + (fourDigitYear ? 0 : 1)];
}

constexpr std::string_view Unreadable = "no date of a form this program reads; give --date-format";

BankDate ReadWithoutFormat(std::string_view text, DayOrder order) {
  BankDate result;
  std::array<Piece, MaxPieces> p{};
  const std::size_t n = Pieces(text, p);
  CivilDate& date = result.date;
  // Wider than IsDateMark by the blank, which may stand around a month's name as in "5 Mar 2024"
  // but not between bare numbers.
  const auto blankOrMark = [](const Piece& piece) {
    return piece.kind == Piece::Mark &&
           (piece.text == " " || piece.text == "-" || piece.text == "." || piece.text == "/");
  };
  if (n == 1 && IsNumberOf(p[0], 8, 8)) {
    // 20240305 splits into 2024, then 202403 % 100 = 3, then 5.
    date = {p[0].value / 10000, p[0].value / 100 % 100, p[0].value % 100};
  } else if (n == 5 && IsNumberOf(p[0], 4, 4) && IsDateMark(p[1]) && IsNumberOf(p[2], 1, 2) &&
             p[3].text == p[1].text && IsNumberOf(p[4], 1, 2)) {
    // A four-digit number in front is the year and the month follows it, so no order is needed.
    // Both marks must be the same here.
    date = {p[0].value, p[2].value, p[4].value};
  } else if (n == 5 && IsNumberOf(p[0], 1, 2) && blankOrMark(p[1]) && p[2].kind == Piece::Word &&
             MonthOfName(p[2].text) != 0 && p[3].text == p[1].text &&
             (IsNumberOf(p[4], 4, 4) || IsNumberOf(p[4], 2, 2))) {
    date = {YearOf(p[4]), MonthOfName(p[2].text), p[0].value};
  } else if (n == 5 && p[0].kind == Piece::Word && MonthOfName(p[0].text) != 0 &&
             p[1].text == " " && IsNumberOf(p[2], 1, 2) &&
             (p[3].text == ", " || p[3].text == " ") && IsNumberOf(p[4], 4, 4)) {
    date = {p[4].value, MonthOfName(p[0].text), p[2].value};
  } else if (n == 5 && IsNumberOf(p[0], 1, 2) && IsDateMark(p[1]) && IsNumberOf(p[2], 1, 2) &&
             p[3].text == p[1].text && (IsNumberOf(p[4], 4, 4) || IsNumberOf(p[4], 2, 2))) {
    // Filled in before any fault can arise, so a caller sees both numbers even when the date is
    // refused as ambiguous.
    result.needsOrder = true;
    result.first = p[0].value;
    result.second = p[2].value;
    // A number above 12 can only be the day: 25/03/2024 says day first. With both above 12 the
    // text says nothing, and the month test refuses the date later.
    if (result.first > 12 && result.second <= 12) {
      result.says = DayOrder::DayFirst;
    } else if (result.second > 12 && result.first <= 12) {
      result.says = DayOrder::MonthFirst;
    }
    // What the text itself says goes before the order passed in, so 25/03/2024 is read day first
    // even when the caller asks for month first.
    DayOrder used = result.says != DayOrder::Unknown ? result.says : order;
    // With equal numbers, as in 05/05/2024, both orders give the same date, so there is nothing to
    // ask.
    if (used == DayOrder::Unknown && result.first == result.second) used = DayOrder::MonthFirst;
    if (used == DayOrder::Unknown) {
      result.fault = EitherWayRound(p[1].text[0], p[4].text.size() == 4);
      return result;
    }
    const bool dayFirst = used == DayOrder::DayFirst;
    date = {YearOf(p[4]), dayFirst ? result.second : result.first,
            dayFirst ? result.first : result.second};
  } else {
    result.fault = Unreadable;
    return result;
  }
  result.fault = CalendarFault(date);
  return result;
}

// Expects a format in which DateFormatFault finds no fault. A format lacking a part would leave
// that part of the date unset by the text.
BankDate ReadWithFormat(std::string_view text, std::string_view format) {
  BankDate result;
  CivilDate& date = result.date;
  std::size_t at = 0;
  // Takes as many digits as it may and never gives one back. With %d%m%Y the text 5032024 reads as
  // day 50, month 32 and a year of three digits, which fails; days and months without marks
  // between them need their leading zero.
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
        date.year = CenturyOf(value);
        break;
      case 'm':
        matched = digits(1, 2, date.month);
        break;
      case 'd':
        matched = digits(1, 2, date.day);
        break;
      // Takes the whole run of letters, so full month names match as well as short ones, and a
      // letter in the format straight after %b finds nothing left to match.
      case 'b': {
        const std::size_t start = at;
        while (at < text.size() && IsLetter(text[at])) ++at;
        date.month = MonthOfName(text.substr(start, at - start));
        matched = date.month != 0;
        break;
      }
      // Any other directive would also be read as a literal percent sign, which is why
      // DateFormatFault has to refuse unknown ones beforehand.
      default:  // %%
        matched = at < text.size() && text[at++] == '%';
        break;
    }
    if (!matched) {
      result.fault = "a date that does not match --date-format";
      return result;
    }
  }
  // Text left over is a fault: "2024-03-05 10:00" does not pass for %Y-%m-%d.
  if (at != text.size()) {
    result.fault = "a date that does not match --date-format";
    return result;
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
  // Gives -1 unless both characters are digits, a value no two digits can make.
  const auto two = [&date](std::size_t at) {
    return IsDigit(date[at]) && IsDigit(date[at + 1]) ? (date[at] - '0') * 10 + (date[at + 1] - '0')
                                                      : -1;
  };
  if (date[2] != '/' || date[5] != '/' || two(0) < 0 || two(3) < 0 || two(6) < 0) {
    return std::nullopt;
  }
  const CivilDate civil{CenturyOf(two(6)), two(0), two(3)};
  // Well-formed text can still name no real day: 02/30/24 gives nothing.
  if (!CalendarFault(civil).empty()) return std::nullopt;
  return civil;
}

// Empty when the format can be used. Characters outside a directive are not judged, since
// ReadWithFormat compares them literally.
std::string_view DateFormatFault(std::string_view format) {
  int days = 0;
  int months = 0;
  int years = 0;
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
      case '%':
        break;
      default:
        return "only %Y %y %m %d %b and %% are known";
    }
  }
  // %Y and %y share one count, as do %m and %b, so a format with both of a pair is refused and two
  // parts of the text cannot contradict each other.
  if (days != 1 || months != 1 || years != 1)
    return "it must give the day, the month and the year once each";
  return {};
}

// The order passed in cannot affect says, which comes from the numbers alone. 25/03/2024 says day
// first; 03/04/2024 and dates of other forms leave it unknown.
DayOrder OrderSaidBy(std::string_view text) {
  return ReadWithoutFormat(Trimmed(text), DayOrder::MonthFirst).says;
}

// The order counts only without a format, since a format already fixes which number is the day.
BankDate ReadBankDate(std::string_view text, std::string_view format, DayOrder order) {
  text = Trimmed(text);
  if (text.empty()) {
    BankDate result;
    result.fault = "no date";
    return result;
  }
  return format.empty() ? ReadWithoutFormat(text, order) : ReadWithFormat(text, format);
}

}  // namespace tarvelonix
