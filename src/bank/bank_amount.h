// A bank's amount text as a whole number of cents, and the answer a person
// would type for it, so that no binary fraction comes between the bank's
// figure and the ledger's.
#pragma once

#include <cstdint>
#include <string_view>

#include "checks/amount_entry.h"
#include "text/amount_text.h"
#include "text/text_field.h"

namespace tarvelonix {

using Cents = std::int64_t;

// Ten million is where the ledger's amount column runs out of room.
inline constexpr Cents AmountLimitCents = 1'000'000'000;

struct BankAmount {
  Cents cents = 0;            // signed as the bank wrote it
  std::string_view fault;     // empty when the text was read
  bool blank = false;         // nothing but blanks: no amount in this column
  bool signWritten = false;   // the text says its sign, not only its size
  std::string_view currency;  // the sign or code written with the number, if any
};

// Blanks around are passed over (no-break spaces too). A currency sign or
// ISO code may stand before or after the number, with or without a blank;
// the sign as -, +, a trailing minus, parentheses around, or CR or DR after
// it, once. The number has an optional decimal part of one or two digits.
// With `decimalComma` the decimal mark is a comma and thousands may be
// grouped by a point; otherwise the mark is a point and a comma may group
// them; a blank, a no-break space, a narrow no-break space or an apostrophe
// group them either way. Groups are of three digits each, by one mark. A
// value of ten million or more is refused, and so is one the ledger's
// single precision would round up to it.
BankAmount ReadBankAmount(std::string_view text, bool decimalComma);

// The line typed at "Enter debt to account." or "Enter credit to account."
// for a positive number of cents below AmountLimitCents: digits and a point
// while they fit in the nine characters the entry check converts, else the
// nine digits of the cents, whose last two the check takes as decimals.
using AmountAnswer = TextField<ConvertedAmountWidth>;
AmountAnswer AmountAnswerFor(Cents cents);

// The Amount the entry check makes of that answer.
Amount TypedAmount(Cents cents);

// The Amount the ledger holds for those cents once typed, written and read
// back: what an entry of the ledger is compared with.
Amount HeldAmount(Cents cents);

// An amount of the ledger as cents, rounded to the nearest.
Cents CentsOf(Amount value);

// Cents as a plain decimal: -1234.50, .05 written 0.05.
// Room for the longest: a sign, eight digits, a point and two decimals, and to spare.
inline constexpr std::size_t CentsTextWidth = 16;
using CentsText = TextField<CentsTextWidth>;
std::string_view FormatCents(Cents cents, CentsText& room);

}  // namespace tarvelonix
