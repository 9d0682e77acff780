// Runs a whole dialogue on typed answers: in-process, or as the built program.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelonix::testing {

using Clock = std::chrono::steady_clock;

// Milliseconds from now to `deadline`, 0 once it has passed: how long a wait
// for a run that is given a limit may still take.
int MillisecondsLeft(Clock::time_point deadline);

struct RunOutcome {
  int status = -1;
  std::string output;  // the standard output, byte for byte
  std::string errors;  // the error output
};

// The dialogue in this process, console redirected, in the working folder.
RunOutcome RunDialogue(std::string_view typed, const std::vector<std::string>& arguments = {});

// A command run as a whole process, its standard input a file holding `typed`.
struct CommandRun {
  std::vector<std::string> command;  // argv; the first word is looked for on the PATH
  std::string folder = ".";
  std::string outputPath;  // where the standard output goes; empty: collected
  std::string errorPath;   // where the error output goes; empty: collected
  // A run still going after this is killed, with every process it started;
  // its status is then -1.
  std::chrono::milliseconds limit = std::chrono::seconds(30);
};

RunOutcome RunCommand(const CommandRun& run, std::string_view typed);

// The built tarvelonix program in `folder`, standard input from `typed`.
RunOutcome RunProgram(std::string_view typed, const std::string& folder,
                      const std::vector<std::string>& arguments = {});

// Any command (looked for on the PATH) in `folder`, standard input from `typed`.
RunOutcome RunCommand(const std::vector<std::string>& command, std::string_view typed,
                      const std::string& folder);

// Typed answers, one per element, each ended by CR LF as a keyboard would.
std::string Typed(const std::vector<std::string>& lines);

// Lines joined, each ended by CR LF: how the console and the ledger file end lines.
std::string CrLfLines(const std::vector<std::string>& lines);

}  // namespace tarvelonix::testing
