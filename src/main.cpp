// Starts one run of the ledger dialogue on the real console and files.
#include <iostream>

#include "dialogue/ledger_dialogue.h"
#include "records/terminal.h"

namespace {

// The one ledger of the run, in fixed storage for the program's whole life.
tarvelonix::Ledger ledger;

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  tarvelonix::StandardStreams standard(std::cerr);
  tarvelonix::Console console(standard.Input(), standard.Output(), tarvelonix::ConsoleIsTerminal());
  tarvelonix::FileUnits files(console, std::cerr, tarvelonix::CommandArguments(argc - 1, argv + 1));
  return tarvelonix::RunLedgerProgram(console, files, ledger, std::cerr);
}
