// The one reading of a ledger for the companion programs: read only, never
// changing, locking or touching it, read again while it changes.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "companion/companion_messages.h"
#include "companion/companion_status.h"
#include "companion/ledger_bytes.h"
#include "ledger/entry_table.h"
#include "ledger/ledger_findings.h"
#include "ledger/ledger_reading.h"
#include "ledger/ledger_refusal.h"
#include "system/files.h"
#include "system/result.h"
#include "system/system_calls.h"

namespace tarvelonix {

// One ledger as a companion reads it: ReadLedger fills them.
struct LedgerTables {
  LineBuffer buffer;
  EntryTable entries;
  RunningTotals totals;
};

// The outcome of reading one ledger for a companion.
struct CompanionReading {
  int status = CompanionDone;            // CompanionDone, CompanionRefused or CompanionFailed
  std::optional<LedgerRefusal> refusal;  // set when the old road refuses the ledger
  // Why the ledger could not be opened or read, when it could not (told
  // already); none for a ledger that kept changing while it was read.
  std::optional<Failure> failure;
};

// Why a ledger could not be opened or read, as every companion tells it after
// its name: "not a regular file", "cannot open: access denied or file locked".
std::string ReadingFaultText(const Failure& failure);

// Readings of a ledger that keeps changing under them, before a companion gives up.
inline constexpr int MaxCompanionReadings = 5;

// Opens the named ledger for reading only (no lock of the runs is taken, so a
// ledger that a run holds can be read; its access time is kept where the
// system lets us; nothing is ever written) and reads it by ReadLedger into the
// tables, with every fault in findings when given. With ReadingLock::None not
// even the shared lock that waits out a commit in place is taken. A ledger
// that changed while it was read is read again, up to MaxCompanionReadings
// times, and only a reading of an unchanged file counts. A name that is a
// device, no regular file, or cannot be opened is told as
// "PROGRAM: NAME: reason" and CompanionRefused; a failed read, or a ledger
// still changing, is told the same way and is CompanionFailed; a refusal is
// handed back untold, with CompanionRefused. The file is closed whatever
// happens. With bytes, they are left open on the very file that was read,
// opened once the reading's own descriptor is closed, so that the two never
// need two descriptors at once, under the same lock as the reading.
CompanionReading ReadCompanionLedger(const CompanionProgram& program, std::string_view name,
                                     LedgerTables& tables, std::ostream& err,
                                     LedgerFindings* findings = nullptr,
                                     LedgerBytes* bytes = nullptr,
                                     ReadingLock lock = ReadingLock::WaitForWriter,
                                     const SystemCalls& calls = RealSystemCalls());

}  // namespace tarvelonix
