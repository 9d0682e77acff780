// The terminal test, the one place the console asks the system about itself.
#include "system/terminal.h"

#include <unistd.h>

namespace tarvelonix {

bool ConsoleIsTerminal() { return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1; }

}  // namespace tarvelonix
