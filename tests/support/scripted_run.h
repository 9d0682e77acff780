// Runs a whole dialogue on typed answers: in-process, or as the built program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvelonix::testing {

struct RunOutcome {
  int status = -1;
  std::string output;  // the standard output, byte for byte
  std::string errors;  // the error output
};

// The dialogue in this process, console redirected, in the working folder.
RunOutcome RunDialogue(std::string_view typed, const std::vector<std::string>& arguments = {});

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
