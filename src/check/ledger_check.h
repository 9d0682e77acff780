// tarvelonix-check on one ledger: every fault that makes the old road refuse
// it, and every line that continuing it and writing it at once would change.
#pragma once

#include <iosfwd>
#include <string_view>

#include "check/finding_report.h"
#include "companion/companion_front.h"

namespace tarvelonix {

// Reads the named ledger as the old road reads it, without changing or
// touching it, and tells every finding on `out`: errors (the old road
// refuses the ledger), warnings (a line that OLD, then WRITE, would write
// otherwise, trailing blanks, CR LF or LF and a code-26 end mark not counted),
// and notes (what other readers refuse or misread, recovery copies beside
// it). The only lock taken is the share that waits out a commit writing the
// ledger in place, never a run's own, so a ledger open in a run is checked
// all the same; a ledger or a copy that changes while it is checked is
// checked again. Returns CompanionDone when the lines would come back the
// same, CompanionFailed when one would change, and CompanionRefused when the
// ledger would be refused or cannot be read (told on `err`).
int CheckLedger(const CompanionProgram& program, std::string_view name, FindingOutput& out,
                std::ostream& err, const SystemCalls& calls = RealSystemCalls());

}  // namespace tarvelonix
