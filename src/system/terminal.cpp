// The terminal test, asked once when a run starts: it decides how the console
// hands on its output and ends its lines (the writes ask about their own
// descriptor, see WriteLimitOf).
#include "system/terminal.h"

#include <unistd.h>

namespace tarvelonix {

bool ConsoleIsTerminal(const SystemCalls& calls) {
  return calls.isatty(STDIN_FILENO) == 1 && calls.isatty(STDOUT_FILENO) == 1;
}

}  // namespace tarvelonix
