// The account header of a new ledger, asked for once at the start of the new road.
#pragma once

#include "dialogue/ledger.h"
#include "system/console.h"

namespace tarvelonix {

// Asks for the account name, I.D., opening date and beginning balance, and
// prepares the totals and nextEntry for the first transaction.
void EnterAccountHeader(Console& console, Ledger& ledger);

}  // namespace tarvelonix
