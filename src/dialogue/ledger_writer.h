// Writing the whole ledger file, from its first line to its TOTALS line.
#pragma once

#include <string_view>

#include "dialogue/entry_loop.h"
#include "dialogue/ledger.h"
#include "records/files.h"

namespace tarvelonix {

// The form is the wording of the loop that just ended. A new ledger is written
// into the file still open from the opening; a continued one reopens the file
// under reopenName first, and a failed reopening stops the run.
void WriteLedgerFile(FileUnits& files, Ledger& ledger, EntryLoopWording form,
                     std::string_view reopenName);

}  // namespace tarvelonix
