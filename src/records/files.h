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
#include <string_view>

#include "records/console.h"
#include "records/fatal_stop.h"
#include "records/text_field.h"

namespace tarvelonix {

inline constexpr int LedgerUnit = 1;
inline constexpr std::size_t MaxFileNameLength = 81;
inline constexpr std::size_t ArgumentNameLength = 80;
inline constexpr std::size_t PromptedNameLength = 79;

// Units 1 to MaxUnitNumber can be opened; the console is no numbered unit.
inline constexpr int MaxUnitNumber = 4;
// Lines of any length pass through these fixed buffers.
inline constexpr std::size_t FileReadBufferSize = 8192;
inline constexpr std::size_t FileWriteBufferSize = 65536;
// Files a run can hold locked at once: every ledger it opened, until it ends.
inline constexpr std::size_t MaxHeldLocks = 8;
inline constexpr std::size_t MaxPathLength = PATH_MAX;

enum class OpenFailures { Returned, Stop };

// The operating-system calls the file layer makes, gathered so that a test can
// make one of them fail the way a full disk or a refusing system would.
struct SystemCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  ssize_t (*write)(int fd, const void* data, std::size_t size);
  ssize_t (*read)(int fd, void* data, std::size_t size);
  int (*fsync)(int fd);
  int (*rename)(const char* from, const char* to);
  int (*close)(int fd);
  ssize_t (*pread)(int fd, void* data, std::size_t size, off_t offset);
  off_t (*lseek)(int fd, off_t offset, int whence);
  int (*fstat)(int fd, struct stat* status);
  int (*stat)(const char* path, struct stat* status);
  int (*ftruncate)(int fd, off_t length);
  int (*fchmod)(int fd, mode_t mode);
  int (*fchown)(int fd, uid_t owner, gid_t group);
  int (*unlink)(const char* path);
  // Creates and opens a file under a name made from the template's trailing
  // XXXXXX, which nobody can predict or create first (close-on-exec).
  int (*mkstemp)(char* pathTemplate);
  int (*flock)(int fd, int operation);
  char* (*realpath)(const char* path, char* resolved);
};

// The calls of the running system.
const SystemCalls& RealSystemCalls();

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

class FileUnits {
 public:
  FileUnits(Console& console, std::ostream& errorOutput, CommandArguments arguments,
            const SystemCalls& calls = RealSystemCalls());
  // Without CloseAll, a ledger being rewritten keeps its content from before
  // the rewrite: nothing half-written replaces it.
  ~FileUnits();
  FileUnits(const FileUnits&) = delete;
  FileUnits& operator=(const FileUnits&) = delete;

  // Opens the unit by name and status word (OLD or NEW, any case, blanks
  // around ignored). Returns 0 or the IoErrorNumber of the failure; with
  // OpenFailures::Stop a failure is a fatal stop for "OPEN" instead. A unit
  // still open is closed first. An ordinary file stays locked against other
  // runs until CloseAll; another run's lock is AccessDenied.
  IoErrorNumber OpenByName(int unit, std::string_view name, std::string_view status,
                           OpenFailures failures);

  // Opens an existing regular file under exactly this path for reading only:
  // no lock is taken, so a ledger another run holds can be read, and no write
  // can follow (WriteLine is refused). The access time is kept where the system
  // lets us. Returns 0, InvalidRequest for a name that is no regular file (a
  // folder, a FIFO, a device: none of them is waited on), or the opening's
  // failure number. Device names are not bound here.
  IoErrorNumber OpenForReading(int unit, std::string_view path);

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

  // Writes one line and its CR LF (a device: the console line rules, the
  // first character being the carriage control). The first write after the
  // opening cuts the file where reading stopped, at its start when nothing
  // was read; the new text replaces the ledger only once complete (Flush,
  // Close or CloseAll). A write the system cannot complete is a fatal stop
  // (DiskFull or WriteRefused, "WRITE"), and the ledger keeps its old text.
  void WriteLine(int unit, std::string_view text);

