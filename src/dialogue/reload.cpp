// ReloadLedger: the ledger read back by the one reading routine; a refusal is
// told on the console, and nothing may be written after it.
#include "dialogue/reload.h"

#include "ledger/ledger_reading.h"

namespace tarvelonix {

ReloadResult ReloadLedger(Console& console, FileUnits& files, Ledger& ledger) {
  const std::optional<LedgerRefusal> refusal =
      ReadLedger(files, LedgerUnit, ledger.buffer, ledger.entries, ledger.totals);
  ledger.header.beginningBalance = ledger.entries.balance[0];
  if (refusal) {
    ShowLedgerRefusal(console, *refusal);
    return ReloadResult::Abandoned;
  }
  return ReloadResult::Reloaded;
}

}  // namespace tarvelonix
