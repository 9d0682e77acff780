// tarvelonix-check on one ledger: every fault that makes the old road refuse
// it, and every line that continuing it and writing it at once would change.
#pragma once

#include <iosfwd>
#include <string_view>

#include "companion/companion_front.h"

namespace tarvelonix {

// Reads the named ledger as the old road reads it, without changing, locking
// or touching it, and tells every finding on `out`: errors (the old road
// refuses the ledger), warnings (a line that OLD, then WRITE, would write
// otherwise, trailing blanks, CR LF or LF and a code-26 end mark not counted),
// and notes (recovery copies beside it). Returns CompanionDone when the lines
// would come back the same, CompanionFailed when one would change, and
// CompanionRefused when the ledger would be refused or cannot be read (told
// on `err`).
int CheckLedger(const CompanionProgram& program, std::string_view name, std::ostream& out,
                std::ostream& err, const SystemCalls& calls = RealSystemCalls());

}  // namespace tarvelonix
