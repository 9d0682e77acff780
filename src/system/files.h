// Opening files by name, reading them line by line, writing them safely, and
// the devices a name can stand for. The ledger is unit 1.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string_view>

#include "system/console.h"
#include "system/fatal_stop.h"
#include "system/ledger_commit.h"
#include "system/system_calls.h"
#include "text/text_field.h"

namespace tarvelonix {

inline constexpr int LedgerUnit = 1;
inline constexpr std::size_t MaxFileNameLength = 81;
inline constexpr std::size_t ArgumentNameLength = 80;
inline constexpr std::size_t PromptedNameLength = 79;

// Units 1 to MaxUnitNumber can be opened; the console is no numbered unit.
inline constexpr int MaxUnitNumber = 4;
// Lines of any length are read through this fixed buffer; a file's new text
// is held whole in a LedgerText until it is committed.
inline constexpr std::size_t FileReadBufferSize = 8192;
// Files a run can hold locked at once: every ledger it opened, until it ends.
inline constexpr std::size_t MaxHeldLocks = 8;
// Openings of a name that another run replaced between the opening and the lock.
inline constexpr int MaxLockAttempts = 8;

enum class OpenFailures { Returned, Stop };

// Whether a read-only opening waits, under a shared lock, for a commit that
// writes the file in place, or takes no lock at all.
enum class ReadingLock { WaitForWriter, None };

// Command-line arguments, each serving once as the name of an opening whose
// given name is blank. Given without the program's own name: (argc - 1, argv + 1).
class CommandArguments {
 public:
  CommandArguments() = default;
  CommandArguments(int count, const char* const* values) : count_(count), values_(values) {}
  // The next unused argument, or nullptr when none is left.
  const char* TakeNext();

 private:
  int count_ = 0;
  const char* const* values_ = nullptr;
  int next_ = 0;
};

// A name as the opening uses it: blanks around it removed.
using FileName = TextField<MaxFileNameLength>;

// Supplies the name for an opening whose name is blank: the next command-line
// argument, otherwise the "File name missing or blank" prompt on the console.
// Writes the name into `name` and returns its length. The end of console input
// while asking is a fatal stop (EndOfFile, "READ", "CON").
std::size_t AskMissingFileName(Console& console, CommandArguments& arguments, int unit,
                               char (&name)[MaxFileNameLength]);

// True when the opening takes the word as the status OLD: any letter case,
// blanks around it ignored.
bool IsOldStatusWord(std::string_view word);

// True when the opening binds the name to a device (CON, NUL, PRN, ...) rather
// than opening a file of that name.
bool IsDeviceName(std::string_view name);

// The one read-only opening of a file by its exact path: no lock, the access
// time kept where the system lets us (O_NOATIME is the owner's alone), never a
// wait (a FIFO opens without a writer and is then refused). Returns 0 with the
// descriptor open and the file's status, InvalidRequest for a name that is no
// regular file, or the opening's failure number with nothing left open.
IoErrorNumber OpenReadOnly(const SystemCalls& calls, std::string_view path, int& fd,
                           struct stat& status);

class FileUnits {
 public:
  FileUnits(Console& console, std::ostream& errorOutput, CommandArguments arguments,
            const SystemCalls& calls = RealSystemCalls());
  // Text not committed is dropped: nothing half-written replaces a ledger.
  ~FileUnits();
  FileUnits(const FileUnits&) = delete;
  FileUnits& operator=(const FileUnits&) = delete;

  // Opens the unit by name and status word (OLD or NEW, any case, blanks
  // around ignored). Returns 0 or the IoErrorNumber of the failure; with
  // OpenFailures::Stop a failure is a fatal stop for "OPEN" instead. A unit
  // still open is closed first. Only a regular file or a device name opens: a
  // FIFO, a socket or a device file is InvalidRequest, never a wait. An
  // ordinary file stays locked against other runs until CloseAll; another
  // run's lock is AccessDenied, and a name that another run replaced while it
  // was being opened is opened again.
  IoErrorNumber OpenByName(int unit, std::string_view name, std::string_view status,
                           OpenFailures failures);

  // Opens an existing regular file under exactly this path for reading only:
  // no lock is taken, so a ledger another run holds can be read, and no write
  // can follow (WriteLine is refused). The access time is kept where the system
  // lets us. Returns 0, InvalidRequest for a name that is no regular file (a
  // folder, a FIFO, a device: none of them is waited on), or the opening's
  // failure number. Device names are not bound here. Waits while a commit
  // writes the file in place (the lock that commit holds for its instant).
  // With ReadingLock::None no lock of any kind is taken, not even for that
  // instant: a reader that must never lock reads on, and ChangedSinceOpened
  // tells it whether to read again.
  IoErrorNumber OpenForReading(int unit, std::string_view path,
                               ReadingLock lock = ReadingLock::WaitForWriter);

  // After OpenForReading: true when the name no longer leads to the file as it
  // was opened (another file, another size, written or changed since), so
  // what was read may be a mix of two texts. Works after the unit closed.
  bool ChangedSinceOpened(int unit) const;

