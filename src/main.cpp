// Starts one run of the ledger dialogue on the real console and files, or
// answers --help and --version without touching any file.
#include <unistd.h>

#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "dialogue/ledger_dialogue.h"
#include "system/missing_file_name.h"
#include "system/program_start.h"
#include "system/stop_signals.h"
#include "system/terminal.h"
#include "text/text_field.h"

namespace {

// The one ledger of the run, in fixed storage for the program's whole life.
tarvelonix::Ledger ledger;
// The console's streams and the file units are in fixed storage too: made on
// the stack, their hundreds of KiB of buffers would each be touched, page by
// page, as the frame is probed, where fixed storage costs only what is used.
std::optional<tarvelonix::StandardStreams> standard;
std::optional<tarvelonix::Console> console;
std::optional<tarvelonix::FileUnits> files;

constexpr std::string_view UsageLines =
    "Usage: tarvelonix [--] [FILE-NAME...]\n"
    "       tarvelonix --replay [--replace] [--] FILE-NAME < ANSWERS\n"
    "       tarvelonix --help | --version\n";

constexpr std::string_view UsageText =
    "Usage: tarvelonix [--] [FILE-NAME...]\n"
    "       tarvelonix --replay [--replace] [--] FILE-NAME < ANSWERS\n"
    "       tarvelonix --help | --version\n"
    "\n"
    "Keeps the register of one bank account in a ledger file that is also its\n"
    "printable report. Every answer is asked for on the console, one typed line\n"
    "each: OLD or NEW, the file name, for a new ledger the account header, then\n"
    "dated credits and debits until WRITE (write the ledger) or END (quit\n"
    "without writing). Answers may also come from a file on the standard input.\n"
    "\n"
    "Each FILE-NAME stands in for one file name answered blank, the first\n"
    "argument first. An argument that begins with -- is an option; after an\n"
    "argument -- every one is a name, such as --help.\n"
    "\n"
    "  --replay   the answers are a script (as tarvelonix-export --format answers\n"
    "             writes them): the first one the dialogue would refuse or ask\n"
    "             again, the answers ending before WRITE or END, or answers left\n"
    "             over, end the run with status 2, its line named, nothing written\n"
    "  --replace  with --replay, answers that begin with NEW make a new ledger that\n"
    "             takes the place of FILE-NAME, which exists\n"
    "\n"
    "Exit status: 0 when the run ended as asked, 1 after a fatal stop,\n"
    "2 when the old ledger was refused and left as it was, or a replay stopped,\n"
    "64 when the command line is wrong.\n"
    "\n"
    "The manual: man tarvelonix\n";

constexpr std::string_view VersionText =
    "tarvelonix " TARVELONIX_VERSION
    "\n"
    "Copyright 2026 TARVELONIX LEDGER SOFTWARE; free software under the Expat (MIT) licence.\n";

constexpr int ExitWrongCommandLine = 64;

// What the command line asks for: the options, and the names moved to the
// front of the arguments (after the program's own name), in their order.
struct CommandLine {
  std::string_view first;  // the first of --help, --version or a wrong option
  bool replay = false;
  bool replace = false;
  int names = 0;
};

// Options stand anywhere before an argument --; after it, and wherever an
// argument does not begin with --, it is a name. A name such as --replay
// that was meant as a ledger would otherwise quietly become one.
CommandLine ReadCommandLine(int argc, char** argv) {
  CommandLine line;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (optionsEnded || argument.substr(0, 2) != "--") {
      argv[1 + line.names++] = argv[i];
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--replay") {
      line.replay = true;
    } else if (argument == "--replace") {
      line.replace = true;
    } else if (line.first.empty()) {
      line.first = argument;
    }
  }
  return line;
}

// Whether the name, blanks around it aside, is longer than a name that stands
// in for a blank one keeps.
bool ReplayNameIsCut(std::string_view name) {
  return tarvelonix::TrimBlanks(name) !=
         tarvelonix::TrimBlanks(name.substr(0, tarvelonix::ArgumentNameLength));
}

int WrongCommandLine(std::string_view fault) {
  std::cerr << "tarvelonix: " << fault << '\n' << UsageLines;
  std::cerr.flush();
  return ExitWrongCommandLine;
}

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
  const CommandLine line = ReadCommandLine(argc, argv);
  if (line.first == "--help") return Show(UsageText);
  if (line.first == "--version") return Show(VersionText);
  if (!line.first.empty()) {
    return WrongCommandLine(std::string(line.first) +
                            " is no option (a file of that name is given after --)");
  }
  if (line.replace && !line.replay) return WrongCommandLine("--replace is an option of --replay");
  // A blank name would be asked for on the console, and the answers read as it.
  if (line.replay && (line.names != 1 ||
                      std::string_view(argv[1]).find_first_not_of(' ') == std::string_view::npos)) {
    return WrongCommandLine("--replay takes the name of one ledger");
  }
  // A name stands in for a blank one cut to its first characters: a longer
  // one would make or replace the ledger of another name.
  if (line.replay && ReplayNameIsCut(argv[1])) {
    return WrongCommandLine("--replay takes a ledger name of at most " +
                            std::to_string(tarvelonix::ArgumentNameLength) +
                            " characters: give the ledger's path from its folder or a nearer one");
  }
  tarvelonix::ReplayOptions replay;
  replay.replay = line.replay;
  replay.replace = line.replace;
  if (line.replay) replay.ledgerName = argv[1];
  // A hang-up, SIGTERM or a broken output pipe at a question keeps the entries
  // typed so far.
  tarvelonix::WatchStopSignals([](int) { tarvelonix::SaveUnwrittenEntries(std::cerr); });
  standard.emplace(std::cerr);
  console.emplace(standard->Input(), standard->Output(), tarvelonix::ConsoleIsTerminal());
  files.emplace(*console, std::cerr, tarvelonix::CommandArguments(line.names, argv + 1));
  const int status = tarvelonix::RunLedgerProgram(*console, *files, ledger, std::cerr, replay);
  // A signal that came after the last question still ends the run as itself.
  tarvelonix::ActOnStopSignal();
  files.reset();
  console.reset();
  standard.reset();
  return status;
}
