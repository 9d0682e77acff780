// The file layer: opening by name, devices, line reads to the end of a file,
// and the new text of a file held until its one commit.
#include "system/files.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <ostream>

#include "system/stop_signals.h"

namespace tarvelonix {

namespace {

constexpr char CtrlZ = 26;
constexpr std::string_view LineEnd = "\r\n";
// After a device's name in the name of its ledger's recovery copy.
constexpr char DeviceCopySuffix[] = "-LEDGER";

int OpenCall(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int MakeTemporary(char* pathTemplate) { return ::mkostemp(pathTemplate, O_CLOEXEC); }
int LockRange(int fd, int command, struct flock* lock) { return ::fcntl(fd, command, lock); }
int InodeFlags(int fd, unsigned long request, int* flags) { return ::ioctl(fd, request, flags); }

const SystemCalls TheSystem = {
    OpenCall,      ::write,       ::read,     ::fsync,     ::rename,     ::close,     ::pread,
    ::lseek,       ::fstat,       ::stat,     ::ftruncate, ::fchmod,     ::fchown,    ::unlink,
    MakeTemporary, ::flock,       ::realpath, ::fallocate, ::flistxattr, ::fgetxattr, ::fsetxattr,
    ::mkdir,       ::sigprocmask, ::lstat,    LockRange,   InodeFlags,
};

enum class Status { Old, New, Unknown };

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

Status MatchStatus(std::string_view word) {
  word = TrimBlanks(word);
  if (word.size() != 3) return Status::Unknown;
  char upper[3];
  std::transform(word.begin(), word.end(), upper, Upper);
  const std::string_view text(upper, 3);
  if (text == "OLD") return Status::Old;
  if (text == "NEW") return Status::New;
  return Status::Unknown;
}

enum class DeviceKind { Console, ErrorOutput, Null, DeviceFile };

struct DeviceName {
  std::string_view name;
  DeviceKind kind;
  const char* path;  // the device file, for a printer or a serial line
};

constexpr DeviceName DeviceNames[] = {
    {"CON", DeviceKind::Console, nullptr},          {"USER", DeviceKind::Console, nullptr},
    {"ERR", DeviceKind::ErrorOutput, nullptr},      {"NUL", DeviceKind::Null, nullptr},
    {"PRN", DeviceKind::DeviceFile, "/dev/lp0"},    {"LPT1", DeviceKind::DeviceFile, "/dev/lp0"},
    {"AUX", DeviceKind::DeviceFile, "/dev/ttyS0"},  {"COM1", DeviceKind::DeviceFile, "/dev/ttyS0"},
    {"LINE", DeviceKind::DeviceFile, "/dev/ttyS0"},
};

// The part of the name before its last "." (all of it without one), when it
// is exactly a device name in capitals.
const DeviceName* MatchDevice(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  const std::string_view stem = dot == std::string_view::npos ? name : name.substr(0, dot);
  if (stem.size() != 3 && stem.size() != 4) return nullptr;
  for (const DeviceName& device : DeviceNames) {
    if (stem == device.name) return &device;
  }
  return nullptr;
}

IoErrorNumber OpeningFailure(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return FileNotFound;
    case EEXIST:
      return FileAlreadyExists;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
    case EWOULDBLOCK:
      return AccessDenied;
    case EMFILE:
    case ENFILE:
      return TooManyOpenFiles;
    default:
      return InvalidRequest;
  }
}

}  // namespace

const SystemCalls& RealSystemCalls() { return TheSystem; }

bool IsOldStatusWord(std::string_view word) { return MatchStatus(word) == Status::Old; }

bool IsDeviceName(std::string_view name) { return MatchDevice(TrimBlanks(name)) != nullptr; }

const char* CommandArguments::TakeNext() {
  if (values_ == nullptr || next_ >= count_) return nullptr;
  const char* value = values_[next_++];
  return value == nullptr ? "" : value;
}

std::size_t AskMissingFileName(Console& console, CommandArguments& arguments, int unit,
                               char (&name)[MaxFileNameLength]) {
  if (const char* argument = arguments.TakeNext()) {
    const std::string_view given =
        TrimBlanks(std::string_view(argument, ::strnlen(argument, ArgumentNameLength)));
    if (!given.empty()) {
      std::copy(given.begin(), given.end(), name);
      return given.size();
    }
  }
  // The owed line end goes ahead of the request, but the console still owes
  // one: only a line written, a terminal read and the end of the run settle it.
  if (console.LineOpen()) console.WriteRaw(LineEnd);
  char unitDigits[12];
  const auto digits = std::to_chars(unitDigits, unitDigits + sizeof unitDigits, unit);
  for (;;) {
    console.WriteRaw("File name missing or blank - please enter file name");
    console.WriteRaw(LineEnd);
    console.WriteRaw("UNIT ");
    console.WriteRaw(
        std::string_view(unitDigits, static_cast<std::size_t>(digits.ptr - unitDigits)));
    console.WriteRaw("? ");
    char typed[PromptedNameLength];
    std::size_t length = 0;
    if (!console.ReadLine(typed, sizeof typed, length)) {
      FatalIoStop(EndOfFile, IoStatement::Read, "CON");
    }
    const std::string_view given = TrimBlanks(std::string_view(typed, length));
    if (!given.empty()) {
      std::copy(given.begin(), given.end(), name);
      return given.size();
    }
  }
}

FileUnits::FileUnits(Console& console, std::ostream& errorOutput, CommandArguments arguments,
                     const SystemCalls& calls)
    : console_(console), errorOutput_(errorOutput), arguments_(arguments), calls_(calls) {}

FileUnits::~FileUnits() {
  // Text that was never committed is dropped with the units.
  for (Unit& u : units_) {
    if (u.kind != UnitKind::Closed) Release(u);
  }
  for (HeldLock& lock : held_) {
    if (lock.fd >= 0) calls_.close(lock.fd);
    lock = HeldLock{};
  }
}

FileUnits::Unit* FileUnits::Find(int unit) {
  if (unit < 1 || unit > MaxUnitNumber) return nullptr;
  return &units_[static_cast<std::size_t>(unit - 1)];
}

const FileUnits::Unit* FileUnits::Find(int unit) const {
  if (unit < 1 || unit > MaxUnitNumber) return nullptr;
  return &units_[static_cast<std::size_t>(unit - 1)];
}

std::string_view FileUnits::NameInUse(int unit) const {
  const Unit* u = Find(unit);
  return u == nullptr ? std::string_view() : NameOf(*u);
}

// ---- Opening ----

IoErrorNumber FileUnits::OpenByName(int unit, std::string_view name, std::string_view status,
                                    OpenFailures failures) {
  char used[MaxFileNameLength];
  std::size_t usedLength = 0;
  const std::string_view given = TrimBlanks(name.substr(0, MaxFileNameLength));
  Unit* u = Find(unit);
  if (u == nullptr) {
    if (failures == OpenFailures::Stop) FatalIoStop(InvalidRequest, IoStatement::Open, given);
    return InvalidRequest;
  }
  if (u->kind != UnitKind::Closed) Close(unit);
  if (given.empty()) {
    usedLength = AskMissingFileName(console_, arguments_, unit, used);
  } else {
    std::copy(given.begin(), given.end(), used);
    usedLength = given.size();
  }
  std::string_view usedName(used, usedLength);
  const auto fail = [&](IoErrorNumber number) {
    if (failures == OpenFailures::Stop) FatalIoStop(number, IoStatement::Open, usedName);
    return number;
  };

  const Status word = MatchStatus(status);
  if (word == Status::Unknown) return fail(UnknownStatusWord);

  if (const DeviceName* device = MatchDevice(usedName)) {
    // A device is bound, not opened: it exists whatever the status word says.
    const std::size_t dot = usedName.rfind('.');
    if (dot != std::string_view::npos) usedName = usedName.substr(0, dot);
    ResetUnit(*u);
    switch (device->kind) {
      case DeviceKind::Console:
        u->kind = UnitKind::Console;
        break;
      case DeviceKind::ErrorOutput:
        u->kind = UnitKind::ErrorOutput;
        break;
      case DeviceKind::Null:
        u->kind = UnitKind::Null;
        break;
      case DeviceKind::DeviceFile:
        u->kind = UnitKind::Device;
        break;
    }
    u->devicePath = device->path;
  } else {
    const IoErrorNumber result = OpenOrdinary(*u, usedName, word == Status::New);
    // A failed opening leaves nothing open.
    if (result != 0) return fail(result);
  }
  // The file read under another name is no concern of a rewrite under this one.
  if (usedName != NameOf(*u)) u->readKnown = false;
  std::copy(usedName.begin(), usedName.end(), u->name.begin());
  u->name[usedName.size()] = '\0';
  u->nameLength = usedName.size();
  return 0;
}

IoErrorNumber OpenReadOnly(const SystemCalls& calls, std::string_view path, int& fd,
                           struct stat& status) {
  fd = -1;
  char name[MaxPathLength];
  if (path.empty() || path.size() >= sizeof name || path.find('\0') != std::string_view::npos) {
    return InvalidRequest;
  }
  std::copy(path.begin(), path.end(), name);
  name[path.size()] = '\0';

