// LedgerDialogue: greeting, the old-or-new question and file name until the
// ledger opens, then the old road or the new road, then the closing notice.
#include "dialogue/ledger_dialogue.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <optional>
#include <ostream>

#include "dialogue/account_header.h"
#include "dialogue/answer_script.h"
#include "dialogue/entry_loop.h"
#include "dialogue/ledger_writer.h"
#include "dialogue/reload.h"
#include "system/recovery_copies.h"
#include "system/stop_signals.h"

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

// The files of a replay while it runs: a signal that ends it takes away the
// ledger file its opening made, as a replay that stops does.
FileUnits* replayedFiles = nullptr;

// Watches the entry loop: from its start to the end of the writing.
class WatchedLoop {
 public:
  WatchedLoop(FileUnits& files, const Ledger& ledger, LedgerRoad road) {
    unwritten = {&files, &ledger, road, ledger.entries.nextEntry - 1};
    SetTypedEntriesAtStake(true);
  }
  ~WatchedLoop() {
    SetTypedEntriesAtStake(false);
    unwritten = {};
  }
  WatchedLoop(const WatchedLoop&) = delete;
  WatchedLoop& operator=(const WatchedLoop&) = delete;
};

// The typed entries the ledger on the disk lacks, saved as a recovery copy;
// false when there are none.
bool KeepUnwrittenEntries() {
  const UnwrittenEntries pending = unwritten;
  if (pending.ledger == nullptr || pending.ledger->entries.nextEntry - 1 <= pending.entriesOnDisk)
    return false;
  // The text is composed outside the signal handler, at the wait for input.
  ComposeLedgerText(*pending.ledger, pending.road, unwrittenText);
  pending.files->SaveRecoveryCopy(LedgerUnit, unwrittenText.View());
  return true;
}

// The entry loop; a terminal that closed under a run started to outlive it
// ends the input, yet nobody asked to quit: the typed entries are kept as a
// hang-up keeps them, and the stop then says where.
EntryLoopResult RunWatchedEntryLoop(Console& console, Ledger& ledger, LedgerRoad road,
                                    AnswerScript* script) {
  try {
    return RunEntryLoop(console, ledger, road, script);
  } catch (const FatalStop&) {
    if (TerminalClosedUnderNohup()) (void)KeepUnwrittenEntries();
    throw;
  }
}

// A text laid out whole in fixed storage from its parts, so that a notice is
// handed on in one piece as the fatal stop's message is: the error output is
// unbuffered, and a notice in pieces is a write for each.
template <std::size_t Size>
struct LaidOutText {
  std::array<char, Size> text{};
  std::size_t length = 0;
  void Add(std::string_view part) {
    const std::size_t taken = std::min(part.size(), text.size() - length);
    std::copy_n(part.begin(), taken, text.begin() + static_cast<std::ptrdiff_t>(length));
    length += taken;
  }
  void Add(std::int32_t number) {
    char digits[12];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, number);
    (void)error;
    Add(std::string_view(digits, static_cast<std::size_t>(end - digits)));
  }
  std::string_view View() const { return {text.data(), length}; }
};

// Room for a notice's own words around a recovery copy's path and a ledger's
// name given twice.
using NoticeText = LaidOutText<MaxPathLength + 2 * MaxFileNameLength + 160>;

void WriteRecoveryLine(std::ostream& errorOutput, const FileUnits& files) {
  if (files.Recovery() == RecoveryState::Kept) {
    NoticeText line;
    line.Add("- the new ledger was kept in ");
    line.Add(files.RecoveryPath());
    line.Add("\r\n");
    errorOutput << line.View();
  } else if (files.Recovery() == RecoveryState::NotKept) {
    errorOutput << "- the new ledger could not be kept\r\n";
  }
  errorOutput.flush();
}

// Set when the error output refused a notice: a run whose notice was lost
// did not tell what it had to, and may not end as if it had.
bool noticeLost = false;

// A notice that points at what helps. One the error output refuses is noted
// and the stream made usable again, so that a later message is still tried.
template <typename Write>
void TellHelp(std::ostream& errorOutput, const Write& write) {
  const std::ios::iostate before = errorOutput.rdstate();
  write(errorOutput);
  errorOutput.flush();
  if (errorOutput.bad()) noticeLost = true;
  errorOutput.clear(before);
}

