// tarvelonix-reconcile as a whole: the ledger and the statement read, matched,
// and the report on standard output.
#pragma once

#include <iosfwd>

#include "companion/companion_front.h"
#include "system/system_calls.h"

namespace tarvelonix {

// Differences found: a status of its own would hide them from a script that
// takes any status but 0 as "look".
inline constexpr int ReconcileDiffers = CompanionFailed;

// Arguments without the program's own name. The ledger is only read.
int RunReconcile(int argumentCount, const char* const* arguments, std::ostream& out,
                 std::ostream& err, const SystemCalls& calls = RealSystemCalls());

}  // namespace tarvelonix
