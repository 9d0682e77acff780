// tarvelonix-check as a whole: its arguments, then each ledger checked in turn.
#pragma once

#include <iosfwd>

#include "system/system_calls.h"

namespace tarvelonix {

// Arguments without the program's own name. The findings go to `out`, the
// failures to open or read a ledger to `err`. The status is the worst of the
// ledgers': 0 every ledger comes back the same, 1 a line of one would change,
// 2 one would be refused or cannot be read; 64 a wrong command line. Each
// ledger is opened and read through `calls`.
int RunCheck(int argumentCount, const char* const* arguments, std::ostream& out, std::ostream& err,
             const SystemCalls& calls = RealSystemCalls());

}  // namespace tarvelonix
