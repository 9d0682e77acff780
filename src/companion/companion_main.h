// The whole of a companion program's main, the one place its standard
// streams and the real system calls are taken.
#pragma once

#include <iosfwd>

#include "companion/companion_status.h"
#include "system/system_calls.h"

namespace tarvelonix {

// A companion program's run on its arguments (without the program's name).
using CompanionRun = int (*)(int argumentCount, const char* const* arguments, std::ostream& out,
                             std::ostream& err, const SystemCalls& calls);

// The process made safe before anything is opened (PrepareProcess; a
// standard output that was closed is one that refuses every write, so that
// output with nowhere to go is told and ends in CompanionFailed, never in 0),
// then `run` on the real standard output and error output and the real
// system calls. Returns the run's status, CompanionFailed in place of
// CompanionDone when the error output refused anything written to it.
int RunCompanionMain(int argc, char** argv, CompanionRun run);

}  // namespace tarvelonix