// A copy an earlier run kept beside the ledger, the newest of them, so that
// the entries it holds are not forgotten.
void TellRecoveryCopy(std::ostream& errorOutput, std::string_view ledgerName) {
  std::array<RecoveryCopy, 1> newest;
  if (FindRecoveryCopies(RealSystemCalls(), ledgerName, newest) == 0) return;
  NoticeText notice;
  notice.Add("tarvelonix: a recovery copy ");
  notice.Add(newest[0].Path());
  notice.Add(" of ");
  notice.Add(RecoveryTimeText(newest[0].time).data());
  notice.Add(" stands beside ");
  notice.Add(ledgerName);
  notice.Add("; tarvelonix-check ");
  notice.Add(ledgerName);
  notice.Add(" tells what it holds\r\n");
  TellHelp(errorOutput, [&](std::ostream& out) { out << notice.View(); });
}

// A ledger that can take no more entries, and how its account goes on.
void TellFullLedger(std::ostream& errorOutput, std::string_view name, std::int32_t entries) {
  NoticeText notice;
  notice.Add("tarvelonix: ");
  notice.Add(name);
  notice.Add(" holds ");
  notice.Add(entries);
  notice.Add(" entries, all a ledger can; tarvelonix-export --format answers --carry ");
  notice.Add(name);
  notice.Add(" starts the next one\r\n");
  TellHelp(errorOutput, [&](std::ostream& out) { out << notice.View(); });
}

// Why a replay's ledger did not open, said of the ledger `name`.
void RefuseOpening(const AnswerScript& script, std::string_view name, const Failure& failure,
                   bool newLedger, bool replacing) {
  switch (failure.number) {
    case FileAlreadyExists:
      script.Refuse({name,
                     " exists already, and NEW makes a new ledger (with --replace the new "
                     "one takes its place)"});
    case FileNotFound:
      if (replacing) {
        script.Refuse({name, " is not there to be replaced (without --replace NEW makes it)"});
      }
      if (newLedger) script.Refuse({name, " cannot be made: its folder is not there"});
      script.Refuse({name, " is not there to be continued (NEW makes a new ledger)"});
    case AccessDenied:
      if (failure.error == EWOULDBLOCK) {
        script.Refuse({name, " is in use by another run of tarvelonix"});
      }
      if (failure.error == EROFS) script.Refuse({name, " is on a read-only file system"});
      script.Refuse({name, " may not be opened (permission denied)"});
    case InvalidRequest:
      if (failure.error == EISDIR) script.Refuse({name, " is a folder, not a ledger file"});
      if (failure.step == "take a regular file only") {
        script.Refuse({name, " is no ledger file but a FIFO, a socket or a device"});
      }
      script.Refuse({name, " is no name a ledger can have"});
    default:
      script.Refuse({name, " cannot be opened: ", IoErrorText(failure.number)});
  }
}

// The opening of a replay, tried once: another try would take the answers
// that follow for a status and a name, and could open another ledger.
void OpenReplayLedger(Console& console, FileUnits& files, Ledger& ledger, AnswerScript& script,
                      const ReplayOptions& replay) {
  console.WriteIndentedLine({"Is output file old or new? "});
  script.Read(ledger.oldNewAnswer);
  script.CheckStatus(ledger.oldNewAnswer);
  console.WriteBlankLines(2);
  console.WriteIndentedLine({"Enter file name."});
  script.Read(ledger.ledgerFileName);
  // Cut to its field, a name typed would open another file than it says.
  script.CheckKeptWhole(LedgerFileNameWidth, "a file-name answer");
  const std::string_view typed = TrimBlanks(ledger.ledgerFileName);
  const std::string_view given = TrimBlanks(replay.ledgerName);
  if (!typed.empty() && typed != given) {
    script.Refuse({Quote(script.LastAnswer()).View(), " names another ledger than ", given,
                   " (a replay's file-name answer is left blank)"});
  }
  const bool newLedger = IsNewStatusWord(ledger.oldNewAnswer);
  // The ledger replaced is opened as the old one, under the run's lock, and
  // none of it is read: the new text is all that is written.
  const bool replacing = newLedger && replay.replace;
  const Result<> opened = files.OpenByName(
      LedgerUnit, ledger.ledgerFileName,
      replacing ? std::string_view("OLD") : ledger.oldNewAnswer.View(), OpenFailures::Returned);
  const std::string_view name = typed.empty() ? given : typed;
  if (!opened) RefuseOpening(script, name, opened.Fail(), newLedger, replacing);
  // Found now rather than at WRITE, after every answer was taken.
  if (!files.CanCommit(LedgerUnit)) {
    script.Refuse({name, " may be read but not written (permission denied)"});
  }
}

// How the dialogue of a replay ended, for an answer left over after it.
using EndedText = LaidOutText<160>;

