// Starts one run of the ledger dialogue on the real console and files, or
// answers --help and --version without touching any file.
#include <unistd.h>

#include <iostream>
#include <optional>
#include <string_view>

#include "dialogue/ledger_dialogue.h"
#include "system/program_start.h"
#include "system/stop_signals.h"
#include "system/terminal.h"

namespace {

// The one ledger of the run, in fixed storage for the program's whole life.
tarvelonix::Ledger ledger;
// The console's streams and the file units are in fixed storage too: made on
// the stack, their hundreds of KiB of buffers would each be touched, page by
// page, as the frame is probed, where fixed storage costs only what is used.
std::optional<tarvelonix::StandardStreams> standard;
std::optional<tarvelonix::Console> console;
std::optional<tarvelonix::FileUnits> files;

constexpr std::string_view UsageText =
    "Usage: tarvelonix [--] [FILE-NAME...]\n"
    "       tarvelonix --help | --version\n"
    "\n"
    "Keeps the register of one bank account in a ledger file that is also its\n"
    "printable report. Every answer is asked for on the console, one typed line\n"
    "each: OLD or NEW, the file name, for a new ledger the account header, then\n"
    "dated credits and debits until WRITE (write the ledger) or END (quit\n"
    "without writing). Answers may also come from a file on the standard input.\n"
    "\n"
    "Each FILE-NAME stands in for one file name answered blank, the first\n"
    "argument first. A first argument -- is passed over, so that the next one\n"
    "may be a name such as --help.\n"
    "\n"
    "Exit status: 0 when the run ended as asked, 1 after a fatal stop,\n"
    "2 when the old ledger was refused and left as it was.\n"
    "\n"
    "The manual: man tarvelonix\n";

constexpr std::string_view VersionText =
    "tarvelonix " TARVELONIX_VERSION
    "\n"
    "Copyright 2026 TARVELONIX LEDGER SOFTWARE; free software under the Expat (MIT) licence.\n";

// The text goes to the standard output; a refused write there is a failed run.
int Show(std::string_view text) {
  std::cout << text;
  std::cout.flush();
  return std::cout.good() ? tarvelonix::ExitAsAsked : tarvelonix::ExitFatalStop;
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything can be opened or written.
  tarvelonix::PrepareProcess();
  // The C++ streams are left in step with C's: the console has buffers of its
  // own, and the error output is unbuffered either way, so taking them apart
  // would only lengthen the start.
  // Only the first argument can be an option; every other one is a file name,
  // and so is an unknown option, as a blank name may stand for any file.
  int first = 1;
  if (argc > 1) {
    const std::string_view option = argv[1];
    if (option == "--help") return Show(UsageText);
    if (option == "--version") return Show(VersionText);
    if (option == "--") first = 2;
  }
  // A hang-up, SIGTERM or a broken output pipe at a question keeps the entries
  // typed so far.
  tarvelonix::WatchStopSignals([](int) { tarvelonix::SaveUnwrittenEntries(std::cerr); });
  standard.emplace(std::cerr);
  console.emplace(standard->Input(), standard->Output(), tarvelonix::ConsoleIsTerminal());
  files.emplace(*console, std::cerr, tarvelonix::CommandArguments(argc - first, argv + first));
  const int status = tarvelonix::RunLedgerProgram(*console, *files, ledger, std::cerr);
  // A signal that came after the last question still ends the run as itself.
  tarvelonix::ActOnStopSignal();
  files.reset();
  console.reset();
  standard.reset();
  return status;
}
