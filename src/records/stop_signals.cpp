// The stop signals: a handler that only notes the signal, and the input that
// acts on it when the run waits.
#include "records/stop_signals.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace tarvelonix {

namespace {

volatile sig_atomic_t arrived = 0;
StopAction stopAction = nullptr;

extern "C" void NoteStopSignal(int signal) { arrived = signal; }

sigset_t Watched() {
  sigset_t watched;
  sigemptyset(&watched);
  sigaddset(&watched, SIGHUP);
  sigaddset(&watched, SIGTERM);
  return watched;
}

}  // namespace

void WatchStopSignals(StopAction action) {
  stopAction = action;
  for (int signal : {SIGHUP, SIGTERM}) {
    struct sigaction previous {};
    if (sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
    struct sigaction noted {};
    noted.sa_handler = NoteStopSignal;
    noted.sa_mask = Watched();
    // No SA_RESTART: a wait that a signal ends returns, and the run acts on it.
    noted.sa_flags = 0;
    sigaction(signal, &noted, nullptr);
  }
}

void ActOnStopSignal() {
  const int signal = arrived;
  if (signal == 0) return;
  if (stopAction != nullptr) stopAction(signal);
  ::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  _exit(128 + signal);
}

ssize_t ReadWatchingStopSignals(int fd, char* data, std::size_t size) {
  for (;;) {
    // The watched signals are let in only during the wait itself.
    const sigset_t watched = Watched();
    sigset_t previous;
    sigprocmask(SIG_BLOCK, &watched, &previous);
    if (arrived == 0) {
      sigset_t during = previous;
      sigdelset(&during, SIGHUP);
      sigdelset(&during, SIGTERM);
      pollfd input{fd, POLLIN, 0};
      (void)ppoll(&input, 1, nullptr, &during);
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    ActOnStopSignal();
    const ssize_t got = ::read(fd, data, size);
    if (got < 0 && errno == EINTR) continue;
    return got;
  }
}

}  // namespace tarvelonix
