// LedgerDialogue: greeting, the old-or-new question and file name until the
// ledger opens, then the old road or the new road, then the closing notice.
#include "dialogue/ledger_dialogue.h"

#include <array>
#include <ostream>

#include "dialogue/account_header.h"
#include "dialogue/entry_loop.h"
#include "dialogue/ledger_writer.h"
#include "dialogue/reload.h"
#include "system/recovery_copies.h"

namespace tarvelonix {

namespace {

// The typed entries that the ledger on the disk does not hold yet, for a
// signal that ends the run in the middle of the dialogue.
struct UnwrittenEntries {
  FileUnits* files = nullptr;
  const Ledger* ledger = nullptr;
  LedgerRoad road = LedgerRoad::NewLedger;
  std::int32_t entriesOnDisk = 0;
};
UnwrittenEntries unwritten;
// Their text, in fixed storage made before the run begins.
LedgerText unwrittenText;

// Watches the entry loop: from its start to the end of the writing.
class WatchedLoop {
 public:
  WatchedLoop(FileUnits& files, const Ledger& ledger, LedgerRoad road) {
    unwritten = {&files, &ledger, road, ledger.entries.nextEntry - 1};
  }
  ~WatchedLoop() { unwritten = {}; }
  WatchedLoop(const WatchedLoop&) = delete;
  WatchedLoop& operator=(const WatchedLoop&) = delete;
};

void WriteRecoveryLine(std::ostream& errorOutput, const FileUnits& files) {
  if (files.Recovery() == RecoveryState::Kept) {
    errorOutput << "- the new ledger was kept in " << files.RecoveryPath() << "\r\n";
  } else if (files.Recovery() == RecoveryState::NotKept) {
    errorOutput << "- the new ledger could not be kept\r\n";
  }
  errorOutput.flush();
}

// A line that points at what helps. It is no message the run depends on: an
// error output that refuses it leaves the run's status as it was.
template <typename Write>
void TellHelp(std::ostream& errorOutput, const Write& write) {
  const std::ios::iostate before = errorOutput.rdstate();
  write(errorOutput);
  errorOutput.flush();
  errorOutput.clear(before);
}

// A copy an earlier run kept beside the ledger, the newest of them, so that
// the entries it holds are not forgotten.
void TellRecoveryCopy(std::ostream& errorOutput, std::string_view ledgerName) {
  std::array<RecoveryCopy, 1> newest;
  if (FindRecoveryCopies(RealSystemCalls(), ledgerName, newest) == 0) return;
  TellHelp(errorOutput, [&](std::ostream& out) {
    out << "tarvelonix: a recovery copy " << newest[0].Path() << " of "
        << RecoveryTimeText(newest[0].time).data() << " stands beside " << ledgerName
        << "; tarvelonix-check " << ledgerName << " tells what it holds\r\n";
  });
}

void ShowGreeting(Console& console) {
  console.WriteBlankLines(2);
  console.WriteIndentedLine({"WELCOME TO TARVELONIX " TARVELONIX_VERSION});
  console.WriteBlankLines(1);
  console.WriteIndentedLine({"LET US BEGIN"});
  console.WriteBlankLines(2);
}

}  // namespace

std::int32_t OpenLedgerFile(Console& console, FileUnits& files, const LedgerFileName& fileName,
                            const StatusAnswer& status) {
  if (files.OpenByName(LedgerUnit, fileName, status, OpenFailures::Returned).Ok()) return 0;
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

DialogueEnd LedgerDialogue(Console& console, FileUnits& files, Ledger& ledger,
                           std::ostream* errorOutput) {
  ShowGreeting(console);
  for (;;) {
    console.WriteIndentedLine({"Is output file old or new? "});
    console.ReadTextField(ledger.oldNewAnswer);
    console.WriteBlankLines(2);
    console.WriteIndentedLine({"Enter file name."});
    console.ReadTextField(ledger.ledgerFileName);
    if (OpenLedgerFile(console, files, ledger.ledgerFileName, ledger.oldNewAnswer) != 1) break;
  }
  if (errorOutput != nullptr) TellRecoveryCopy(*errorOutput, files.NameInUse(LedgerUnit));

  // A blank name was filled in by the opening; the rewrite goes to that same
  // file rather than asking again and perhaps overwriting another one.
  FileName reopenName;
  reopenName.Assign(TrimBlanks(ledger.ledgerFileName).empty() ? files.NameInUse(LedgerUnit)
                                                              : ledger.ledgerFileName.View());

  // The old road is taken whenever the opening took the answer as the old
  // status, in any letter case: otherwise WRITE would put a new ledger over
  // the user's existing one.
  DialogueEnd end = DialogueEnd::AsAsked;
  if (IsOldStatusWord(ledger.oldNewAnswer)) {
    if (ReloadLedger(console, files, ledger) == ReloadResult::Abandoned) {
      end = DialogueEnd::LedgerRefused;
    } else {
      const WatchedLoop watched(files, ledger, LedgerRoad::ContinuedLedger);
      if (RunEntryLoop(console, ledger, LedgerRoad::ContinuedLedger) ==
          EntryLoopResult::WriteLedger) {
        WriteLedgerFile(files, ledger, LedgerRoad::ContinuedLedger, reopenName);
      }
    }
  } else {
    EnterAccountHeader(console, ledger);
    const WatchedLoop watched(files, ledger, LedgerRoad::NewLedger);
    if (RunEntryLoop(console, ledger, LedgerRoad::NewLedger) == EntryLoopResult::WriteLedger) {
      WriteLedgerFile(files, ledger, LedgerRoad::NewLedger, reopenName);
    }
  }
  ShowClosingNotice(console);
  return end;
}

int RunLedgerProgram(Console& console, FileUnits& files, Ledger& ledger,
                     std::ostream& errorOutput) {
  int status = ExitAsAsked;
  try {
    if (LedgerDialogue(console, files, ledger, &errorOutput) == DialogueEnd::LedgerRefused) {
      status = ExitLedgerRefused;
    }
  } catch (const FatalStop& stop) {
    WriteFatalMessage(errorOutput, stop);
    WriteRecoveryLine(errorOutput, files);
    status = ExitFatalStop;
  }
  // Every file is closed however the run ended. Closing never commits: after a
  // fatal stop the new text is abandoned, and only a device's owed line end
  // can still fail.
  try {
    files.CloseAll();
    console.FinishRun();
  } catch (const FatalStop& stop) {
    WriteFatalMessage(errorOutput, stop);
    status = ExitFatalStop;
    files.CloseAll();
  }
  console.FinishRun();
  // A fatal message or a ledger bound to ERR that the error output refused has
  // nowhere else to be told; the status is then all that can say it.
  errorOutput.flush();
  if (errorOutput.bad()) status = ExitFatalStop;
  // Last, so that an error output that takes nothing more cannot turn a
  // refusal into a fatal stop.
  if (status == ExitLedgerRefused) {
    TellHelp(errorOutput, [&files](std::ostream& out) {
      out << "tarvelonix: tarvelonix-check " << files.NameInUse(LedgerUnit)
          << " shows the line at fault\r\n";
    });
  }
  return status;
}

void SaveUnwrittenEntries(std::ostream& errorOutput) {
  const UnwrittenEntries pending = unwritten;
  if (pending.ledger == nullptr || pending.ledger->entries.nextEntry - 1 <= pending.entriesOnDisk)
    return;
  // The text is composed outside the signal handler, at the wait for input.
  ComposeLedgerText(*pending.ledger, pending.road, unwrittenText);
  pending.files->SaveRecoveryCopy(LedgerUnit, unwrittenText.View());
  WriteRecoveryLine(errorOutput, *pending.files);
}

}  // namespace tarvelonix
