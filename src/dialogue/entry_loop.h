// The transaction entry loop, in the wording of its road: a new or a continued ledger.
#pragma once

#include "dialogue/answer_script.h"
#include "dialogue/ledger.h"
#include "system/console.h"

namespace tarvelonix {

enum class EntryLoopResult { WriteLedger, EndRun };

// Takes entries from ledger.entries.nextEntry on, until WRITE, END or the
// entry after LastEntryIndex. On return nextEntry is the index that would have
// been filled next. With a script (a replay), the answers are read through it,
// and one the loop would refuse or ask again stops the replay instead.
EntryLoopResult RunEntryLoop(Console& console, Ledger& ledger, LedgerRoad road,
                             AnswerScript* script = nullptr);

}  // namespace tarvelonix
