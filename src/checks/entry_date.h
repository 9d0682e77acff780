// ReadEntryDate: the typed date of a transaction, turned into its MM/DD/YY form.
#pragma once

#include <cstddef>
#include <string_view>

#include "system/console.h"
#include "text/answer_fields.h"
#include "text/ledger_format.h"

namespace tarvelonix {

// Fills entryDate from the typed text: one- or two-digit month, day and year,
// separated by any single character, each field stored as two digits and the
// separators as "/". Only the digits are tested, never the values. A malformed
// text is reported on the console and read again here until a date passes;
// WRITE and END mean nothing then. entryDate is only written once a date has
// passed. Returns with text set to blanks.
void ReadEntryDate(Console& console, InputField& text, EntryDate& entryDate);

// The date a typed text makes, by the rules ReadEntryDate tests it with, or why
// it makes none: errorCode is the code shown ahead of the report ("10" to
// "50"), empty for a text whose first character is no digit.
struct DateShape {
  bool wellFormed = false;
  EntryDate date;  // complete only when wellFormed
  std::string_view errorCode;
};
DateShape ShapeEntryDate(const InputField& text);

// The error report of a malformed date, after the code line if there is one:
// two blank lines, the typed text shown in all its ten characters, then the
// text set to blanks and read again from the console.
void RequestDateReentry(Console& console, InputField& text);

// The helpers below count positions from 1, as the date form is described:
// month at 1-2, "/" at 3, day at 4-5, "/" at 6, year at 7-8.

// Copies text positions first..last to the same positions of the date and puts
// "/" at the separator position.
void CopyDateField(const InputField& text, EntryDate& entryDate, std::size_t first,
                   std::size_t last, std::size_t separator);

// A field typed with one digit: "0" at the field position of the date, the digit
// found at the field position of the text at the second position, "/" at the
// separator position.
void PadDateField(const InputField& text, EntryDate& entryDate, std::size_t field,
                  std::size_t second, std::size_t separator);

}  // namespace tarvelonix
