// PrepareProcess: the standard descriptors and the file-size signal.
#include "system/program_start.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace tarvelonix {

void PrepareProcess(ClosedOutput closedOutput, const SystemCalls& calls) {
  for (int fd = 0; fd <= 2; ++fd) {
    if (calls.descriptorFlags(fd) >= 0 || errno != EBADF) continue;
    // The lowest free number is taken: the one just found closed, since every
    // number below it is open already.
    int opened = -1;
    if (fd == STDOUT_FILENO && closedOutput == ClosedOutput::Refused) {
      // Every write to it fails with ENOSPC, as to a full disk.
      opened = calls.open("/dev/full", O_WRONLY | O_NOCTTY, 0);
    }
    if (opened < 0) opened = calls.open("/dev/null", O_RDWR | O_NOCTTY, 0);
    if (opened != fd) ::_exit(1);
  }
  struct sigaction ignored {};
  ignored.sa_handler = SIG_IGN;
  calls.sigaction(SIGXFSZ, &ignored, nullptr);
}

}  // namespace tarvelonix
