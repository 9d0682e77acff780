// tarvelonix-import as a whole: its arguments, the bank's file and, for a
// continued ledger, the ledger, read; then the answers or every fault.
#pragma once

#include <iosfwd>

#include "companion/companion_front.h"
#include "system/system_calls.h"

namespace tarvelonix {

// Arguments without the program's own name. Nothing reaches `out` unless every
// row was read and fits in the ledger.
int RunImport(int argumentCount, const char* const* arguments, std::ostream& out, std::ostream& err,
              const SystemCalls& calls = RealSystemCalls());

}  // namespace tarvelonix
