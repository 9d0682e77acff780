// Whether the run talks to a person at a terminal or to redirected streams.
#pragma once

namespace tarvelonix {

// True when the standard input and the standard output are both terminals.
bool ConsoleIsTerminal();

}  // namespace tarvelonix
