// FileUnits: the status words and device names, the opening and binding of a
// name as a unit, and each call handed to the unit's kind; the commit's steps
// around LedgerCommit.
#include "system/files.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <ostream>

#include "system/console.h"

namespace tarvelonix {

namespace {

constexpr std::string_view LineEnd = "\r\n";
// After a device's name in the name of its ledger's recovery copy.
constexpr char DeviceCopySuffix[] = "-LEDGER";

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

}  // namespace

bool IsOldStatusWord(std::string_view word) { return MatchStatus(word) == Status::Old; }

bool IsNewStatusWord(std::string_view word) { return MatchStatus(word) == Status::New; }

bool IsDeviceName(std::string_view name) { return MatchDevice(TrimBlanks(name)) != nullptr; }

void FileUnits::Slot::SetName(std::string_view given) {
  std::copy(given.begin(), given.end(), name.begin());
  name[given.size()] = '\0';
  nameLength = given.size();
}

FileUnit* FileUnits::Slot::Open() {
  return std::visit(
      [](auto& held) -> FileUnit* {
        if constexpr (std::is_same_v<std::decay_t<decltype(held)>, std::monostate>) {
          return nullptr;
        } else {
          return &held;
        }
      },
      unit);
}

FileUnits::FileUnits(std::ostream& errorOutput, MissingNames* missingNames, Console* console,
                     const SystemCalls& calls)
    : calls_(calls), missingNames_(missingNames), console_(console), errorDevice_{errorOutput} {
  commit_.ReserveRecoveryDescriptor();
}

FileUnits::FileUnits(ReadingOnly, std::ostream& errorOutput, const SystemCalls& calls)
    : calls_(calls), missingNames_(nullptr), console_(nullptr), errorDevice_{errorOutput} {}

FileUnits::FileUnits(Console& console, std::ostream& errorOutput, CommandArguments arguments,
                     const SystemCalls& calls)
    : calls_(calls),
      ownNames_(std::in_place, console, arguments),
      missingNames_(&*ownNames_),
      console_(&console),
      errorDevice_{errorOutput} {
  commit_.ReserveRecoveryDescriptor();
}

FileUnits::~FileUnits() {
  // Text that was never committed is dropped with the units.
  for (Slot& slot : units_) Release(slot);
  locks_.ReleaseAll();
}

FileUnits::Slot* FileUnits::Find(int unit) {
  if (unit < 1 || unit > MaxUnitNumber) return nullptr;
  return &units_[static_cast<std::size_t>(unit - 1)];
}

const FileUnits::Slot* FileUnits::Find(int unit) const {
  if (unit < 1 || unit > MaxUnitNumber) return nullptr;
  return &units_[static_cast<std::size_t>(unit - 1)];
}

std::string_view FileUnits::NameInUse(int unit) const {
  const Slot* slot = Find(unit);
  return slot == nullptr ? std::string_view() : slot->Name();
}

// ---- Opening ----

Result<> FileUnits::OpenByName(int unit, std::string_view name, std::string_view status,
                               OpenFailures failures) {
  char used[MaxFileNameLength];
  std::size_t usedLength = 0;
  const std::string_view given = TrimBlanks(name.substr(0, MaxFileNameLength));
  Slot* slot = Find(unit);
  if (slot == nullptr) {
    if (failures == OpenFailures::Stop) FatalIoStop(InvalidRequest, IoStatement::Open, given);
    return Failure{InvalidRequest, "", "find the unit", 0};
  }
  if (slot->Open() != nullptr) Close(unit);
  // Held from the start by every FileUnits that may write; one made for
  // reading takes it here, before the ledger takes a descriptor.
  commit_.ReserveRecoveryDescriptor();
  if (!given.empty()) {
    std::copy(given.begin(), given.end(), used);
    usedLength = given.size();
  } else if (missingNames_ != nullptr) {
    usedLength = missingNames_->Ask(unit, used);
  }
  std::string_view usedName(used, usedLength);
  const auto fail = [&](Failure failure) -> Result<> {
    if (failures == OpenFailures::Stop) FatalIoStop(failure.number, IoStatement::Open, usedName);
    return failure;
  };
  if (usedName.empty()) return fail({InvalidRequest, "", "find a name for the blank one", 0});

  const Status word = MatchStatus(status);
  if (word == Status::Unknown) return fail({UnknownStatusWord, "", "read the status word", 0});

  const DeviceName* device = MatchDevice(usedName);
  if (device != nullptr) {
    // A device is bound, not opened: it exists whatever the status word says.
    const std::size_t dot = usedName.rfind('.');
    if (dot != std::string_view::npos) usedName = usedName.substr(0, dot);
    if (device->kind == DeviceKind::Console && console_ == nullptr) {
      return fail({InvalidRequest, "", "bind the console, which this program has not", 0});
    }
    // The file read under another name is no concern of a rewrite under this one.
    if (usedName != slot->Name()) slot->readAs.known = false;
    slot->SetName(usedName);
    switch (device->kind) {
      case DeviceKind::Console:
        slot->unit.emplace<ConsoleUnit>(context_, slot->Name());
        break;
      case DeviceKind::ErrorOutput:
        slot->unit.emplace<ErrorOutputUnit>(context_, slot->Name());
        break;
      case DeviceKind::Null:
        slot->unit.emplace<NullUnit>(context_, slot->Name());
        break;
      case DeviceKind::DeviceFile:
        slot->unit.emplace<DeviceUnit>(context_, slot->Name(), device->path);
        break;
    }
    return Done{};
  }
  // A failed opening leaves nothing open.
  Result<> opened = OpenOrdinary(*slot, usedName, word == Status::New);
  if (!opened) return fail(opened.Fail());
  return opened;
}

Result<Done> FileUnits::OpenOrdinary(Slot& slot, std::string_view name, bool createNew) {
  // A NUL byte would cut the name short on its way to the system.
  if (name.find('\0') != std::string_view::npos) {
    return Failure{InvalidRequest, "", "take a name without a NUL byte", 0};
  }
  char path[MaxFileNameLength + 1];
  std::copy(name.begin(), name.end(), path);
  path[name.size()] = '\0';

  // Read and write first; when the system refuses, read only; then write only.
  // Without waiting: a FIFO or a device opened for reading would otherwise
  // wait for a writer, and is refused anyway.
  constexpr int AccessFlags[] = {O_RDWR, O_RDONLY, O_WRONLY};
  constexpr FileAccess Accesses[] = {FileAccess::ReadWrite, FileAccess::ReadOnly,
                                     FileAccess::WriteOnly};
  const int common = O_NOCTTY | O_CLOEXEC | O_NONBLOCK | (createNew ? O_CREAT | O_EXCL : 0);
  for (std::size_t attempt = 0; attempt < std::size(AccessFlags); ++attempt) {
    bool accessRefused = false;
    Result<LedgerLocks::Opened> opened =
        locks_.OpenLocked(path, AccessFlags[attempt] | common, accessRefused);
    // Only a refused access is worth another kind of access. A ledger that
    // another run holds is in use whatever the access: asked again, the lock
    // could come free just then, on a descriptor that can only read the
    // ledger or only write it.
    if (!opened && accessRefused && attempt + 1 < std::size(AccessFlags)) continue;
    if (!opened) return opened.Fail();
    if (name != slot.Name()) slot.readAs.known = false;
    slot.SetName(name);
    slot.created =
        createNew ? FileIdentity{true, opened.Value().status.st_dev, opened.Value().status.st_ino}
                  : FileIdentity{};
    slot.unit.emplace<OrdinaryFile>(context_, slot.Name(), opened.Value().fd, opened.Value().status,
                                    Accesses[attempt], false, slot.readAs);
    return Done{};
  }
  return Failure{InvalidRequest, "", "open the ledger", 0};  // not reached
}

Result<int> OpenReadOnly(const SystemCalls& calls, std::string_view path, struct stat& status,
                         OpenedKinds kinds) {
  char name[MaxPathLength];
  if (path.empty() || path.size() >= sizeof name || path.find('\0') != std::string_view::npos) {
    return Failure{InvalidRequest, "", "take the path", 0};
  }
  std::copy(path.begin(), path.end(), name);
  name[path.size()] = '\0';

  // O_NONBLOCK: opening a FIFO would otherwise wait for a writer. O_NOATIME is
  // allowed only to the file's owner; others read without it.
  const int flags = O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
  int fd = -1;
  for (const int extra : {O_NOATIME, 0}) {
    fd = Retrying([&] { return calls.open(name, flags | extra, 0); });
    if (fd >= 0 || errno != EPERM) break;
  }
  if (fd < 0) return Failure{OpeningFailure(errno), "open", "open the file to read", errno};
  Descriptor opened(calls, fd);
  if (calls.fstat(fd, &status) != 0) {
    return Failure{OpeningFailure(errno), "fstat", "look at the opened file", errno};
  }
  if (kinds == OpenedKinds::RegularOnly && !S_ISREG(status.st_mode)) {
    return Failure{InvalidRequest, "", "take a regular file only", 0};
  }
  return opened.Release();
}

Result<> FileUnits::OpenForReading(int unit, std::string_view path, ReadingLock lock) {
  Slot* slot = Find(unit);
  if (slot == nullptr) return Failure{InvalidRequest, "", "find the unit", 0};
  if (slot->Open() != nullptr) Close(unit);
  struct stat status {};
  Result<int> opened = OpenReadOnly(calls_, path, status);
  if (!opened) return opened.Fail();
  const int fd = opened.Value();
  if (lock == ReadingLock::WaitForWriter) {
    // A commit in place holds the write lock for its instant: the reading waits
    // for it, so it never meets a ledger half written. A file system without
    // such locks is read all the same.
    struct flock shared {};
    shared.l_type = F_RDLCK;
    shared.l_whence = SEEK_SET;
    (void)Retrying([&] { return calls_.lockRange(fd, F_OFD_SETLKW, &shared); });
    // The file as the reading finds it, once any write in place has ended.
    (void)calls_.fstat(fd, &status);
  }
  const std::size_t kept = std::min(path.size(), MaxFileNameLength);
  slot->SetName(path.substr(0, kept));
  slot->openedAs = status;
  slot->unit.emplace<OrdinaryFile>(context_, slot->Name(), fd, status, FileAccess::ReadOnly, true,
                                   slot->readAs);
  return Done{};
}

bool FileUnits::ChangedSinceOpened(int unit) const {
  const Slot* slot = Find(unit);
  if (slot == nullptr || slot->nameLength == 0) return true;
  struct stat now {};
  if (calls_.stat(slot->name.data(), &now) != 0) return true;
  const struct stat& then = slot->openedAs;
  return now.st_dev != then.st_dev || now.st_ino != then.st_ino || now.st_size != then.st_size ||
         now.st_mtim.tv_sec != then.st_mtim.tv_sec || now.st_mtim.tv_nsec != then.st_mtim.tv_nsec ||
         now.st_ctim.tv_sec != then.st_ctim.tv_sec || now.st_ctim.tv_nsec != then.st_ctim.tv_nsec;
}

// ---- Reading and writing ----

bool FileUnits::ReadInto(int unit, char* line, std::size_t length, bool endOfFileExit) {
  Slot* slot = Find(unit);
  FileUnit* open = slot == nullptr ? nullptr : slot->Open();
  if (open == nullptr) FatalIoStop(ReadFailed, IoStatement::Read, NameInUse(unit));
  if (open->ReadLine(line, length)) return true;
  slot->lineTooLong = open->LineTooLong();
  if (!endOfFileExit) FatalIoStop(EndOfFile, IoStatement::Read, slot->Name());
  return false;
}

FileUnit& FileUnits::FindWritable(int unit) {
  Slot* slot = Find(unit);
  FileUnit* open = slot == nullptr ? nullptr : slot->Open();
  if (open == nullptr) FatalIoStop(WriteRefused, IoStatement::Write, NameInUse(unit));
  // A unit opened only to be read takes no text, so no commit can follow.
  if (!open->TakesWrites()) FatalIoStop(WriteRefused, IoStatement::Write, slot->Name());
  return *open;
}

void FileUnits::WriteLine(int unit, std::string_view text) { FindWritable(unit).WriteLine(text); }

void FileUnits::WriteText(int unit, std::string_view lines) { FindWritable(unit).WriteText(lines); }

// ---- The commit ----

void FileUnits::Commit(int unit) {
  Slot* slot = Find(unit);
  OrdinaryFile* file = slot == nullptr ? nullptr : slot->File();
  if (file == nullptr || !file->Pending()) return;
  if (!untilTold_) untilTold_.emplace(calls_);
  // A ledger the system let us read only is never replaced behind its back.
  if (file->Access() == FileAccess::ReadOnly) CommitFailed(*slot, *file, EBADF);
  // Nothing is written over a file that is not the one read, and nothing into
  // a file that no name leads to any more: another file put under the
  // ledger's name during the run keeps its own text, and the new text goes to
  // its recovery copy.
  // A new ledger's name must still lead to the file this run created: one
  // renamed away and replaced by another file is not written behind the name.
  const FileIdentity identity = file->Identity();
  const FileIdentity& readAs = file->ReadAs();
  struct stat opened {};
  struct stat named {};
  if ((readAs.known && (identity.device != readAs.device || identity.inode != readAs.inode)) ||
      (calls_.fstat(file->Fd(), &opened) == 0 && opened.st_nlink == 0) ||
      calls_.stat(slot->name.data(), &named) != 0 || named.st_dev != identity.device ||
      named.st_ino != identity.inode) {
    CommitFailed(*slot, *file, EBUSY);
  }
  Result<Descriptor> committed = commit_.Commit(file->Fd(), slot->name.data(), file->PendingText());
  if (!committed) file->Abandon(committed.Fail().error);
  slot->created = {};
  untilTold_.reset();
  if (committed.Value().IsOpen()) {
    // The replacement is the ledger now: the unit and the run's lock hold it.
    TookReplacement(*file, committed.Value().Release());
  } else {
    file->Committed(file->Fd(), identity);
  }
}

bool FileUnits::UsedByUnit(int fd) {
  return std::any_of(units_.begin(), units_.end(), [fd](Slot& slot) {
    OrdinaryFile* file = slot.File();
    return file != nullptr && file->Fd() == fd;
  });
}

void FileUnits::TookReplacement(OrdinaryFile& file, int replacement) {
  // The run's lock moves to the file that now bears the ledger's name; the old
  // one has no name left to be opened by.
  struct stat replaced {};
  const bool known = calls_.fstat(replacement, &replaced) == 0;
  const int oldFd = file.Fd();
  const FileIdentity before = file.Identity();
  const FileIdentity after = known ? FileIdentity{true, replaced.st_dev, replaced.st_ino} : before;
  const int oldLockFd =
      locks_.MoveTo(before.device, before.inode, replacement, after.device, after.inode);
  file.Committed(replacement, after);
  if (oldLockFd >= 0 && oldLockFd != oldFd && !UsedByUnit(oldLockFd)) calls_.close(oldLockFd);
  // The old descriptor, unless it still carries a lock.
  if (oldFd >= 0 && !locks_.Holds(oldFd)) calls_.close(oldFd);
}

void FileUnits::CommitFailed(Slot& slot, OrdinaryFile& file, int error) {
  commit_.SaveRecoveryCopy(slot.name.data(), LedgerDescriptor(slot), file.PendingText());
  file.Abandon(error);
}

int FileUnits::LedgerDescriptor(Slot& slot) {
  // The file the run read, which it still holds locked, even when another has
  // taken its name since; else the file open now.
  if (slot.readAs.known) {
    const int held = locks_.HeldFor(slot.readAs.device, slot.readAs.inode);
    if (held >= 0) return held;
  }
  const OrdinaryFile* file = slot.File();
  return file != nullptr ? file->Fd() : -1;
}

RecoveryState FileUnits::SaveRecoveryCopy(int unit, std::string_view text) {
  if (!untilTold_) untilTold_.emplace(calls_);
  Slot* slot = Find(unit);
  if (slot == nullptr || slot->nameLength == 0) {
    return commit_.SaveRecoveryCopy("unnamed", -1, text);
  }
  if (!IsDeviceName(slot->Name())) {
    return commit_.SaveRecoveryCopy(slot->name.data(), LedgerDescriptor(*slot), text);
  }
  // A device's name with a point after it names the device again (PRN.unsaved
  // is the printer), so the copy of a device's ledger is named apart.
  std::array<char, MaxFileNameLength + sizeof DeviceCopySuffix> base;
  const auto end = std::copy_n(slot->name.data(), slot->nameLength, base.begin());
  std::copy_n(DeviceCopySuffix, sizeof DeviceCopySuffix, end);
  return commit_.SaveRecoveryCopy(base.data(), -1, text);
}

// ---- Closing ----

bool FileUnits::CanCommit(int unit) const {
  const Slot* slot = Find(unit);
  const OrdinaryFile* file = slot == nullptr ? nullptr : std::get_if<OrdinaryFile>(&slot->unit);
  return file == nullptr || file->Access() != FileAccess::ReadOnly;
}

void FileUnits::RemoveUncommitted(int unit) {
  Slot* slot = Find(unit);
  if (slot == nullptr || !slot->created.known) return;
  const FileIdentity created = slot->created;
  slot->created = {};
  // The run still holds the file's lock, so no other run has written it; a
  // file put under the name since, or one that holds bytes, stays.
  struct stat named {};
  if (calls_.lstat(slot->name.data(), &named) == 0 && named.st_dev == created.device &&
      named.st_ino == created.inode && S_ISREG(named.st_mode) && named.st_size == 0) {
    (void)calls_.unlink(slot->name.data());
  }
}

void FileUnits::Release(Slot& slot) {
  if (OrdinaryFile* file = slot.File()) file->Release();
  // The name stays, so the dialogue can open the same file again.
  slot.unit.emplace<std::monostate>();
}

void FileUnits::Close(int unit) {
  Slot* slot = Find(unit);
  FileUnit* open = slot == nullptr ? nullptr : slot->Open();
  if (open == nullptr) return;
  try {
    open->Finish();
  } catch (const FatalStop& stop) {
    Release(*slot);
    throw stop;
  }
  Release(*slot);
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
  locks_.ReleaseAll();
  if (errorDevice_.lineOpen) {
    errorDevice_.output << LineEnd;
    errorDevice_.lineOpen = false;
  }
  errorDevice_.output.flush();
  untilTold_.reset();
  if (first) throw *first;
}

}  // namespace tarvelonix
