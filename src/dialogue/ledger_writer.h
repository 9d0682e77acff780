// Writing the whole ledger file, from its first line to its TOTALS line.
#pragma once

#include <string_view>

#include "dialogue/entry_loop.h"
#include "dialogue/ledger.h"
#include "system/files.h"

namespace tarvelonix {

// The whole new ledger, as WRITE writes it, composed in memory, with the
// header of its road.
void ComposeLedgerText(const Ledger& ledger, LedgerRoad road, LedgerText& text);

// What WRITE writes for a ledger that was read back and continued with no new
// entry: its nine header lines as read, then the entries and the trailer
// built again from the tables.
void ComposeContinuedLedgerText(const LineBuffer& buffer, const EntryTable& entries,
                                const RunningTotals& totals, LedgerText& text);

// Composes the ledger, then commits it in one call. A new ledger goes into the
// file still open from the opening; a continued one reopens the file under
// reopenName first. A failed reopening or commit stops the run after the new
// text was saved as a recovery copy.
void WriteLedgerFile(FileUnits& files, Ledger& ledger, LedgerRoad road,
                     std::string_view reopenName);

}  // namespace tarvelonix
