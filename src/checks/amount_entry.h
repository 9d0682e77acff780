// CheckAmountEntry: an amount the user has just typed, turned into an Amount.
#pragma once

#include <cstddef>
#include <optional>

#include "system/console.h"
#include "text/amount_text.h"
#include "text/answer_fields.h"

namespace tarvelonix {

// How many characters of a cleaned typed amount are converted; the rest is
// never read.
inline constexpr std::size_t ConvertedAmountWidth = 9;

// Why a typed amount is asked for again, or None.
enum class AmountRefusal { None, BeginsWithBlank, NoSingleNumber, BeyondColumn };

// What one typed amount gives, by the rules CheckAmountEntry applies, without
// a word on the console: the value, or why the answer would be asked again.
// Digits and points are kept, a blank met before any point is where the whole
// amount ends, anything else counts as a blank, and the first
// ConvertedAmountWidth characters so cleaned are converted. Refused: a field
// that begins with a blank, holds two points among them, or whose value the
// ledger column cannot show.
struct ConvertedAnswer {
  Amount value = 0;
  AmountRefusal refusal = AmountRefusal::None;
};
ConvertedAnswer ConvertTypedAmount(const InputField& inputField);

// Converts the typed amount in inputField (the beginning balance, a credit or a
// debit). Signs, commas, currency signs and letters are dropped without a word,
// so the result is never negative. A field that begins with a blank, that holds
// no single number (two points) or whose value the ledger column cannot show is
// refused on the console and read again here, as often as needed; the caller's
// question is not repeated. Returns with inputField set to blanks.
Amount CheckAmountEntry(Console& console, InputField& inputField);

}  // namespace tarvelonix
