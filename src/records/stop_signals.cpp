// The stop signals: a handler that only notes the signal, and the input that
// acts on it when the run waits.
#include "records/stop_signals.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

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

namespace {

// Waits until `fd` is ready for `events`, letting the watched signals in only
// during the wait itself, so none can slip in between the test and the wait;
// then acts on a signal that arrived.
void WaitUntilReady(int fd, short events) {
  const sigset_t watched = Watched();
  sigset_t previous;
  sigprocmask(SIG_BLOCK, &watched, &previous);
  if (arrived == 0) {
    sigset_t during = previous;
    for (int signal : WatchedSignals) sigdelset(&during, signal);
    pollfd ready{fd, events, 0};
    (void)ppoll(&ready, 1, nullptr, &during);
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  ActOnStopSignal();
}

}  // namespace

StopSignalInput::int_type StopSignalInput::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  for (;;) {
    WaitUntilReady(fd_, POLLIN);
    const ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return traits_type::eof();
    setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
    return traits_type::to_int_type(*gptr());
  }
}

StopSignalOutput::StopSignalOutput(int fd) : fd_(fd) {
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

bool StopSignalOutput::Drain() {
  const char* next = pbase();
  while (next < pptr()) {
    // A pipe that reports room takes a write of PIPE_BUF bytes without waiting,
    // so the run waits only where a signal can end the wait.
    WaitUntilReady(fd_, POLLOUT);
    const auto size = std::min<std::size_t>(static_cast<std::size_t>(pptr() - next), PIPE_BUF);
    const ssize_t put = ::write(fd_, next, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      // A broken pipe has raised its signal: act on it now.
      ActOnStopSignal();
      setp(buffer_.data(), buffer_.data() + buffer_.size());
      return false;
    }
    next += put;
  }
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return true;
}

StopSignalOutput::int_type StopSignalOutput::overflow(int_type c) {
  if (!Drain()) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

int StopSignalOutput::sync() { return Drain() ? 0 : -1; }

}  // namespace tarvelonix
