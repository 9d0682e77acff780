// The built program as a running process that a test types to step by step,
// so that the test can change the folder between two answers.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "support/scripted_run.h"

namespace tarvelonix::testing {

class ProgramSession {
 public:
  // Starts the built tarvelonix in `folder`, its standard input a pipe the test
  // writes to. A `wrapper` (strace, setpriv, ...) is run with the program's
  // path and the arguments after it, and is looked for on the PATH.
  explicit ProgramSession(const std::string& folder, const std::vector<std::string>& wrapper = {},
                          const std::vector<std::string>& arguments = {});
  // A session still running is killed and reaped.
  ~ProgramSession();
  ProgramSession(const ProgramSession&) = delete;
  ProgramSession& operator=(const ProgramSession&) = delete;

  // The process started: the program itself, or its wrapper.
  pid_t Pid() const { return pid_; }

  // Sends text to the standard input as it is.
  void Type(std::string_view text);

  // Waits until the standard output has shown `text` `count` times in all;
  // false when the time runs out or the program's output has ended first.
  bool WaitForOutput(std::string_view text, int count = 1,
                     std::chrono::milliseconds within = std::chrono::seconds(20));

  // Ends the standard input, collects the rest of both outputs and waits for
  // the exit. A run still going after `within` is killed; its status is then -1.
  RunOutcome Finish(std::chrono::milliseconds within = std::chrono::seconds(30));

  const std::string& Output() const { return outcome_.output; }

 private:
  // Reads whatever is ready within timeoutMs; false once both outputs closed.
  bool Pump(int timeoutMs);

  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  int errors_ = -1;
  bool reaped_ = false;
  RunOutcome outcome_;
};

// Runs a command with its outputs thrown away; true when it ran and exited 0.
// How a test finds out whether strace, setpriv or prlimit can do their work here.
bool CommandSucceeds(const std::vector<std::string>& command);

// The command that runs a program as the unprivileged user 65534 when the tests
// run as root (where file modes refuse nothing): setpriv. Empty when the tests
// already run unprivileged. Sets `possible` false when neither holds.
std::vector<std::string> UnprivilegedWrapper(bool& possible);

// True when strace is installed and may trace here.
bool StraceWorks();

// strace with its own output in `traceFile`, then `options`, then "--": the
// program and its arguments follow. A program built with the sanitizers leaves
// its leak check to untraced runs: the leak checker stops a program that finds
// itself traced.
std::vector<std::string> Strace(const std::string& traceFile, std::vector<std::string> options);

// How many times `part` occurs in `text`, overlapping occurrences included.
int Occurrences(std::string_view text, std::string_view part);

}  // namespace tarvelonix::testing
