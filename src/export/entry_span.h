// The entries of a ledger chosen by their dates: those up to a day, or those
// from a day on, where a ledger is cut in two.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "export/exported_ledger.h"

namespace tarvelonix {

// A ledger date's place in the order of days, by its digits alone (month,
// day and a two-digit year, 69 to 99 before 00 to 68), so that a date the
// dialogue took but the calendar lacks, such as 02/30/89, still has one; or
// nothing, for a date that is no MM/DD/YY digits.
std::optional<std::int32_t> DateOrder(const EntryDate& date);

// Entries first to last (none when last < first), or why none can be chosen:
// the refusal's text and the ledger line it names.
struct SpanChoice {
  std::int32_t first = 1;
  std::int32_t last = 0;
  std::string refusal;
  std::int32_t refusalLine = 0;
};

// Every entry without a date: the whole ledger. With `carry`, the entries
// from the first one dated on or after `from` on (none without `from`); with
// `through`, up to the last one dated on or before it. A cut only holds where
// the dates are in order around it: an entry of the part left out that is
// dated inside the part kept, or one whose date has no place in the order,
// is refused by its line.
SpanChoice ChooseEntries(const ExportedLedger& ledger, bool carry,
                         const std::optional<EntryDate>& from,
                         const std::optional<EntryDate>& through);

}  // namespace tarvelonix
