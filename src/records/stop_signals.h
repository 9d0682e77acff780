// SIGHUP, SIGTERM and SIGPIPE during the dialogue: the run ends at its wait for
// the next answer or for its output to be taken, after an action that can keep
// the work typed so far.
#pragma once

#include <array>
#include <cstddef>
#include <streambuf>

namespace tarvelonix {

// Called once, outside any signal handler, before the run ends by a watched
// signal; it gets the signal's number.
using StopAction = void (*)(int signal);

// Watches SIGHUP, SIGTERM and SIGPIPE (one the run was started ignoring stays
// ignored): their handler only notes the signal, which acts at the next wait
// for input or output or at ActOnStopSignal.
void WatchStopSignals(StopAction action);

// When a watched signal arrived: the action, then the signal raised again
// with its default action, so the run ends with the signal's own status.
void ActOnStopSignal();

// The standard output, written so that a watched signal ends a wait for a
// reader that takes nothing (a pager left alone, a terminal stopped by Ctrl-S).
class StopSignalOutput : public std::streambuf {
 public:
  explicit StopSignalOutput(int fd);

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  // Writes what is held; false when the output takes no more.
  bool Drain();

  int fd_;
  std::array<char, 8192> buffer_;
};

// The standard input, read so that a watched signal ends a wait for input:
// the wait lets the signals in only while it waits, so none can slip in
// between the test and the wait.
class StopSignalInput : public std::streambuf {
 public:
  explicit StopSignalInput(int fd) : fd_(fd) {}

 protected:
  int_type underflow() override;

 private:
  int fd_;
  std::array<char, 8192> buffer_;
};

}  // namespace tarvelonix
