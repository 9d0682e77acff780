// The terminating signals during the dialogue: the run ends at its wait for
// the next answer or for its output to be taken, after an action that can keep
// the work typed so far.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cstddef>

#include "system/system_calls.h"

namespace tarvelonix {

// Every signal whose default action ends the process and that the process can
// catch or hold, apart from those that report a fault of the program itself
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT): the one list.
// The real-time signals end a process too and are added by the set below.
inline constexpr int TerminatingSignals[] = {
    SIGHUP,  SIGINT,  SIGQUIT,   SIGPIPE, SIGALRM, SIGTERM,   SIGUSR1, SIGUSR2,
    SIGPOLL, SIGPROF, SIGVTALRM, SIGXCPU, SIGXFSZ, SIGSTKFLT, SIGPWR,
};

// TerminatingSignals and every real-time signal: what a commit holds.
sigset_t TerminatingSignalSet();

// Called once, outside any signal handler, before the run ends by a watched
// signal; it gets the signal's number.
using StopAction = void (*)(int signal);

// Watches every terminating signal but SIGINT, which ends the run at once as
// Ctrl-C is asked to, and SIGXFSZ, which is ignored; one the run was started
// ignoring stays ignored. Their handler only notes the signal, which acts at
// the next wait for input or output, or at ActOnStopSignal: Ctrl-\ (SIGQUIT)
// keeps the typed entries as SIGTERM does.
void WatchStopSignals(StopAction action, const SystemCalls& calls = RealSystemCalls());

// While typed entries that no file holds yet are at stake (the entry loop and
// the writing), a watched signal waits for the next wait for input or output,
// where the action keeps them first; otherwise it ends the run at once, as
// Ctrl-C does, since nothing can be lost (a long reading is not waited for).
void SetTypedEntriesAtStake(bool atStake);

// True once the console's terminal closed under a run that was started
// ignoring SIGHUP: that run is not ended by the hang-up, its input has ended
// (the end-of-file stop), and its typed entries are still to be kept.
bool TerminalClosedUnderNohup();

// When a watched signal arrived: the action, then the signal raised again
// with its default action, so the run ends with the signal's own status.
void ActOnStopSignal();

// Reads what the descriptor holds, up to `size` bytes, as the standard input
// is read: the wait lets the watched signals in only while it waits, so none
// can slip in between the test and the wait, and one that arrives acts at
// once. Returns what read returns; an interrupted read is tried again.
ssize_t ReadWatchingStopSignals(const SystemCalls& calls, int fd, char* data, std::size_t size);

// How the writes to one descriptor keep from waiting once it reports room.
struct WriteLimit {
  // The most bytes one plain write may carry: PIPE_BUF for a pipe, FIFO,
  // socket or terminal, unlimited for a file or another device.
  std::size_t most;
  // A pipe or socket may be asked to take whatever has room and not wait for
  // the rest, so that one write carries more than `most`; cleared where the
  // system cannot.
  bool takeWhatFits;
};
WriteLimit WriteLimitOf(const SystemCalls& calls, int fd);

// Writes some of the `size` bytes, within `limit`, as the standard output is
// written: the wait for a reader that takes nothing (a pager left alone, a
// terminal stopped by Ctrl-S) lets the watched signals in, like the read
// above. Returns what write returns; after a refused write a broken pipe's
// signal acts.
ssize_t WriteWatchingStopSignals(const SystemCalls& calls, int fd, const char* data,
                                 std::size_t size, WriteLimit& limit);

}  // namespace tarvelonix
