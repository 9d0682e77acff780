// The transaction entry loop, in the wording of its road: a new or a continued ledger.
#pragma once

#include "dialogue/ledger.h"
#include "system/console.h"

namespace tarvelonix {

enum class EntryLoopResult { WriteLedger, EndRun };

// Takes entries from ledger.entries.nextEntry on, until WRITE, END or the
// entry after LastEntryIndex. On return nextEntry is the index that would have
// been filled next.
EntryLoopResult RunEntryLoop(Console& console, Ledger& ledger, LedgerRoad road);

}  // namespace tarvelonix
