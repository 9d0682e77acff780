// Reading an old ledger back and rebuilding every balance and total from its amounts.
#pragma once

#include "dialogue/ledger.h"
#include "system/console.h"
#include "system/files.h"

namespace tarvelonix {

enum class ReloadResult { Reloaded, Abandoned };

// Expects the ledger open at its first line; leaves it closed. Abandoned means
// the file is in error: its message has been shown and nothing may be written.
ReloadResult ReloadLedger(Console& console, FileUnits& files, Ledger& ledger);

}  // namespace tarvelonix
