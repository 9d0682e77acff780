// The stop signals: a handler that only notes the signal, and the reads and
// writes of the console that act on it when the run waits.
#include "system/stop_signals.h"

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>

namespace tarvelonix {

namespace {

volatile sig_atomic_t arrived = 0;
// The action of an arrived signal is running: the run is ending, and nothing
// may wait any more (what it writes would otherwise wait for the very reader
// whose absence may have brought the signal).
bool acting = false;
StopAction stopAction = nullptr;
// The calls the signals are watched and acted on with.
const SystemCalls* system = &RealSystemCalls();
// SIGHUP is watched: the run was not started ignoring it.
bool watchingHangUp = false;
// The run was started ignoring SIGHUP, and its terminal has closed since.
bool terminalClosed = false;
// Typed entries that no file holds yet: a signal must wait until they are kept.
volatile sig_atomic_t entriesAtStake = 0;

extern "C" void NoteStopSignal(int signal) {
  arrived = signal;
  // With nothing to keep, waiting for the next wait (the end of a long
  // reading, say) would only delay the end the signal asks for: the run ends
  // at once, as Ctrl-C ends it. The signal is held while this handler runs
  // and comes again, with its default action, as the handler returns.
  if (entriesAtStake == 0 && !acting) {
    struct sigaction original {};
    original.sa_handler = SIG_DFL;
    system->sigaction(signal, &original, nullptr);
    system->raise(signal);
  }
}

// A broken output pipe ends the dialogue as surely as a hang-up: nobody sees
// the questions any more. Ctrl-C quits at once; SIGXFSZ is never let end a run.
bool IsWatched(int signal) { return signal != SIGINT && signal != SIGXFSZ; }

// Every signal of the set, in order: the list, then the real-time signals.
template <typename Action>
void ForEachTerminatingSignal(Action action) {
  for (int signal : TerminatingSignals) action(signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) action(signal);
}

sigset_t Watched() {
  sigset_t watched;
  sigemptyset(&watched);
  ForEachTerminatingSignal([&watched](int signal) {
    if (IsWatched(signal)) sigaddset(&watched, signal);
  });
  return watched;
}

}  // namespace

sigset_t TerminatingSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  ForEachTerminatingSignal([&set](int signal) { sigaddset(&set, signal); });
  return set;
}

void WatchStopSignals(StopAction action, const SystemCalls& calls) {
  stopAction = action;
  system = &calls;
  // Each handler runs with every watched signal held; the set is made once.
  const sigset_t watched = Watched();
  ForEachTerminatingSignal([&watched](int signal) {
    if (!IsWatched(signal)) return;
    struct sigaction previous {};
    if (system->sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN)
      return;
    struct sigaction noted {};
    noted.sa_handler = NoteStopSignal;
    noted.sa_mask = watched;
    // No SA_RESTART: a wait that a signal ends returns, and the run acts on it.
    noted.sa_flags = 0;
    system->sigaction(signal, &noted, nullptr);
    if (signal == SIGHUP) watchingHangUp = true;
  });
}

void SetTypedEntriesAtStake(bool atStake) { entriesAtStake = atStake ? 1 : 0; }

bool TerminalClosedUnderNohup() { return terminalClosed; }

