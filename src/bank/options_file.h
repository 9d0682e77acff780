// A file of options, one a line as on the command line, so that a bank's
// format is written once: tarvelonix-import --options mybank.opts ...
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "companion/companion_result.h"
#include "system/system_calls.h"

namespace tarvelonix {

// The largest options file read: a few dozen lines are all a bank needs.
inline constexpr std::size_t MaxOptionsFileBytes = 64 * 1024;

// The arguments with every "--options FILE" (or "--options=FILE") before
// "--" replaced by the options the file holds, put ahead of the command
// line's own, so that the command line wins where both give an option.
// In the file: "--name VALUE" (the value the rest of the line, blanks
// inside kept, held as the one argument "--name=VALUE"), "--name=VALUE" or
// "--name"; lines beginning with # and
// blank lines passed over. Or why a file gives no options: it cannot be
// read, or a line of it is no option.
struct ExpandedArguments {
  std::vector<std::string> held;       // the file's arguments, owned
  std::vector<const char*> arguments;  // all of them, for ReadCommandLine
  int fromFiles = 0;                   // the first ones, the files', which the rest may override
};
Checked<ExpandedArguments> ExpandOptionsFiles(const SystemCalls& calls, int count,
                                              const char* const* arguments);

}  // namespace tarvelonix
