// The ledger as the answers that type it again through the dialogue's new road,
// whole, up to a date, or carried on into a new ledger.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "export/exported_ledger.h"

namespace tarvelonix {

// Which answers are wanted. `name` is the ledger as it was named, for the
// messages; the dates are calendar dates in the MM/DD/YY form.
struct AnswersRequest {
  std::string_view name;
  // A new ledger of the same account name and I.D. that carries on this one:
  // opened at `from` with the balance just before the first entry dated on or
  // after it, then every entry from that one on; without `from`, opened at
  // the last entry's date with the final balance, and no entries.
  bool carry = false;
  std::optional<EntryDate> from;
  // Only the entries up to and including the last one dated on or before it.
  std::optional<EntryDate> through;
};

// The answers, one a line, each ended by LF: NEW, a blank file name (the
// command line then names the ledger), the account name, I.D., opening date
// and beginning balance, then each entry's date, code and amount as the
// ledger shows them, then WRITE (none after the 487th entry, where the
// dialogue writes at once). The beginning balance and every amount is the
// text that gives back the very value the ledger uses: as it stands where
// that does, else as the ledger writes it, else with the digits it takes.
// Every answer is read back as the dialogue reads it before the text is
// given: where an entry holds what no typed answer gives back (a date the
// date rules would change, a code or an amount typing cannot give), where a
// new ledger would hold more entries than the dialogue takes, or where the
// dates are not in order around a date asked for, there are no answers but
// the refusal "NAME:LINE: why; what to do". Header lines that a new ledger
// writes otherwise (a note added, other spacing) do not stop the answers:
// each is told in the notes, since the answers cannot keep it.
struct AnswersResult {
  std::string text;
  std::string refusal;  // one line without its end; empty when the text is whole
  std::string notes;    // lines ended by LF, told beside a whole text
};

AnswersResult FormatAnswers(const ExportedLedger& ledger, const AnswersRequest& request);

}  // namespace tarvelonix