// The entry loop of either road, the full ledger told, then the ledger
// written when asked; a replay first makes sure no answer is left over.
void TakeEntries(Console& console, FileUnits& files, Ledger& ledger, LedgerRoad road,
                 std::string_view reopenName, AnswerScript* script, std::ostream* errorOutput) {
  const std::int32_t firstEntry = ledger.entries.nextEntry;
  const EntryLoopResult result = RunWatchedEntryLoop(console, ledger, road, script);
  const std::int32_t entries = ledger.entries.nextEntry - 1;
  const bool full = entries >= LastEntryIndex;
  // A full ledger is told once it is on the disk, or before the answer its
  // fullness left over; a write that stops tells the stop alone, as the file
  // then holds what it held before.
  const bool tellFull = full && errorOutput != nullptr;
  FileName fullName;
  if (tellFull) fullName.Assign(files.NameInUse(LedgerUnit));
  if (script != nullptr) {
    EndedText ended;
    if (!full) {
      ended.Add(result == EntryLoopResult::WriteLedger ? "WRITE on line " : "END on line ");
      ended.Add(script->Line());
    } else if (firstEntry > LastEntryIndex) {
      ended.Add("line ");
      ended.Add(script->Line());
      ended.Add(", as the ledger opened is full and is written back at once");
    } else {
      ended.Add("the ");
      ended.Add(LastEntryIndex);
      ended.Add("th entry on line ");
      ended.Add(script->Line());
      ended.Add(", where the ledger is full and is written at once");
    }
    try {
      script->ExpectNoMore(ended.View());
    } catch (const ReplayStop&) {
      if (tellFull) TellFullLedger(*errorOutput, TrimBlanks(fullName.View()), entries);
      throw;
    }
  }
  if (result == EntryLoopResult::WriteLedger) WriteLedgerFile(files, ledger, road, reopenName);
  if (tellFull) TellFullLedger(*errorOutput, TrimBlanks(fullName.View()), entries);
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
                           std::ostream* errorOutput, const ReplayOptions& replay) {
  ShowGreeting(console);
  std::optional<AnswerScript> script;
  if (replay.replay) {
    OpenReplayLedger(console, files, ledger, script.emplace(console), replay);
  } else {
    for (;;) {
      console.WriteIndentedLine({"Is output file old or new? "});
      console.ReadTextField(ledger.oldNewAnswer);
      console.WriteBlankLines(2);
      console.WriteIndentedLine({"Enter file name."});
      console.ReadTextField(ledger.ledgerFileName);
      if (OpenLedgerFile(console, files, ledger.ledgerFileName, ledger.oldNewAnswer) != 1) break;
    }
  }
  AnswerScript* answers = script ? &*script : nullptr;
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
      TakeEntries(console, files, ledger, LedgerRoad::ContinuedLedger, reopenName, answers,
                  errorOutput);
    }
  } else {
    EnterAccountHeader(console, ledger, answers);
    const WatchedLoop watched(files, ledger, LedgerRoad::NewLedger);
    TakeEntries(console, files, ledger, LedgerRoad::NewLedger, reopenName, answers, errorOutput);
  }
  ShowClosingNotice(console);
  return end;
}

int RunLedgerProgram(Console& console, FileUnits& files, Ledger& ledger, std::ostream& errorOutput,
                     const ReplayOptions& replay) {
  int status = ExitAsAsked;
  bool refused = false;
  noticeLost = false;
  if (replay.replay) replayedFiles = &files;
  try {
    if (LedgerDialogue(console, files, ledger, &errorOutput, replay) ==
        DialogueEnd::LedgerRefused) {
      status = ExitLedgerRefused;
      refused = true;
    }
  } catch (const ReplayStop& stop) {
    TellReplayStop(errorOutput, stop);
    status = ExitReplayStopped;
  } catch (const FatalStop& stop) {
    WriteFatalMessage(errorOutput, stop);
    WriteRecoveryLine(errorOutput, files);
    status = ExitFatalStop;
  }
  // A replay that did not end as asked leaves no ledger file it made.
  if (replay.replay && status != ExitAsAsked) files.RemoveUncommitted(LedgerUnit);
  replayedFiles = nullptr;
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
  if (errorOutput.bad() || noticeLost) status = ExitFatalStop;
  // Last, so that an error output that takes nothing more cannot turn a
  // refusal into a fatal stop: the status 2 already says the run failed.
  if (refused && status == ExitLedgerRefused) {
    TellHelp(errorOutput, [&files](std::ostream& out) {
      out << "tarvelonix: tarvelonix-check " << files.NameInUse(LedgerUnit)
          << " shows the line at fault\r\n";
    });
  }
  return status;
}

void SaveUnwrittenEntries(std::ostream& errorOutput) {
  FileUnits* const files = unwritten.files;
  if (KeepUnwrittenEntries()) WriteRecoveryLine(errorOutput, *files);
  if (replayedFiles != nullptr) replayedFiles->RemoveUncommitted(LedgerUnit);
}

}  // namespace tarvelonix