  // Reads the next line, cut to the field or filled with blanks. A CR or LF
  // ends the line; after a CR everything up to the next LF is passed over.
  // Ctrl-Z and NUL bytes at the very end of a file are no content. Returns 0,
  // or -1 at the end of the file when endOfFileExit is true; without it the end
  // of the file is a fatal stop (EndOfFile, "READ"). A failed read is a fatal
  // stop (ReadFailed). After the unit was written, the file has ended.
  template <std::size_t N>
  int ReadLine(int unit, TextField<N>& line, bool endOfFileExit) {
    return ReadInto(unit, line.chars.data(), N, endOfFileExit);
  }

  // Writes one line and its CR LF. A device takes it at once by the console
  // line rules (the first character is the carriage control). An ordinary
  // file's lines are held in memory until Commit, after the lines read before
  // the first write (none when nothing was read): the file is cut where reading
  // stopped. More than a LedgerText holds is a fatal stop (WriteRefused).
  void WriteLine(int unit, std::string_view text);
  // Whole CR LF lines, as WriteLine would take them one by one.
  void WriteText(int unit, std::string_view lines);

  // The one commit of an ordinary file's new text (see ledger_commit.h). A
  // ledger that was opened for reading only, or whose name now leads to
  // another file than the one read or created (renamed away, replaced), is
  // not written. A failure is a fatal stop
  // (DiskFull or WriteRefused, "WRITE") after the new text was saved as a
  // recovery copy (Recovery, RecoveryPath). Later lines follow the committed
  // text.
  void Commit(int unit);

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
  enum class UnitKind { Closed, Ordinary, Console, ErrorOutput, Null, Device };
  enum class Access { ReadWrite, ReadOnly, WriteOnly };
  // An ordinary file's writing: not begun, new text held for the commit, or
  // stopped by a failure (nothing more is taken).
  enum class WriteMode { NotStarted, Pending, Failed };

  struct Unit {
    // The buffers are left uninitialised: a run opens one ledger, and clearing
    // every unit's room at start-up would cost more than the whole dialogue.
    Unit() noexcept {}
    UnitKind kind = UnitKind::Closed;
    Access access = Access::ReadWrite;
    bool readingOnly = false;  // opened by OpenForReading
    struct stat openedAs {};   // the file as OpenForReading found it; kept after closing
    WriteMode writeMode = WriteMode::NotStarted;
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
    const char* devicePath = nullptr;  // printer or serial line, opened when first used
    bool deviceLineOpen = false;
    std::array<char, MaxFileNameLength + 1> name{};  // NUL-ended, for the system calls
    std::size_t nameLength = 0;
    // The file read under this name, kept across closing: a rewrite must go
    // to that same file.
    bool readKnown = false;
    dev_t readDevice = 0;
    ino_t readInode = 0;

    // Reading: the fixed buffer, the bytes taken from the file so far, and the
    // end of the file's content once known (trailing Ctrl-Z and NULs left out).
    std::array<char, FileReadBufferSize> readBuffer;
    std::size_t readPos = 0;
    std::size_t readLength = 0;
    off_t fileOffset = 0;
    off_t contentEnd = -1;

    // Writing: an ordinary file's new text, or a device's line on its way.
    LedgerText text;
  };

  struct HeldLock {
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
  };

  int ReadInto(int unit, char* line, std::size_t length, bool endOfFileExit);
  Unit* Find(int unit);
  const Unit* Find(int unit) const;
  Unit& FindWritable(int unit);
  std::string_view NameOf(const Unit& u) const { return {u.name.data(), u.nameLength}; }

  static void ResetUnit(Unit& u);
  IoErrorNumber OpenOrdinary(Unit& u, std::string_view name, bool createNew);
  // accessRefused: the system refused this kind of access to the file, so
  // another kind may still be granted.
  IoErrorNumber OpenAndLock(const char* path, int flags, int& fd, struct stat& status,
                            bool& accessRefused);
  HeldLock* FindHeldLock(dev_t device, ino_t inode);
  HeldLock* FreeLockSlot();
  bool UsedByUnit(int fd) const;
  bool HeldByLock(int fd) const;
  void CloseDescriptor(int fd);

  bool FillReadBuffer(Unit& u);
  void FindContentEnd(Unit& u);
  int EndOfInput(const Unit& u, bool endOfFileExit) const;
  void OpenDeviceOnFirstUse(Unit& u, int accessFlags, IoErrorNumber failure, IoStatement statement);

  void WriteDeviceLine(Unit& u, std::string_view record);
  void WriteDeviceBytes(Unit& u, std::string_view bytes);
  void StartWriting(Unit& u);
  void TookReplacement(Unit& u, int replacement);
  [[noreturn]] void WriteFailed(Unit& u, int error);
  [[noreturn]] void CommitFailed(Unit& u, int error);
  // The ledger whose bits and group a recovery copy beside it takes, or -1.
  int LedgerDescriptor(const Unit& u);
  void Release(Unit& u);

  Console& console_;
  std::ostream& errorOutput_;
  CommandArguments arguments_;
  SystemCalls calls_;
  LedgerCommit commit_{calls_};
  // Held from a commit or a recovery copy to the end of the run when a copy
  // was kept: the stop that names it comes first, then a pending Ctrl-C acts.
  std::optional<HeldSignals> untilTold_;
  bool errorLineOpen_ = false;
  std::array<Unit, MaxUnitNumber> units_;
  std::array<HeldLock, MaxHeldLocks> held_{};
};

}  // namespace tarvelonix
