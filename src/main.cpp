// Starts one run of the ledger dialogue on the real console and files.
#include <unistd.h>

#include <iostream>

#include "dialogue/ledger_dialogue.h"
#include "records/stop_signals.h"
#include "records/terminal.h"

namespace {

// The one ledger of the run, in fixed storage for the program's whole life.
tarvelonix::Ledger ledger;

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  // A hang-up, SIGTERM or a broken output pipe at a question keeps the entries
  // typed so far.
  tarvelonix::WatchStopSignals([](int) { tarvelonix::SaveUnwrittenEntries(std::cerr); });
  tarvelonix::StopSignalInput typed(STDIN_FILENO);
  std::istream input(&typed);
  tarvelonix::StopSignalOutput shown(STDOUT_FILENO);
  std::ostream output(&shown);
  tarvelonix::Console console(input, output, tarvelonix::ConsoleIsTerminal());
  tarvelonix::FileUnits files(console, std::cerr, tarvelonix::CommandArguments(argc - 1, argv + 1));
  const int status = tarvelonix::RunLedgerProgram(console, files, ledger, std::cerr);
  // A signal that came after the last question still ends the run as itself.
  tarvelonix::ActOnStopSignal();
  return status;
}
