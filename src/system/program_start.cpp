// PrepareProcess: the standard descriptors and the file-size signal.
#include "system/program_start.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace tarvelonix {

void PrepareProcess() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free number is taken: the one just found closed, since every
    // number below it is open already.
    const int opened = ::open("/dev/null", O_RDWR | O_NOCTTY);
    if (opened != fd) ::_exit(1);
  }
  ::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace tarvelonix
