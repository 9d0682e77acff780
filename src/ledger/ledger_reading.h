// Reading a ledger file back: its lines, then every value in it, checked in a
// fixed order; the result is the rebuilt entries or the refusal, and nothing is
// shown, so the dialogue and the export tell the same refusal each their own way.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "ledger/entry_table.h"
#include "ledger/ledger_findings.h"
#include "ledger/ledger_refusal.h"
#include "system/files.h"
#include "text/ledger_format.h"

namespace tarvelonix {

// The lines of a ledger, each blank-filled to 80 characters when read; indices
// from 1, as the lines are counted.
struct LineBuffer {
  std::array<LedgerLineText, MaxLedgerLines + 1> lines;
  std::int32_t lineCount = 0;
};

// Reads the ledger open as `unit`, from its first line, and closes the unit.
// Then the beginning balance is converted, every code looked at, the TOTALS
// line looked for and every amount converted, in this order, so that only the
// first fault is told; the balances and totals the file shows are never read.
// Returns nothing when the ledger was read: the buffer holds its lines, the
// entry table entries 1 to nextEntry - 1 with their balances from the
// beginning balance (balance[0]) on, and the totals their sums. A failure to
// read is the file layer's fatal stop.
// With findings, the reading goes on past a fault and adds every fault it
// meets, with its line and columns; the refusal returned is still the first
// in the order above, the one the old road tells. Entries whose amount was
// refused, or read after a refused code, are then left out of the balances.
std::optional<LedgerRefusal> ReadLedger(FileUnits& files, int unit, LineBuffer& buffer,
                                        EntryTable& entries, RunningTotals& totals,
                                        LedgerFindings* findings = nullptr);

}  // namespace tarvelonix
