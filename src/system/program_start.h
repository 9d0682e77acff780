// What every program of the system does first, before it opens any file.
#pragma once

#include "system/system_calls.h"

namespace tarvelonix {

// What a closed standard output stands for once it is opened again.
enum class ClosedOutput {
  // Output nobody reads: the dialogue goes on and its ledger is still written.
  Discarded,
  // A write that fails: for a program whose output is the whole of its work,
  // so that it says so and ends with a failure instead of 0.
  Refused,
};

// Makes the process safe to open files in, whatever started it:
// - descriptors 0, 1 and 2 are open: one that was closed (`2>&-`, a service
//   wrapper) is opened on /dev/null (the standard output on /dev/full where
//   closedOutput is Refused and the system has it), so no file the run opens
//   can take its number and receive what was meant for the console or the
//   error output; when even that cannot be done the program ends at once with
//   status 1, having opened nothing;
// - SIGXFSZ is ignored, so a write beyond the file-size limit is a failed
//   write (EFBIG) that the commit answers, never a kill in the middle of it.
void PrepareProcess(ClosedOutput closedOutput = ClosedOutput::Discarded,
                    const SystemCalls& calls = RealSystemCalls());

}  // namespace tarvelonix
