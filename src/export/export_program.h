// tarvelonix-export as a whole: its arguments, the reading of the ledger, the
// chosen writer and what goes to each output.
#pragma once

#include <iosfwd>

#include "companion/companion_front.h"

namespace tarvelonix {

// Exit statuses besides 0, those of every companion program:
// reading the ledger or writing the output failed; no ledger, or one that
// cannot be exported; the command line is wrong.
inline constexpr int ExportFailed = CompanionFailed;
inline constexpr int ExportRefused = CompanionRefused;
inline constexpr int ExportUsage = CompanionUsage;

// Arguments without the program's own name. Nothing reaches `out` unless the
// whole export succeeds.
int RunExport(int argumentCount, const char* const* arguments, std::ostream& out, std::ostream& err,
              const SystemCalls& calls = RealSystemCalls());

}  // namespace tarvelonix