  // O_NONBLOCK: opening a FIFO would otherwise wait for a writer. O_NOATIME is
  // allowed only to the file's owner; others read without it.
  const int flags = O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
  int opened = -1;
  for (const int extra : {O_NOATIME, 0}) {
    do {
      opened = calls.open(name, flags | extra, 0);
    } while (opened < 0 && errno == EINTR);
    if (opened >= 0 || errno != EPERM) break;
  }
  if (opened < 0) return OpeningFailure(errno);
  IoErrorNumber refused = 0;
  if (calls.fstat(opened, &status) != 0) {
    refused = OpeningFailure(errno);
  } else if (!S_ISREG(status.st_mode)) {
    refused = InvalidRequest;
  }
  if (refused != 0) {
    calls.close(opened);
    return refused;
  }
  fd = opened;
  return 0;
}

IoErrorNumber FileUnits::OpenForReading(int unit, std::string_view path, ReadingLock lock) {
  Unit* u = Find(unit);
  if (u == nullptr) return InvalidRequest;
  if (u->kind != UnitKind::Closed) Close(unit);
  int fd = -1;
  struct stat status {};
  const IoErrorNumber refused = OpenReadOnly(calls_, path, fd, status);
  if (refused != 0) return refused;
  if (lock == ReadingLock::WaitForWriter) {
    // A commit in place holds the write lock for its instant: the reading waits
    // for it, so it never meets a ledger half written. A file system without
    // such locks is read all the same.
    struct flock shared {};
    shared.l_type = F_RDLCK;
    shared.l_whence = SEEK_SET;
    while (calls_.lockRange(fd, F_OFD_SETLKW, &shared) != 0 && errno == EINTR) {
    }
    // The file as the reading finds it, once any write in place has ended.
    (void)calls_.fstat(fd, &status);
  }
  ResetUnit(*u);
  u->openedAs = status;
  u->kind = UnitKind::Ordinary;
  u->access = Access::ReadOnly;
  u->readingOnly = true;
  u->fd = fd;
  u->device = status.st_dev;
  u->inode = status.st_ino;
  const std::size_t kept = std::min(path.size(), MaxFileNameLength);
  std::copy_n(path.begin(), kept, u->name.begin());
  u->name[kept] = '\0';
  u->nameLength = kept;
  return 0;
}

void FileUnits::ResetUnit(Unit& u) {
  // Field by field: the buffers need no clearing, and a whole fresh Unit would
  // be a large temporary.
  u.kind = UnitKind::Closed;
  u.access = Access::ReadWrite;
  u.readingOnly = false;
  u.writeMode = WriteMode::NotStarted;
  u.fd = -1;
  u.device = 0;
  u.inode = 0;
  u.devicePath = nullptr;
  u.deviceLineOpen = false;
  u.readPos = 0;
  u.readLength = 0;
  u.fileOffset = 0;
  u.contentEnd = -1;
  u.text.Clear();
}

IoErrorNumber FileUnits::OpenOrdinary(Unit& u, std::string_view name, bool createNew) {
  // A NUL byte would cut the name short on its way to the system.
  if (name.find('\0') != std::string_view::npos) return InvalidRequest;
  char path[MaxFileNameLength + 1];
  std::copy(name.begin(), name.end(), path);
  path[name.size()] = '\0';

  // Read and write first; when the system refuses, read only; then write only.
  // Without waiting: a FIFO or a device opened for reading would otherwise
  // wait for a writer, and is refused below anyway.
  constexpr int AccessFlags[] = {O_RDWR, O_RDONLY, O_WRONLY};
  constexpr Access Accesses[] = {Access::ReadWrite, Access::ReadOnly, Access::WriteOnly};
  const int common = O_NOCTTY | O_CLOEXEC | O_NONBLOCK | (createNew ? O_CREAT | O_EXCL : 0);
  int fd = -1;
  struct stat status {};
  IoErrorNumber result = 0;
  Access granted = Access::ReadWrite;
  for (std::size_t attempt = 0; attempt < std::size(AccessFlags); ++attempt) {
    bool accessRefused = false;
    result = OpenAndLock(path, AccessFlags[attempt] | common, fd, status, accessRefused);
    granted = Accesses[attempt];
    // Only a refused access is worth another kind of access. A ledger that
    // another run holds is in use whatever the access: asked again, the lock
    // could come free just then, on a descriptor that can only read the
    // ledger or only write it.
    if (!accessRefused) break;
  }
  if (result != 0) return result;
  ResetUnit(u);
  u.kind = UnitKind::Ordinary;
  u.access = granted;
  u.fd = fd;
  u.device = status.st_dev;
  u.inode = status.st_ino;
  return 0;
}

IoErrorNumber FileUnits::OpenAndLock(const char* path, int flags, int& fd, struct stat& status,
                                     bool& accessRefused) {
  fd = -1;
  accessRefused = false;
  for (int attempt = 0; attempt < MaxLockAttempts; ++attempt) {
    int opened = -1;
    do {
      opened = calls_.open(path, flags, 0666);
    } while (opened < 0 && errno == EINTR);
    if (opened < 0) {
      const IoErrorNumber failure = OpeningFailure(errno);
      // Another kind of access is tried only after a refusal.
      accessRefused = failure == AccessDenied;
      return failure;
    }
    if (calls_.fstat(opened, &status) != 0) {
      const int error = errno;
      calls_.close(opened);
      return OpeningFailure(error);
    }
    // A ledger is a regular file: a folder, a FIFO, a socket or a device file
    // is no ledger, and reading one could wait or never end.
    if (!S_ISREG(status.st_mode)) {
      calls_.close(opened);
      return InvalidRequest;
    }
    // One run per ledger: the lock is taken once, at the first opening of the
    // file, and held until the run ends, across closing and opening again.
    if (FindHeldLock(status.st_dev, status.st_ino) != nullptr) {
      fd = opened;
      return 0;
    }
    HeldLock* slot = FreeLockSlot();
    if (slot == nullptr) {
      calls_.close(opened);
      return TooManyOpenFiles;
    }
    int locked = 0;
    do {
      locked = calls_.flock(opened, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0 && errno == EWOULDBLOCK) {
      calls_.close(opened);
      return AccessDenied;
    }
    // The lock guards the file the name names now: another run may have put
    // its new ledger in place between our opening and our lock, and the file
    // opened would then be the old one. Then let go and open again.
    struct stat named {};
    if (calls_.stat(path, &named) == 0 && named.st_dev == status.st_dev &&
        named.st_ino == status.st_ino) {
      // A file system without locks still lets the run use the file; the
      // descriptor is kept all the same, so closing works the same way.
      *slot = HeldLock{opened, status.st_dev, status.st_ino};
      fd = opened;
      return 0;
    }
    calls_.close(opened);
  }
  return AccessDenied;
}

FileUnits::HeldLock* FileUnits::FindHeldLock(dev_t device, ino_t inode) {
  for (HeldLock& lock : held_) {
    if (lock.fd >= 0 && lock.device == device && lock.inode == inode) return &lock;
  }
  return nullptr;
}

FileUnits::HeldLock* FileUnits::FreeLockSlot() {
  for (HeldLock& lock : held_) {
    if (lock.fd < 0) return &lock;
  }
  return nullptr;
}

bool FileUnits::UsedByUnit(int fd) const {
  return std::any_of(units_.begin(), units_.end(),
                     [fd](const Unit& u) { return u.kind != UnitKind::Closed && u.fd == fd; });
}

bool FileUnits::HeldByLock(int fd) const {
  return std::any_of(held_.begin(), held_.end(), [fd](const HeldLock& h) { return h.fd == fd; });
}

void FileUnits::CloseDescriptor(int fd) {
  // A descriptor that carries the run's lock stays open until the run ends.
  if (fd >= 0 && !HeldByLock(fd)) calls_.close(fd);
}

void FileUnits::Release(Unit& u) {
  CloseDescriptor(u.fd);
  // The name stays, so the dialogue can open the same file again.
  ResetUnit(u);
}

bool FileUnits::ChangedSinceOpened(int unit) const {
  const Unit* u = Find(unit);
  if (u == nullptr || u->nameLength == 0) return true;
  struct stat now {};
  if (calls_.stat(u->name.data(), &now) != 0) return true;
  const struct stat& then = u->openedAs;
  return now.st_dev != then.st_dev || now.st_ino != then.st_ino || now.st_size != then.st_size ||
         now.st_mtim.tv_sec != then.st_mtim.tv_sec || now.st_mtim.tv_nsec != then.st_mtim.tv_nsec ||
         now.st_ctim.tv_sec != then.st_ctim.tv_sec || now.st_ctim.tv_nsec != then.st_ctim.tv_nsec;
}

// ---- Reading ----

int FileUnits::EndOfInput(const Unit& u, bool endOfFileExit) const {
  if (!endOfFileExit) FatalIoStop(EndOfFile, IoStatement::Read, NameOf(u));
  return -1;
}

void FileUnits::OpenDeviceOnFirstUse(Unit& u, int accessFlags, IoErrorNumber failure,
                                     IoStatement statement) {
  if (u.fd >= 0) return;
  int fd = -1;
  do {
    fd = calls_.open(u.devicePath, accessFlags | O_NOCTTY | O_CLOEXEC, 0);
  } while (fd < 0 && errno == EINTR && (ActOnStopSignal(), true));
  if (fd < 0) {
    const int error = errno;
    if (statement == IoStatement::Write) WriteFailed(u, error);
    FatalIoStop(failure, statement, NameOf(u));
  }
  u.fd = fd;
}

void FileUnits::FindContentEnd(Unit& u) {
  // Ctrl-Z and NUL bytes at the very end are no content: look back from the
  // end once, a buffer at a time, for the last byte that is neither.
  struct stat status {};
  if (u.kind != UnitKind::Ordinary || calls_.fstat(u.fd, &status) != 0) {
    u.contentEnd = -1;
    return;
  }
  off_t end = status.st_size;
  while (end > 0) {
    const std::size_t chunk =
        static_cast<std::size_t>(std::min<off_t>(end, static_cast<off_t>(u.readBuffer.size())));
    const off_t from = end - static_cast<off_t>(chunk);
    ssize_t got = 0;
    do {
      got = calls_.pread(u.fd, u.readBuffer.data(), chunk, from);
    } while (got < 0 && errno == EINTR);
    if (got < 0) FatalIoStop(ReadFailed, IoStatement::Read, NameOf(u));
    if (static_cast<std::size_t>(got) != chunk) break;  // the file changed: read what is there
    std::size_t i = chunk;
    while (i > 0 && (u.readBuffer[i - 1] == CtrlZ || u.readBuffer[i - 1] == '\0')) --i;
    if (i > 0) {
      u.contentEnd = from + static_cast<off_t>(i);
      return;
    }
    end = from;
  }
  u.contentEnd = end;
}

bool FileUnits::FillReadBuffer(Unit& u) {
  std::size_t want = u.readBuffer.size();
  if (u.contentEnd >= 0) {
    if (u.fileOffset >= u.contentEnd) return false;
    want = static_cast<std::size_t>(
        std::min<off_t>(u.contentEnd - u.fileOffset, static_cast<off_t>(want)));
  }
  ssize_t got = 0;
  do {
    got = calls_.read(u.fd, u.readBuffer.data(), want);
  } while (got < 0 && errno == EINTR);
  if (got < 0) FatalIoStop(ReadFailed, IoStatement::Read, NameOf(u));
  u.readPos = 0;
  u.readLength = static_cast<std::size_t>(got);
  u.fileOffset += got;
  return got > 0;
}

int FileUnits::ReadInto(int unit, char* line, std::size_t length, bool endOfFileExit) {
  Unit* found = Find(unit);
  if (found == nullptr || found->kind == UnitKind::Closed) {
    FatalIoStop(ReadFailed, IoStatement::Read, NameInUse(unit));
  }
  Unit& u = *found;
  std::size_t got = 0;
  switch (u.kind) {
    case UnitKind::Console:
      if (!console_.ReadLine(line, length, got)) return EndOfInput(u, endOfFileExit);
      std::fill(line + got, line + length, ' ');
      return 0;
    case UnitKind::Null:
    case UnitKind::ErrorOutput:
      return EndOfInput(u, endOfFileExit);
    case UnitKind::Device:
      OpenDeviceOnFirstUse(u, O_RDONLY, ReadFailed, IoStatement::Read);
      break;
    default:
      break;
  }
  // What was written last is the end of the file: nothing follows it.
  if (u.writeMode != WriteMode::NotStarted) return EndOfInput(u, endOfFileExit);
  if (u.kind == UnitKind::Ordinary && !u.readKnown) {
    u.readKnown = true;
    u.readDevice = u.device;
    u.readInode = u.inode;
  }
  if (u.fileOffset == 0 && u.readLength == 0 && u.contentEnd < 0) FindContentEnd(u);
  if (u.readPos == u.readLength && !FillReadBuffer(u)) return EndOfInput(u, endOfFileExit);

  // A CR or LF ends the line's characters; after a CR everything up to and
  // including the next LF belongs to the line end. A last line without a line
  // end is a whole line.
  // The line's characters are found and copied a buffer's stretch at a time,
  // not byte by byte: a reload reads up to 500 of them.
  bool carriageReturn = false;
  for (;;) {
    if (u.readPos == u.readLength && !FillReadBuffer(u)) break;
    const char* const begin = u.readBuffer.data() + u.readPos;
    const std::size_t held = u.readLength - u.readPos;
    const char* stop = static_cast<const char*>(std::memchr(begin, '\r', held));
    const std::size_t before = stop == nullptr ? held : static_cast<std::size_t>(stop - begin);
    if (const void* lineFeed = std::memchr(begin, '\n', before); lineFeed != nullptr) {
      stop = static_cast<const char*>(lineFeed);
    }
    const std::size_t characters = stop == nullptr ? held : static_cast<std::size_t>(stop - begin);
    const std::size_t kept = std::min(characters, length - got);
    std::memcpy(line + got, begin, kept);
    got += kept;
    if (stop == nullptr) {
      u.readPos = u.readLength;
      continue;
    }
    u.readPos += characters + 1;
    carriageReturn = *stop == '\r';
    break;
  }
  while (carriageReturn) {
    if (u.readPos == u.readLength && !FillReadBuffer(u)) break;
    if (u.readBuffer[u.readPos++] == '\n') break;
  }
  std::fill(line + got, line + length, ' ');
  return 0;
}

// ---- Writing ----

FileUnits::Unit& FileUnits::FindWritable(int unit) {
  Unit* found = Find(unit);
  if (found == nullptr || found->kind == UnitKind::Closed) {
    FatalIoStop(WriteRefused, IoStatement::Write, NameInUse(unit));
  }
  // A unit opened only to be read takes no text, so no commit can follow.
  if (found->writeMode == WriteMode::Failed || found->readingOnly) {
    FatalIoStop(WriteRefused, IoStatement::Write, NameOf(*found));
  }
  return *found;
}

void FileUnits::WriteLine(int unit, std::string_view text) {
  Unit& u = FindWritable(unit);
  // A device shows the line by the console's rules: its first character is the
  // carriage control, never shown.
  const std::string_view record = text.empty() ? std::string_view(" ") : text;
  switch (u.kind) {
    case UnitKind::Console:
      console_.WriteRecord(record);
      return;
    case UnitKind::ErrorOutput:
      errorOutput_ << LineStart(record.front(), errorLineOpen_) << record.substr(1);
      errorLineOpen_ = true;
      return;
    case UnitKind::Null:
      return;
    case UnitKind::Device:
      OpenDeviceOnFirstUse(u, O_WRONLY, WriteRefused, IoStatement::Write);
      WriteDeviceLine(u, record);
      return;
    default:
      break;
  }
  if (u.writeMode == WriteMode::NotStarted) StartWriting(u);
  if (!u.text.AppendLine(text)) WriteFailed(u, EFBIG);
}

void FileUnits::WriteText(int unit, std::string_view lines) {
  // CR LF lines for an ordinary file are its new text as they stand: taken
  // whole, they give the bytes that line-by-line writing would.
  if (Unit& u = FindWritable(unit); u.kind == UnitKind::Ordinary && lines.ends_with(LineEnd)) {
    if (u.writeMode == WriteMode::NotStarted) StartWriting(u);
    if (!u.text.Append(lines)) WriteFailed(u, EFBIG);
    return;
  }
  while (!lines.empty()) {
    const std::size_t end = lines.find(LineEnd);
    WriteLine(unit, lines.substr(0, end));
    lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + LineEnd.size());
  }
}

void FileUnits::WriteDeviceLine(Unit& u, std::string_view record) {
  u.text.Clear();
  if (!u.text.Append(LineStart(record.front(), u.deviceLineOpen)) ||
      !u.text.Append(record.substr(1)))
    WriteFailed(u, EFBIG);
  u.deviceLineOpen = true;
  WriteDeviceBytes(u, u.text.View());
  u.text.Clear();
}

void FileUnits::WriteDeviceBytes(Unit& u, std::string_view bytes) {
  for (std::string_view rest = bytes; !rest.empty();) {
    const ssize_t n = calls_.write(u.fd, rest.data(), rest.size());
    // A printer or serial line that waits (flow control, a printer offline)
    // is no reason to ignore a hang-up or SIGTERM: the noted signal acts,
    // keeping the typed entries, before the write is tried again.
    if (n < 0 && errno == EINTR) {
      ActOnStopSignal();
      continue;
    }
    // A write that takes nothing would be tried for ever.
    if (n <= 0) WriteFailed(u, n < 0 ? errno : EIO);
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}

void FileUnits::StartWriting(Unit& u) {
  // The file is cut where reading stopped: the lines read before the first
  // write are the start of the new text.
  const off_t keep = u.fileOffset - static_cast<off_t>(u.readLength - u.readPos);
  u.readPos = u.readLength = 0;
  u.text.Clear();
  u.writeMode = WriteMode::Pending;
  for (off_t copied = 0; copied < keep;) {
    const std::size_t chunk = static_cast<std::size_t>(
        std::min<off_t>(keep - copied, static_cast<off_t>(u.readBuffer.size())));
    const ssize_t got = calls_.pread(u.fd, u.readBuffer.data(), chunk, copied);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) WriteFailed(u, got < 0 ? errno : EIO);
    if (!u.text.Append(std::string_view(u.readBuffer.data(), static_cast<std::size_t>(got))))
      WriteFailed(u, EFBIG);
    copied += got;
  }
}

void FileUnits::Commit(int unit) {
  Unit* found = Find(unit);
  if (found == nullptr || found->kind != UnitKind::Ordinary ||
      found->writeMode != WriteMode::Pending)
    return;
  Unit& u = *found;
  if (!untilTold_) untilTold_.emplace(calls_);
  // A ledger the system let us read only is never replaced behind its back.
  if (u.access == Access::ReadOnly) CommitFailed(u, EBADF);
  // Nothing is written over a file that is not the one read, and nothing into
  // a file that no name leads to any more: another file put under the
  // ledger's name during the run keeps its own text, and the new text goes to
  // its recovery copy.
  // A new ledger's name must still lead to the file this run created: one
  // renamed away and replaced by another file is not written behind the name.
  struct stat opened {};
  struct stat named {};
  if ((u.readKnown && (u.device != u.readDevice || u.inode != u.readInode)) ||
      (calls_.fstat(u.fd, &opened) == 0 && opened.st_nlink == 0) ||
      calls_.stat(u.name.data(), &named) != 0 || named.st_dev != u.device ||
      named.st_ino != u.inode) {
    CommitFailed(u, EBUSY);
  }
  const LedgerCommit::Result result = commit_.Commit(u.fd, u.name.data(), u.text.View());
  if (result.error != 0) WriteFailed(u, result.error);
  untilTold_.reset();
  if (result.replacedBy >= 0) TookReplacement(u, result.replacedBy);
  // Later lines follow the committed text.
  u.fileOffset = static_cast<off_t>(u.text.View().size());
  u.readPos = u.readLength = 0;
  u.contentEnd = -1;
  u.text.Clear();
  u.writeMode = WriteMode::NotStarted;
}

void FileUnits::TookReplacement(Unit& u, int replacement) {
  // The run's lock moves to the file that now bears the ledger's name; the old
  // one has no name left to be opened by.
  struct stat replaced {};
  const bool known = calls_.fstat(replacement, &replaced) == 0;
  const int oldFd = u.fd;
  u.fd = replacement;
  if (HeldLock* lock = FindHeldLock(u.device, u.inode)) {
    const int oldLockFd = lock->fd;
    *lock = HeldLock{u.fd, known ? replaced.st_dev : u.device, known ? replaced.st_ino : u.inode};
    if (oldLockFd != oldFd && !UsedByUnit(oldLockFd)) calls_.close(oldLockFd);
  }
  CloseDescriptor(oldFd);
  if (known) {
    u.device = replaced.st_dev;
    u.inode = replaced.st_ino;
  }
  if (u.readKnown) {
    u.readDevice = u.device;
    u.readInode = u.inode;
  }
}

void FileUnits::CommitFailed(Unit& u, int error) {
  commit_.SaveRecoveryCopy(u.name.data(), LedgerDescriptor(u), u.text.View());
  WriteFailed(u, error);
}

int FileUnits::LedgerDescriptor(const Unit& u) {
  // The file the run read, which it still holds locked, even when another has
  // taken its name since; else the file open now.
  if (u.readKnown) {
    if (const HeldLock* lock = FindHeldLock(u.readDevice, u.readInode)) return lock->fd;
  }
  return u.kind == UnitKind::Ordinary ? u.fd : -1;
}

void FileUnits::WriteFailed(Unit& u, int error) {
  // After a fatal stop the new text is abandoned: nothing commits it later.
  u.text.Clear();
  u.writeMode = WriteMode::Failed;
  const IoErrorNumber number = IsDiskFull(error) ? DiskFull : WriteRefused;
  FatalIoStop(number, IoStatement::Write, NameOf(u));
}

RecoveryState FileUnits::SaveRecoveryCopy(int unit, std::string_view text) {
  if (!untilTold_) untilTold_.emplace(calls_);
  const Unit* u = Find(unit);
  if (u == nullptr || u->nameLength == 0) return commit_.SaveRecoveryCopy("unnamed", -1, text);
  if (!IsDeviceName(NameOf(*u))) {
    return commit_.SaveRecoveryCopy(u->name.data(), LedgerDescriptor(*u), text);
  }
  // A device's name with a point after it names the device again (PRN.unsaved
  // is the printer), so the copy of a device's ledger is named apart.
  std::array<char, MaxFileNameLength + sizeof DeviceCopySuffix> base;
  const auto end = std::copy_n(u->name.data(), u->nameLength, base.begin());
  std::copy_n(DeviceCopySuffix, sizeof DeviceCopySuffix, end);
  return commit_.SaveRecoveryCopy(base.data(), -1, text);
}

void FileUnits::Close(int unit) {
  Unit* found = Find(unit);
  if (found == nullptr || found->kind == UnitKind::Closed) return;
  Unit& u = *found;
  try {
    // A device whose write has failed is not tried again for its line end: the
    // run has stopped on it once already.
    if (u.kind == UnitKind::Device && u.deviceLineOpen && u.fd >= 0 &&
        u.writeMode != WriteMode::Failed) {
      u.deviceLineOpen = false;
      WriteDeviceBytes(u, LineEnd);
    }
  } catch (const FatalStop&) {
    Release(u);
    throw;
  }
  Release(u);
}

void FileUnits::CloseAll() {
  std::optional<FatalStop> first;
  for (int unit = 1; unit <= MaxUnitNumber; ++unit) {
    try {
      Close(unit);
    } catch (const FatalStop& stop) {
      if (!first) first.emplace(stop);
    }
  }
  for (HeldLock& lock : held_) {
    if (lock.fd >= 0) calls_.close(lock.fd);
    lock = HeldLock{};
  }
  if (errorLineOpen_) {
    errorOutput_ << LineEnd;
    errorLineOpen_ = false;
  }
  errorOutput_.flush();
  untilTold_.reset();
  if (first) throw *first;
}

}  // namespace tarvelonix
