// CheckAmountEntry: an amount the user has just typed, turned into an Amount.
#pragma once

#include "records/amount_text.h"
#include "records/console.h"
#include "records/text_field.h"

namespace tarvelonix {

// Converts the typed amount in inputField (the beginning balance, a credit or a
// debit). Signs, commas, currency signs and letters are dropped without a word,
// so the result is never negative. A field that begins with a blank, that holds
// no single number (two points) or whose value the ledger column cannot show is
// refused on the console and read again here, as often as needed; the caller's
// question is not repeated. Returns with inputField set to blanks.
Amount CheckAmountEntry(Console& console, TextField<10>& inputField);

}  // namespace tarvelonix
