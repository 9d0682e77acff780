// FileUnits, the file layer's front: a name opened or bound as a numbered
// unit, and each call handed to the unit's own kind (ordinary_file.h,
// device_units.h); the locks (ledger_locks.h), the reading (line_reader.h) and
// the commit (ledger_commit.h) are jobs of their own. The ledger is unit 1.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string_view>
#include <variant>

#include "system/device_units.h"
#include "system/fatal_stop.h"
#include "system/file_unit.h"
#include "system/ledger_commit.h"
#include "system/ledger_locks.h"
#include "system/missing_file_name.h"
#include "system/ordinary_file.h"
#include "system/system_calls.h"
#include "text/text_field.h"

namespace tarvelonix {

class Console;

inline constexpr int LedgerUnit = 1;

// Units 1 to MaxUnitNumber can be opened; the console is no numbered unit.
inline constexpr int MaxUnitNumber = 4;

enum class OpenFailures { Returned, Stop };

// Whether a read-only opening waits, under a shared lock, for a commit that
// writes the file in place, or takes no lock at all.
enum class ReadingLock { WaitForWriter, None };

// A name as the opening uses it: blanks around it removed.
using FileName = TextField<MaxFileNameLength>;

// True when the opening takes the word as the status OLD: any letter case,
// blanks around it ignored.
bool IsOldStatusWord(std::string_view word);
// The same for the status NEW.
bool IsNewStatusWord(std::string_view word);

// True when the opening binds the name to a device (CON, NUL, PRN, ...) rather
// than opening a file of that name.
bool IsDeviceName(std::string_view name);

// What a read-only opening takes: a ledger must be a regular file; a reader
// that judges the kind itself (a bank file) takes what opens.
enum class OpenedKinds { RegularOnly, Any };

// The one read-only opening of a file by its exact path: no lock, the access
// time kept where the system lets us (O_NOATIME is the owner's alone), never a
// wait (a FIFO opens without a writer). The value is the descriptor, open,
// with the file's status in `status`; the failure is InvalidRequest for a name
// that is no regular file (when only those are taken), or the opening's, with
// nothing left open.
Result<int> OpenReadOnly(const SystemCalls& calls, std::string_view path, struct stat& status,
                         OpenedKinds kinds = OpenedKinds::RegularOnly);

class FileUnits {
 public:
  // `missingNames` supplies the name of an opening whose name is blank (none:
  // such an opening is InvalidRequest); `console` is the unit that CON and
  // USER are bound to (none: they are InvalidRequest).
  explicit FileUnits(std::ostream& errorOutput, MissingNames* missingNames = nullptr,
                     Console* console = nullptr, const SystemCalls& calls = RealSystemCalls());
  // For a program that only reads ledgers through OpenForReading: it never
  // commits, so it holds no descriptor in reserve for a recovery copy until
  // it opens a unit by name (ReserveDescriptor in recovery_placement.h).
  struct ReadingOnly {};
  FileUnits(ReadingOnly, std::ostream& errorOutput, const SystemCalls& calls = RealSystemCalls());
  // The program's own: the command line's arguments, then the console's
  // prompt, for blank names, and the console bound to CON.
  FileUnits(Console& console, std::ostream& errorOutput, CommandArguments arguments,
            const SystemCalls& calls = RealSystemCalls());
  // Text not committed is dropped: nothing half-written replaces a ledger.
  ~FileUnits();
  FileUnits(const FileUnits&) = delete;
  FileUnits& operator=(const FileUnits&) = delete;

  // Opens the unit by name and status word (OLD or NEW, any case, blanks
  // around ignored). Returns the failure (its IoErrorNumber, the call and the
  // step) when the unit did not open; with OpenFailures::Stop a failure is a
  // fatal stop for "OPEN" instead. A unit
  // still open is closed first. Only a regular file or a device name opens: a
  // FIFO, a socket or a device file is InvalidRequest, never a wait. An
  // ordinary file stays locked against other runs until CloseAll; another
  // run's lock is AccessDenied, and a name that another run replaced while it
  // was being opened is opened again.
  Result<> OpenByName(int unit, std::string_view name, std::string_view status,
                      OpenFailures failures);

  // Opens an existing regular file under exactly this path for reading only:
  // no lock is taken, so a ledger another run holds can be read, and no write
  // can follow (WriteLine is refused). The access time is kept where the system
  // lets us. Fails with InvalidRequest for a name that is no regular file (a
  // folder, a FIFO, a device: none of them is waited on), or with the
  // opening's failure. Device names are not bound here. Waits while a commit
  // writes the file in place (the lock that commit holds for its instant).
  // With ReadingLock::None no lock of any kind is taken, not even for that
  // instant: a reader that must never lock reads on, and ChangedSinceOpened
  // tells it whether to read again.
  Result<> OpenForReading(int unit, std::string_view path,
                          ReadingLock lock = ReadingLock::WaitForWriter);

  // After OpenForReading: true when the name no longer leads to the file as it
  // was opened (another file, another size, written or changed since), so
  // what was read may be a mix of two texts. Works after the unit closed.
  bool ChangedSinceOpened(int unit) const;

  // Reads the next line, cut to the field or filled with blanks. A CR or LF
  // ends the line; after a CR everything up to the next LF is passed over.
  // Ctrl-Z and NUL bytes at the very end of a file are no content. True when
  // a line was read; false at the end of the file when endOfFileExit is true,
  // and without it the end of the file is a fatal stop (EndOfFile, "READ"). A
  // failed read is a fatal stop (ReadFailed). After the unit was written, the
  // file has ended.
  template <std::size_t N>
  [[nodiscard]] bool ReadLine(int unit, TextField<N>& line, bool endOfFileExit) {
    return ReadInto(unit, line.chars.data(), N, endOfFileExit);
  }

