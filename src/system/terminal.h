// Whether the run talks to a person at a terminal or to redirected streams.
#pragma once

#include "system/system_calls.h"

namespace tarvelonix {

// True when the standard input and the standard output are both terminals.
bool ConsoleIsTerminal(const SystemCalls& calls = RealSystemCalls());

}  // namespace tarvelonix
