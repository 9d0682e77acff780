// The small text steps every part of the check shares: a line's columns as a
// person counts them, quoting, blanks at either end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "companion/companion_front.h"

namespace tarvelonix {

// The text without its trailing blanks and NUL bytes, as a held line is shown.
std::string_view WithoutTrailingBlanks(std::string_view text);
// The text without its trailing blanks only: what the comparison counts.
std::string_view WithoutBlanksAtTheEnd(std::string_view text);
// The text without blanks at either end.
std::string_view Trimmed(std::string_view text);
// Line j (from 1) as the reading held it, or empty past the lines it held.
std::string_view HeldLine(const LedgerTables& tables, std::int32_t j);
// The text in double quotes.
std::string Quoted(std::string_view text);
// A character of a field as a person reads it in a message.
std::string Character(char c);
// Columns first..first + width - 1 of a line, as far as the line reaches.
std::string_view Columns(std::string_view line, std::size_t first, std::size_t width);
// The character in a column: columns past the line's end are blanks.
char At(std::string_view line, std::size_t column);
// Columns first..last, blank-filled, without blanks at either end.
std::string FieldText(std::string_view line, std::size_t first, std::size_t last);
// True when the line has an entry's shape: a D or C code and a dated field.
bool LooksLikeEntry(std::string_view line);

}  // namespace tarvelonix
