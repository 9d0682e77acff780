// The shape test of a typed transaction date and its re-entry loop.
#include "checks/entry_date.h"

#include <string_view>

namespace tarvelonix {

namespace {

// Position p counted from 1, as everywhere in this file.
char At(const InputField& text, std::size_t position) { return text[position - 1]; }
char& At(EntryDate& entryDate, std::size_t position) { return entryDate[position - 1]; }

bool DigitAt(const InputField& text, std::size_t position) { return IsDigit(At(text, position)); }

// The code goes out as a bare line of its own, ahead of the report.
void ReportDateError(Console& console, InputField& text, std::string_view code) {
  if (!code.empty()) console.WriteListLine({code});
  RequestDateReentry(console, text);
}

}  // namespace

void RequestDateReentry(Console& console, InputField& text) {
  console.WriteBlankLines(2);
  console.WriteIndentedLine({"Error in date.", text.View(), " Re-enter date now."});
  text.SetBlank();
  console.ReadTextField(text);
}

void CopyDateField(const InputField& text, EntryDate& entryDate, std::size_t first,
                   std::size_t last, std::size_t separator) {
  for (std::size_t position = first; position <= last; ++position) {
    At(entryDate, position) = At(text, position);
  }
  At(entryDate, separator) = '/';
}

void PadDateField(const InputField& text, EntryDate& entryDate, std::size_t field,
                  std::size_t second, std::size_t separator) {
  At(entryDate, field) = '0';
  At(entryDate, second) = At(text, field);
  At(entryDate, separator) = '/';
}

DateShape ShapeEntryDate(const InputField& text) {
  DateShape shape;
  EntryDate& date = shape.date;
  date.SetBlank();
  if (!DigitAt(text, 1)) return shape;

  // A second digit makes a two-digit month, and the character after it is
  // passed over unseen; otherwise that second character was the separator.
  const bool twoDigitMonth = DigitAt(text, 2);
  std::size_t dayStart = 3;
  if (twoDigitMonth) {
    CopyDateField(text, date, 1, 2, 3);
    dayStart = 4;
  } else {
    PadDateField(text, date, 1, 2, 3);
  }

  if (!DigitAt(text, dayStart)) {
    shape.errorCode = twoDigitMonth ? "10" : "20";
    return shape;
  }
  const bool twoDigitDay = DigitAt(text, dayStart + 1);
  std::size_t yearStart = dayStart + 2;
  if (twoDigitMonth) {
    // Text and date positions coincide here.
    if (twoDigitDay) {
      CopyDateField(text, date, 4, 5, 6);
    } else {
      PadDateField(text, date, 4, 5, 6);
    }
  } else {
    At(date, 4) = twoDigitDay ? At(text, dayStart) : '0';
    At(date, 5) = twoDigitDay ? At(text, dayStart + 1) : At(text, dayStart);
    At(date, 6) = '/';
  }
  if (twoDigitDay) yearStart = dayStart + 3;

  if (!DigitAt(text, yearStart)) {
    shape.errorCode = "40";
    if (twoDigitMonth && twoDigitDay) shape.errorCode = "30";
    if (!twoDigitMonth && !twoDigitDay) shape.errorCode = "50";
    return shape;
  }
  // Whatever follows the year's one or two digits is ignored: 1989 keeps 19.
  if (DigitAt(text, yearStart + 1)) {
    At(date, 7) = At(text, yearStart);
    At(date, 8) = At(text, yearStart + 1);
  } else {
    At(date, 7) = '0';
    At(date, 8) = At(text, yearStart);
  }
  shape.wellFormed = true;
  return shape;
}

void ReadEntryDate(Console& console, InputField& text, EntryDate& entryDate) {
  // Shaped apart, so that the caller never holds half a date, not even when the
  // console input ends during a re-entry.
  for (;;) {
    const DateShape shape = ShapeEntryDate(text);
    if (shape.wellFormed) {
      entryDate = shape.date;
      text.SetBlank();
      return;
    }
    ReportDateError(console, text, shape.errorCode);
  }
}

}  // namespace tarvelonix
