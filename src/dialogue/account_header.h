// The account header of a new ledger, asked for once at the start of the new road.
#pragma once

#include "dialogue/answer_script.h"
#include "dialogue/ledger.h"
#include "system/console.h"

namespace tarvelonix {

// Asks for the account name, I.D., opening date and beginning balance, and
// prepares the totals and nextEntry for the first transaction. With a script
// (a replay), a beginning balance the check would ask again stops the replay.
void EnterAccountHeader(Console& console, Ledger& ledger, AnswerScript* script = nullptr);

}  // namespace tarvelonix
