// A companion program's main: the process made safe, the real streams and calls.
#include "companion/companion_main.h"

#include <iostream>

#include "system/program_start.h"

namespace tarvelonix {

int RunCompanionMain(int argc, char** argv, CompanionRun run) {
  PrepareProcess(ClosedOutput::Refused);
  std::ios::sync_with_stdio(false);
  int status = run(argc - 1, argv + 1, std::cout, std::cerr, RealSystemCalls());
  std::cerr.flush();
  // A notice the error output refused (a full disk, a file-size limit) was
  // never told: the run did not end as asked. A status that already says so
  // keeps its own meaning.
  if (std::cerr.bad() && status == CompanionDone) status = CompanionFailed;
  return status;
}

}  // namespace tarvelonix
