// The run from greeting to closing notice, and the opening of the ledger file.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string_view>

#include "dialogue/ledger.h"
#include "system/console.h"
#include "system/files.h"

namespace tarvelonix {

// How a dialogue that was not stopped ended: as the user asked (WRITE, END, or
// a full ledger written at once), or with an old ledger refused and left as it
// was, which a script must be able to tell from a finished run.
enum class DialogueEnd { AsAsked, LedgerRefused };

// How a run takes its answers. A replay (--replay) takes them as a script:
// the first answer the dialogue would refuse or ask again ends the run
// (ReplayStop), and the file-name answer is blank or the ledger's name given.
// With `replace` (--replace), answers that begin with NEW make a new ledger
// that takes the place of the existing one, through the one commit.
struct ReplayOptions {
  bool replay = false;
  bool replace = false;
  std::string_view ledgerName;  // the NAME of the command line
};

// One whole dialogue on the one ledger of the run. Returns on every road; only
// a fatal stop leaves it otherwise. With an error output, a recovery copy
// standing beside the ledger once it is open is named there in one line; the
// console is not told.
DialogueEnd LedgerDialogue(Console& console, FileUnits& files, Ledger& ledger,
                           std::ostream* errorOutput = nullptr, const ReplayOptions& replay = {});

// Opens the ledger as unit 1. Returns 0 when it is open, 1 after showing the
// failure message: the dialogue's own 0/1, which its loop counts on, over the
// file layer's Result.
std::int32_t OpenLedgerFile(Console& console, FileUnits& files, const LedgerFileName& fileName,
                            const StatusAnswer& status);

void ShowClosingNotice(Console& console);

// Exit statuses of a run that ends by returning (a signal ends it otherwise).
inline constexpr int ExitAsAsked = 0;
inline constexpr int ExitFatalStop = 1;
inline constexpr int ExitLedgerRefused = 2;
// A replay stopped at an answer: the same status, as nothing was written either.
inline constexpr int ExitReplayStopped = 2;

// The whole program: the dialogue, the fatal-stop report and the end-of-run
// closing. Returns the exit status: a fatal stop, or an error output that took
// nothing written to it, is ExitFatalStop. A refused ledger gets one line on
// the error output naming tarvelonix-check, which shows the line at fault. A
// replay that stops gets its one line there, and the ledger file the run
// created is taken away again.
int RunLedgerProgram(Console& console, FileUnits& files, Ledger& ledger, std::ostream& errorOutput,
                     const ReplayOptions& replay = {});

// For a signal that ends the run during the dialogue: typed entries that the
// ledger does not hold yet are saved as a recovery copy, and its line ("- the
// new ledger was kept in PATH") goes alone to the error output. A replay's
// ledger file that its opening made and nothing wrote is taken away.
void SaveUnwrittenEntries(std::ostream& errorOutput);

}  // namespace tarvelonix
