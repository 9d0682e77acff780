// LedgerDialogue: greeting, the old-or-new question and file name until the
// ledger opens, then the old road or the new road, then the closing notice.
#include "dialogue/ledger_dialogue.h"

#include <ostream>

#include "dialogue/account_header.h"
#include "dialogue/entry_loop.h"
#include "dialogue/ledger_writer.h"
#include "dialogue/reload.h"

namespace tarvelonix {

namespace {

void ShowGreeting(Console& console) {
  console.WriteBlankLines(2);
  console.WriteIndentedLine({"WELCOME TO TARVELONIX 1.0"});
  console.WriteBlankLines(1);
  console.WriteIndentedLine({"LET US BEGIN"});
  console.WriteBlankLines(2);
}

}  // namespace

std::int32_t OpenLedgerFile(Console& console, FileUnits& files, const TextField<14>& fileName,
                            const TextField<3>& status) {
  if (files.OpenByName(LedgerUnit, fileName, status, OpenFailures::Returned) == 0) return 0;
  console.WriteBlankLines(2);
  console.WriteIndentedLine({"Error occured opening file :", fileName});
  console.WriteIndentedLine({"Make correction and re-enter file information."});
  console.WriteBlankLines(2);
  return 1;
}

void ShowClosingNotice(Console& console) {
  console.WriteBlankLines(2);
  console.WriteIndentedLine({"OTHER VERSIONS OF TARVELONIX ARE AVAILIABLE."});
  console.WriteBlankLines(2);
  console.WriteIndentedLine({"CONTACT:"});
  console.WriteBlankLines(1);
  console.WriteIndentedLine({"TARVELONIX LEDGER SOFTWARE"});
  console.WriteIndentedLine({"1 MAIN STREET"});
  console.WriteIndentedLine({"ANYTOWN, ST 00000"});
}

void LedgerDialogue(Console& console, FileUnits& files, Ledger& ledger) {
  ShowGreeting(console);
  for (;;) {
    console.WriteIndentedLine({"Is output file old or new? "});
    console.ReadTextField(ledger.oldNewAnswer);
    console.WriteBlankLines(2);
    console.WriteIndentedLine({"Enter file name."});
    console.ReadTextField(ledger.ledgerFileName);
    if (OpenLedgerFile(console, files, ledger.ledgerFileName, ledger.oldNewAnswer) != 1) break;
  }

  // A blank name was filled in by the opening; the rewrite goes to that same
  // file rather than asking again and perhaps overwriting another one.
  FileName reopenName;
  reopenName.Assign(TrimBlanks(ledger.ledgerFileName).empty() ? files.NameInUse(LedgerUnit)
                                                              : ledger.ledgerFileName.View());

  // The old road is taken whenever the opening took the answer as the old
  // status, in any letter case: otherwise WRITE would put a new ledger over
  // the user's existing one.
  if (IsOldStatusWord(ledger.oldNewAnswer)) {
    if (ReloadLedger(console, files, ledger) == ReloadResult::Reloaded &&
        RunEntryLoop(console, ledger, EntryLoopWording::ContinuedLedger) ==
            EntryLoopResult::WriteLedger) {
      WriteLedgerFile(files, ledger, EntryLoopWording::ContinuedLedger, reopenName);
    }
  } else {
    EnterAccountHeader(console, ledger);
    if (RunEntryLoop(console, ledger, EntryLoopWording::NewLedger) ==
        EntryLoopResult::WriteLedger) {
      WriteLedgerFile(files, ledger, EntryLoopWording::NewLedger, reopenName);
    }
  }
  ShowClosingNotice(console);
}

int RunLedgerProgram(Console& console, FileUnits& files, Ledger& ledger,
                     std::ostream& errorOutput) {
  int status = 0;
  try {
    LedgerDialogue(console, files, ledger);
  } catch (const FatalStop& stop) {
    WriteFatalMessage(errorOutput, stop);
    status = 1;
  }
  // Every file is written out and closed however the run ended; finishing a
  // ledger can itself fail, and then the run ends as a fatal stop too.
  try {
    files.CloseAll();
    console.FinishRun();
  } catch (const FatalStop& stop) {
    WriteFatalMessage(errorOutput, stop);
    status = 1;
    files.CloseAll();
  }
  console.FinishRun();
  return status;
}

}  // namespace tarvelonix
