// The stop signals: a handler that only notes the signal, and the input that
// acts on it when the run waits.
#include "records/stop_signals.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace tarvelonix {

namespace {

volatile sig_atomic_t arrived = 0;
StopAction stopAction = nullptr;

extern "C" void NoteStopSignal(int signal) { arrived = signal; }

// A broken output pipe ends the dialogue as surely as a hang-up: nobody sees
// the questions any more.
constexpr int WatchedSignals[] = {SIGHUP, SIGTERM, SIGPIPE};

sigset_t Watched() {
  sigset_t watched;
  sigemptyset(&watched);
  for (int signal : WatchedSignals) sigaddset(&watched, signal);
  return watched;
}

}  // namespace

void WatchStopSignals(StopAction action) {
  stopAction = action;
  for (int signal : WatchedSignals) {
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

StopSignalInput::int_type StopSignalInput::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  for (;;) {
    // The watched signals are let in only during the wait itself.
    const sigset_t watched = Watched();
    sigset_t previous;
    sigprocmask(SIG_BLOCK, &watched, &previous);
    if (arrived == 0) {
      sigset_t during = previous;
      for (int signal : WatchedSignals) sigdelset(&during, signal);
      pollfd input{fd_, POLLIN, 0};
      (void)ppoll(&input, 1, nullptr, &during);
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    ActOnStopSignal();
    const ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return traits_type::eof();
    setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
    return traits_type::to_int_type(*gptr());
  }
}

}  // namespace tarvelonix
