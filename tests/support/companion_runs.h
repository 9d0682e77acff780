// The companion programs as the tests run them: a run in this process, on a
// table of system calls the test may fail, or the built program in a folder.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "companion/companion_front.h"
#include "support/scripted_run.h"
#include "system/system_calls.h"

namespace tarvelonix::testing {

// `run` (RunExport, RunCheck, RunImport, RunReconcile) in this process, on
// arguments without the program's name, through `calls`.
inline RunOutcome CompanionInProcess(CompanionRun run, const std::vector<std::string>& arguments,
                                     const SystemCalls& calls = RealSystemCalls()) {
  std::vector<const char*> values;
  for (const std::string& argument : arguments) values.push_back(argument.c_str());
  std::ostringstream out;
  std::ostringstream err;
  RunOutcome outcome;
  outcome.status = run(static_cast<int>(values.size()), values.data(), out, err, calls);
  outcome.output = out.str();
  outcome.errors = err.str();
  return outcome;
}

// The built program `binary` in `folder`, with nothing on its standard input.
inline RunOutcome BuiltCompanion(const char* binary, const std::vector<std::string>& arguments,
                                 const std::string& folder) {
  std::vector<std::string> command = {binary};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return RunCommand(command, "", folder);
}

}  // namespace tarvelonix::testing
