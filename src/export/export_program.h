// tarvelonix-export as a whole: its arguments, the reading of the ledger, the
// chosen writer and what goes to each output.
#pragma once

#include <iosfwd>

namespace tarvelonix {

// Exit statuses besides 0.
inline constexpr int ExportFailed = 1;   // reading the ledger or writing the output failed
inline constexpr int ExportRefused = 2;  // no ledger, or one that cannot be exported
inline constexpr int ExportUsage = 64;   // the command line is wrong

// Arguments without the program's own name. Nothing reaches `out` unless the
// whole export succeeds.
int RunExport(int argumentCount, const char* const* arguments, std::ostream& out,
              std::ostream& err);

}  // namespace tarvelonix