  // After ReadLine gave false: true when the input ended early, at a line
  // longer than LongestLineBytes, so that the rest of the file was never read.
  // Works after the unit closed.
  bool LineTooLong(int unit) const {
    const Slot* slot = Find(unit);
    return slot != nullptr && slot->lineTooLong;
  }

  // Writes one line and its CR LF. A device takes it at once by the console
  // line rules (the first character is the carriage control). An ordinary
  // file's lines are held in memory until Commit, after the lines read before
  // the first write (none when nothing was read): the file is cut where reading
  // stopped. More than a LedgerText holds is a fatal stop (WriteRefused).
  void WriteLine(int unit, std::string_view text);
  // Whole CR LF lines, as WriteLine would take them one by one. An ordinary
  // file that has read nothing holds them where they stand until Commit (or
  // the close): the caller leaves them as they are until then.
  void WriteText(int unit, std::string_view lines);

  // The one commit of an ordinary file's new text (see ledger_commit.h). A
  // ledger that was opened for reading only, or whose name now leads to
  // another file than the one read or created (renamed away, replaced), is
  // not written. A failure is a fatal stop
  // (DiskFull or WriteRefused, "WRITE") after the new text was saved as a
  // recovery copy (Recovery, RecoveryPath). Later lines follow the committed
  // text.
  void Commit(int unit);

  // False when the unit is an ordinary file the system let this run open for
  // reading only, so that a commit of it must fail; true for any other unit.
  bool CanCommit(int unit) const;

  // A ledger file that this run created and never wrote is taken away again:
  // a replay that stops leaves no empty file behind to block the next try.
  // Only while the name still leads to that file and the file is empty.
  void RemoveUncommitted(int unit);

  // Closes the unit; text not committed is dropped. The run keeps its hold on
  // the ledger until it ends.
  void Close(int unit);

  // The end of the run: every unit closed (nothing committed), the error
  // device's owed line end written, every lock let go, and the signals held
  // since a recovery copy was kept let in. When a device's last
  // line end cannot be written, that fatal stop is thrown after everything is
  // closed, so a second CloseAll finds nothing left to do.
  void CloseAll();

  // The name the unit was last opened under (blanks removed, a device name cut
  // at its "."), empty when it was never opened. Kept after the unit closes.
  std::string_view NameInUse(int unit) const;

  // Saves text as the recovery copy of the unit's ledger, for new text that
  // could not be written (a failed reopening, a signal that ends the run).
  RecoveryState SaveRecoveryCopy(int unit, std::string_view text);
  // Whether and where the last recovery copy of the run was kept.
  RecoveryState Recovery() const { return commit_.Recovery(); }
  std::string_view RecoveryPath() const { return commit_.RecoveryPath(); }

 private:
  // One numbered unit: what it is bound to now, and what is kept across its
  // closing (its name, the file read under it, the file as OpenForReading
  // found it).
  struct Slot {
    // The units' buffers are left uninitialised: a run opens one ledger, and
    // clearing every unit's room at start-up would cost more than the whole
    // dialogue.
    Slot() noexcept {}
    std::variant<std::monostate, OrdinaryFile, ConsoleUnit, ErrorOutputUnit, NullUnit, DeviceUnit>
        unit;
    std::array<char, MaxFileNameLength + 1> name{};  // NUL-ended, for the system calls
    std::size_t nameLength = 0;
    FileIdentity readAs;
    FileIdentity created;  // the file this run created under the name, until written
    struct stat openedAs {};
    bool lineTooLong = false;  // the last end of its input was a line too long

    std::string_view Name() const { return {name.data(), nameLength}; }
    void SetName(std::string_view given);
    // The unit open in the slot, or nullptr.
    FileUnit* Open();
    OrdinaryFile* File() { return std::get_if<OrdinaryFile>(&unit); }
  };

  bool ReadInto(int unit, char* line, std::size_t length, bool endOfFileExit);
  Slot* Find(int unit);
  const Slot* Find(int unit) const;
  FileUnit& FindWritable(int unit);
  Result<Done> OpenOrdinary(Slot& slot, std::string_view name, bool createNew);
  // Whether an open unit other than the ordinary file uses the descriptor.
  bool UsedByUnit(int fd);
  void TookReplacement(OrdinaryFile& file, int replacement);
  [[noreturn]] void CommitFailed(Slot& slot, OrdinaryFile& file, int error);
  // The ledger whose bits and group a recovery copy beside it takes, or -1.
  int LedgerDescriptor(Slot& slot);
  // Closes what the slot holds; its name and what was read under it stay.
  void Release(Slot& slot);

  SystemCalls calls_;
  std::optional<ArgumentsThenPrompt> ownNames_;
  MissingNames* missingNames_;
  Console* console_;
  ErrorDevice errorDevice_;
  LedgerLocks locks_{calls_};
  UnitContext context_{calls_, console_, errorDevice_, locks_};
  LedgerCommit commit_{calls_};
  // Held from a commit or a recovery copy to the end of the run when a copy
  // was kept: the stop that names it comes first, then a pending Ctrl-C acts.
  std::optional<HeldSignals> untilTold_;
  std::array<Slot, MaxUnitNumber> units_;
};

}  // namespace tarvelonix
