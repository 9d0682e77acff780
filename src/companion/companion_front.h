// What every companion program of the ledger shares: its command line in one
// style (options, --help, --version, --), its messages "PROGRAM: ...", its exit
// statuses, and the reading of a ledger that never changes, locks or touches it.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ledger/entry_table.h"
#include "ledger/ledger_findings.h"
#include "ledger/ledger_reading.h"
#include "ledger/ledger_refusal.h"
#include "system/descriptor.h"
#include "system/files.h"
#include "system/system_calls.h"

namespace tarvelonix {

// Exit statuses, the same for every companion program.
inline constexpr int CompanionDone = 0;
// A read or a write failed; for the check, a ledger whose lines would change.
inline constexpr int CompanionFailed = 1;
// No ledger, or one that the old road refuses.
inline constexpr int CompanionRefused = 2;
// The command line is wrong.
inline constexpr int CompanionUsage = 64;

// The texts a program tells about itself.
struct CompanionProgram {
  std::string_view name;   // as messages begin: "tarvelonix-export"
  std::string_view usage;  // the usage lines, each ended by a line feed
  std::string_view help;   // shown after the usage and one blank line
};

// Each takes one option's value or one operand, and answers the one-line
// reason it is wrong, or an empty text.
using OptionTaker = std::function<std::string(std::string_view name, std::string_view value)>;
using OperandTaker = std::function<std::string(std::string_view operand)>;

struct CommandLine {
  bool help = false;
  bool version = false;
  std::string fault;  // empty when the line was right
};

// Reads the arguments (without the program's name) in order: "--" ends the
// options; "--help" and "--version" stop the reading; each name of
// valueOptions takes its value as "--name VALUE" or "--name=VALUE"; every
// other argument that begins with "-" (except "-" itself) is an unknown
// option; an empty operand is no ledger. The first fault, --help or --version
// met ends the reading, so the takers see nothing after it.
CommandLine ReadCommandLine(int count, const char* const* arguments,
                            std::initializer_list<std::string_view> valueOptions,
                            const OptionTaker& takeOption, const OperandTaker& takeOperand);

// The same, where the names of flagOptions stand alone ("--all") and are
// given to takeOption with an empty value; "--all=x" is a fault.
CommandLine ReadCommandLine(int count, const char* const* arguments,
                            std::initializer_list<std::string_view> flagOptions,
                            std::initializer_list<std::string_view> valueOptions,
                            const OptionTaker& takeOption, const OperandTaker& takeOperand);

// The same, for names gathered from more than one list (a program's own and
// the bank options it shares).
CommandLine ReadCommandLine(int count, const char* const* arguments,
                            std::span<const std::string_view> flagOptions,
                            std::span<const std::string_view> valueOptions,
                            const OptionTaker& takeOption, const OperandTaker& takeOperand);

// A companion program's run on its arguments (without the program's name).
using CompanionRun = int (*)(int argumentCount, const char* const* arguments, std::ostream& out,
                             std::ostream& err, const SystemCalls& calls);

// The whole of a companion program's main: the process made safe before
// anything is opened (PrepareProcess; a standard output that was closed is
// one that refuses every write, so that output with nowhere to go is told and
// ends in CompanionFailed, never in 0), then `run` on the real standard
// output and error output and the real system calls. Returns the run's
// status, CompanionFailed in place of CompanionDone when the error output
// refused anything written to it.
int RunCompanionMain(int argc, char** argv, CompanionRun run);

// The start of every message on the error output: "PROGRAM: ".
std::ostream& Tell(std::ostream& err, const CompanionProgram& program);

// --help (usage, blank line, help) or --version ("PROGRAM VERSION") on the
// standard output; when it cannot be written, that is told on the error
// output and the status is CompanionFailed.
int TellHelpOrVersion(const CompanionProgram& program, const CommandLine& line, std::ostream& out,
                      std::ostream& err);

// The fault and the usage on the error output; returns CompanionUsage.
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

// One ledger as a companion reads it: ReadLedger fills them.
struct LedgerTables {
  LineBuffer buffer;
  EntryTable entries;
  RunningTotals totals;
};

// A ledger's own bytes, for a program that compares them with what the
// reading made of them: opened by the same read-only opening, never written.
class LedgerBytes {
 public:
  explicit LedgerBytes(const SystemCalls& calls = RealSystemCalls()) : calls_(calls) {}
  ~LedgerBytes() = default;
  LedgerBytes(const LedgerBytes&) = delete;
  LedgerBytes& operator=(const LedgerBytes&) = delete;

  // Nothing, or the opening's failure with nothing open. With
  // ReadingLock::WaitForWriter the descriptor keeps the share that waits out a
  // commit in place until it is closed, so the bytes are whole when read.
  Result<> Open(std::string_view name, ReadingLock lock = ReadingLock::WaitForWriter);
  // Up to size bytes from offset on: their count, 0 at the end, -1 on a failed read.
  ssize_t ReadAt(char* into, std::size_t size, off_t offset) const;
  // The file as it was when opened.
  const struct stat& Status() const { return status_; }
  // Where its data ends: a sparse file's trailing holes are NULs left unread.
  off_t DataEnd() const;
  // True while the name still names the file opened, unchanged since (its
  // length, its modification and change times).
  bool Unchanged(std::string_view name) const;
  void Close();

 private:
  const SystemCalls& calls_;
  Descriptor fd_;
  struct stat status_ {};
};

// The outcome of reading one ledger for a companion.
struct CompanionReading {
  int status = CompanionDone;            // CompanionDone, CompanionRefused or CompanionFailed
  std::optional<LedgerRefusal> refusal;  // set when the old road refuses the ledger
  // Why the ledger could not be opened or read, when it could not (told
  // already); none for a ledger that kept changing while it was read.
  std::optional<Failure> failure;
};

// Why a ledger could not be opened or read, as every companion tells it after
// its name: "not a regular file", "cannot open: access denied or file locked".
std::string ReadingFaultText(const Failure& failure);

// Readings of a ledger that keeps changing under them, before a companion gives up.
inline constexpr int MaxCompanionReadings = 5;

// Opens the named ledger for reading only (no lock of the runs is taken, so a
// ledger that a run holds can be read; its access time is kept where the
// system lets us; nothing is ever written) and reads it by ReadLedger into the
// tables, with every fault in findings when given. With ReadingLock::None not
// even the shared lock that waits out a commit in place is taken. A ledger
// that changed while it was read is read again, up to MaxCompanionReadings
// times, and only a reading of an unchanged file counts. A name that is a
// device, no regular file, or cannot be opened is told as
// "PROGRAM: NAME: reason" and CompanionRefused; a failed read, or a ledger
// still changing, is told the same way and is CompanionFailed; a refusal is
// handed back untold, with CompanionRefused. The file is closed whatever
// happens. With bytes, they are left open on the very file that was read,
// opened once the reading's own descriptor is closed, so that the two never
// need two descriptors at once, under the same lock as the reading.
CompanionReading ReadCompanionLedger(const CompanionProgram& program, std::string_view name,
                                     LedgerTables& tables, std::ostream& err,
                                     LedgerFindings* findings = nullptr,
                                     LedgerBytes* bytes = nullptr,
                                     ReadingLock lock = ReadingLock::WaitForWriter,
                                     const SystemCalls& calls = RealSystemCalls());

}  // namespace tarvelonix
