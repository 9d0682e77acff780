// RunCheck: the command line on the companion front, then every ledger named.
#include "check/check_program.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <string_view>

#include "check/ledger_check.h"
#include "companion/companion_front.h"

namespace tarvelonix {

namespace {

// Checks every ledger named on the command line and folds the outcomes into one exit status. The
// arguments go through the same reader twice: the first pass counts the names and settles the
// quiet option, the second calls CheckLedger for each name as it comes. Help, version and a wrong
// command line return between the two, before a ledger is opened. One FindingOutput serves all the
// ledgers, so the closing line counts their findings together.
constexpr std::string_view Usage =
    "usage: tarvelonix-check [--quiet] [--] LEDGER...\n"
    "       tarvelonix-check --help | --version\n";
constexpr std::string_view Help =
    "Reads each TARVELONIX ledger as the program reads an old ledger back, and\n"
    "names every line that would make the program refuse it (error) or that\n"
    "continuing it and writing it would change (warning), as\n"
    "LEDGER:LINE:COLUMN: error|warning: TEXT, with the line, a caret under the\n"
    "columns concerned and how to mend it. Recovery copies beside a ledger are\n"
    "told as notes, as are what other programs refuse or misread. The ledgers\n"
    "are never changed or touched; a commit writing one is waited out. A last\n"
    "line counts the errors, warnings and notes.\n"
    "\n"
    "  --quiet           the errors only\n"
    "  --help, --version this text, the version\n"
    "  --                ends the options\n"
    "\n"
    "Exit status: 0 every ledger would come back the same, 1 a line would\n"
    "change, 2 a ledger would be refused or cannot be read, 64 a wrong command\n"
    "line. See tarvelonix-check(1).\n";
constexpr CompanionProgram Program = {"tarvelonix-check", Usage, Help};

// How bad a status is: a refusal outweighs a change.
int Worse(int a, int b) { return std::max(a, b); }

}  // namespace

int RunCheck(int argumentCount, const char* const* arguments, std::ostream& out, std::ostream& err,
             const SystemCalls& calls) {
  int ledgers = 0;
  bool quiet = false;
  // Shared by both passes. --quiet is the one option name handed to the reader, so the flag is set
  // without looking at the arguments.
  const auto takeOption = [&quiet](std::string_view, std::string_view) {
    quiet = true;
    return std::string();
  };
  CommandLine line = ReadCommandLine(argumentCount, arguments, {"--quiet"}, {}, takeOption,
                                     [&ledgers](std::string_view) {
                                       ++ledgers;
                                       return std::string();
                                     });
  // Tested before the ledger count, so that --help alone is not told as a missing ledger name.
  if (line.help || line.version) return TellHelpOrVersion(Program, line, out, err);
  // A fault the reader found is kept; the missing name is told only when there is no other.
  if (line.fault.empty() && ledgers == 0) line.fault = "no ledger named";
  if (!line.fault.empty()) return TellWrongCommandLine(Program, line.fault, err);

  // The line is right: read it again, checking each ledger as it comes.
  int status = CompanionDone;
  // The output copies quiet, so it is built only after the first pass has given the flag its final
  // value.
  FindingOutput findings(out, quiet);
  (void)ReadCommandLine(argumentCount, arguments, {"--quiet"}, {}, takeOption,
                        [&](std::string_view name) {
                          // Statuses of 1, 0 and 2 in turn leave 1, 1 and 2: a later ledger
                          // without changes cannot lower the result.
                          status = Worse(status, CheckLedger(Program, name, findings, err, calls));
                          return std::string();
                        });
  // A single note is enough to bring the counts line; with no findings there is none.
  const bool anything = findings.Count(Severity::Error) + findings.Count(Severity::Warning) +
                            findings.Count(Severity::Note) >
                        0;
  if (anything && !quiet) {
    out << Program.name << ": " << FindingCounts(findings) << '\n';
  }
  // Findings that were not seen: a failure, unless a ledger is refused anyway.
  if (!FinishCompanionOutput(Program, out, err)) return Worse(status, CompanionFailed);
  return status;
}

}  // namespace tarvelonix
