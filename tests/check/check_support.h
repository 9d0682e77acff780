// What the check tests share: the check run in this process or as the built
// program, and the household ledger with one line changed.
#pragma once

#include <string>
#include <vector>

#include "check/check_program.h"
#include "export/export_support.h"

namespace tarvelonix::testing {

// RunCheck in this process, on arguments without the program's name.
inline RunOutcome CheckInProcess(const std::vector<std::string>& arguments) {
  return CompanionInProcess(RunCheck, arguments);
}

// The built tarvelonix-check in `folder`, with nothing on its standard input.
inline RunOutcome CheckProgram(const std::vector<std::string>& arguments,
                               const std::string& folder) {
  return BuiltCompanion(TARVELONIX_CHECK_BINARY, arguments, folder);
}

// The first line of each finding: "LEDGER:LINE:COLUMN: severity: ...".
inline std::vector<std::string> FindingHeads(const std::string& output) {
  std::vector<std::string> heads;
  for (const std::string& line : LinesOf(output)) {
    if (line.find(": error: ") != std::string::npos ||
        line.find(": warning: ") != std::string::npos ||
        line.find(": note: ") != std::string::npos) {
      heads.push_back(line);
    }
  }
  return heads;
}

}  // namespace tarvelonix::testing