void ActOnStopSignal() {
  const int signal = arrived;
  if (signal == 0 || acting) return;
  acting = true;
  if (stopAction != nullptr) stopAction(signal);
  struct sigaction original {};
  original.sa_handler = SIG_DFL;
  system->sigaction(signal, &original, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  system->sigprocmask(SIG_UNBLOCK, &only, nullptr);
  system->raise(signal);
  _exit(128 + signal);
}

namespace {

// Waits until `fd` is ready for `events`, letting the watched signals in only
// during the wait itself, so none can slip in between the test and the wait;
// then acts on a signal that arrived. While that action runs, nothing waits:
// false when `fd` is not ready at once.
bool WaitUntilReady(const SystemCalls& calls, int fd, short events) {
  if (acting) {
    pollfd ready{fd, events, 0};
    return calls.poll(&ready, 1, 0) == 1 && (ready.revents & events) != 0;
  }
  const sigset_t watched = Watched();
  sigset_t previous;
  calls.sigprocmask(SIG_BLOCK, &watched, &previous);
  if (arrived == 0) {
    sigset_t during = previous;
    ForEachTerminatingSignal([&during](int signal) {
      if (IsWatched(signal)) sigdelset(&during, signal);
    });
    pollfd ready{fd, events, 0};
    (void)calls.ppoll(&ready, 1, nullptr, &during);
  }
  calls.sigprocmask(SIG_SETMASK, &previous, nullptr);
  ActOnStopSignal();
  return true;
}

// A terminal that has hung up: it reads as an end of input, as Ctrl-D does,
// but it also reports POLLHUP, which a terminal that is still there never does.
bool TerminalHungUp(const SystemCalls& calls, int fd) {
  struct stat status {};
  if (calls.fstat(fd, &status) != 0 || !S_ISCHR(status.st_mode)) return false;
  pollfd ready{fd, POLLIN, 0};
  return calls.poll(&ready, 1, 0) == 1 && (ready.revents & POLLHUP) != 0;
}

// The terminal that closed sends its hang-up to the shell that owns it, which
// passes it on to the run only later, if at all: the run, which meets the
// closed terminal first, acts as on the hang-up itself.
void ActOnHangUpOf(const SystemCalls& calls, int fd) {
  if (arrived != 0 || acting || !TerminalHungUp(calls, fd)) return;
  if (!watchingHangUp) {
    // A run that was asked to outlive its terminal is not ended by it: its
    // input has ended, and the caller keeps what was typed.
    terminalClosed = true;
    return;
  }
  arrived = SIGHUP;
  ActOnStopSignal();
}

}  // namespace

ssize_t ReadWatchingStopSignals(const SystemCalls& calls, int fd, char* data, std::size_t size) {
  const ssize_t got = Retrying([&]() -> ssize_t {
    if (!WaitUntilReady(calls, fd, POLLIN)) {
      errno = EAGAIN;
      return -1;
    }
    return calls.read(fd, data, size);
  });
  if (got <= 0) ActOnHangUpOf(calls, fd);
  return got;
}

WriteLimit WriteLimitOf(const SystemCalls& calls, int fd) {
  // A pipe, FIFO or socket that reports room takes PIPE_BUF bytes without
  // waiting, and a terminal's writes are kept as small; a file or another
  // device takes a whole buffer in one write.
  struct stat status {};
  if (calls.fstat(fd, &status) != 0) return {PIPE_BUF, false};
  if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) return {PIPE_BUF, true};
  if (calls.isatty(fd) != 0) return {PIPE_BUF, false};
  return {SIZE_MAX, false};
}

ssize_t WriteWatchingStopSignals(const SystemCalls& calls, int fd, const char* data,
                                 std::size_t size, WriteLimit& limit) {
  // An interrupted write waits and is tried again.
  const ssize_t written = Retrying([&]() -> ssize_t {
    if (!WaitUntilReady(calls, fd, POLLOUT)) {
      errno = EAGAIN;
      return -1;
    }
    ssize_t put = -1;
    bool piece = !limit.takeWhatFits;
    if (limit.takeWhatFits) {
      iovec all{const_cast<char*>(data), size};
      put = calls.pwritev2(fd, &all, 1, -1, RWF_NOWAIT);
      // A system that cannot take what fits (an older one, another kind of
      // pipe) is not asked again; room that was gone again by the time it was
      // asked for gets the piece below.
      if (put < 0 && (errno == EOPNOTSUPP || errno == EINVAL || errno == ENOSYS)) {
        limit.takeWhatFits = false;
        piece = true;
      }
      if (put < 0 && errno == EAGAIN) piece = true;
    }
    // A piece of at most `most` bytes never waits where room was reported.
    if (piece) put = calls.write(fd, data, std::min(size, limit.most));
    return put;
  });
  // A broken pipe has raised its signal: it acts now.
  if (written <= 0) ActOnStopSignal();
  if (written < 0) ActOnHangUpOf(calls, fd);
  return written;
}

}  // namespace tarvelonix
