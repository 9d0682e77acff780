// What a companion program tells: its messages "PROGRAM: ...", its usage,
// help and version, a refusal as the dialogue words it, and the standard
// output made sure of at the end.
#pragma once

#include <iosfwd>
#include <string_view>

#include "companion/command_line.h"
#include "companion/companion_status.h"
#include "ledger/ledger_refusal.h"

namespace tarvelonix {

// The texts a program tells about itself.
struct CompanionProgram {
  std::string_view name;   // as messages begin: "tarvelonix-export"
  std::string_view usage;  // the usage lines, each ended by a line feed
  std::string_view help;   // shown after the usage and one blank line
};

// The start of every message on the error output: "PROGRAM: ".
std::ostream& Tell(std::ostream& err, const CompanionProgram& program);

// --help (usage, blank line, help) or --version ("PROGRAM VERSION") on the
// standard output; when it cannot be written, that is told on the error
// output and the status is CompanionFailed.
int TellHelpOrVersion(const CompanionProgram& program, const CommandLine& line, std::ostream& out,
                      std::ostream& err);

// The fault and the usage on the error output; returns CompanionUsage. The
// fault's control characters are shown as \n, \t, \r or \xNN.
int TellWrongCommandLine(const CompanionProgram& program, std::string_view fault,
                         std::ostream& err);

// Flushes the standard output at a program's end and makes sure all of it got
// there: false, told as "PROGRAM: standard output: write failed", when it did
// not (a full disk, a closed pipe), so that no program ends with status 0 on
// output that was lost.
[[nodiscard]] bool FinishCompanionOutput(const CompanionProgram& program, std::ostream& out,
                                         std::ostream& err);

// A refusal's message lines as the dialogue shows them, without its blank
// lines and indent, so that a refusal reads the same from every program.
void TellRefusal(std::ostream& err, const LedgerRefusal& refusal);

}  // namespace tarvelonix