  // Everything written so far reaches the disk; a ledger being rewritten then
  // replaces the old one.
  void Flush(int unit);

  // Closes the unit; the run keeps its hold on the ledger until it ends.
  void Close(int unit);

  // The end of the run: every unit written out and closed, the error device's
  // owed line end written, every lock let go. When writing out fails, the
  // first failure's fatal stop is thrown after everything is closed, so a
  // second CloseAll finds nothing left to do.
  void CloseAll();

  // The name the unit was last opened under (blanks removed, a device name cut
  // at its "."), empty when it was never opened. Kept after the unit closes.
  std::string_view NameInUse(int unit) const;

 private:
  enum class UnitKind { Closed, Ordinary, Console, ErrorOutput, Null, Device };
  enum class Access { ReadWrite, ReadOnly, WriteOnly };
  // How the unit's writing goes: not begun, straight into the open file (in
  // place, or a device), into a temporary file that replaces the ledger when
  // complete, or stopped by a failed write.
  enum class WriteMode { NotStarted, InPlace, Rewrite, Failed };

  struct Unit {
    UnitKind kind = UnitKind::Closed;
    Access access = Access::ReadWrite;
    WriteMode writeMode = WriteMode::NotStarted;
    int fd = -1;
    bool regular = false;  // a regular file: its end can be trimmed, it can be replaced
    dev_t device = 0;
    ino_t inode = 0;
    const char* devicePath = nullptr;  // printer or serial line, opened when first used
    bool deviceLineOpen = false;
    std::array<char, MaxFileNameLength + 1> name{};  // NUL-ended, for the system calls
    std::size_t nameLength = 0;

    // Reading: the fixed buffer, the bytes taken from the file so far, and the
    // end of the file's content once known (trailing Ctrl-Z and NULs left out).
    std::array<char, FileReadBufferSize> readBuffer{};
    std::size_t readPos = 0;
    std::size_t readLength = 0;
    off_t fileOffset = 0;
    off_t contentEnd = -1;

    // Writing.
    std::array<char, FileWriteBufferSize> writeBuffer{};
    std::size_t writeLength = 0;
    int tempFd = -1;
    std::array<char, MaxPathLength> tempPath{};
    std::array<char, MaxPathLength> realPath{};
  };

  struct HeldLock {
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
  };

  int ReadInto(int unit, char* line, std::size_t length, bool endOfFileExit);
  Unit* Find(int unit);
  const Unit* Find(int unit) const;
  std::string_view NameOf(const Unit& u) const { return {u.name.data(), u.nameLength}; }

  static void ResetUnit(Unit& u);
  IoErrorNumber OpenOrdinary(Unit& u, std::string_view name, bool createNew);
  HeldLock* FindHeldLock(dev_t device, ino_t inode);
  HeldLock* FreeLockSlot();
  bool UsedByUnit(int fd) const;
  bool HeldByLock(int fd) const;
  void CloseDescriptor(int fd);

  bool FillReadBuffer(Unit& u);
  void FindContentEnd(Unit& u);
  int EndOfInput(const Unit& u, bool endOfFileExit) const;
  void OpenDeviceOnFirstUse(Unit& u, int accessFlags, IoErrorNumber failure, IoStatement statement);

  void StartWriting(Unit& u);
  bool StartRewrite(Unit& u, off_t keep);
  void Append(Unit& u, std::string_view text);
  void WriteBuffer(Unit& u);
  void WriteAll(Unit& u, int fd, const char* data, std::size_t size);
  void WriteOut(Unit& u);
  void ReplaceLedger(Unit& u);
  void SyncFolder(Unit& u);
  void RemoveTemporary(Unit& u);
  [[noreturn]] void WriteFailed(Unit& u, int error);
  void Release(Unit& u);

  Console& console_;
  std::ostream& errorOutput_;
  CommandArguments arguments_;
  SystemCalls calls_;
  bool errorLineOpen_ = false;
  std::array<Unit, MaxUnitNumber> units_{};
  std::array<HeldLock, MaxHeldLocks> held_{};
};

}  // namespace tarvelonix
