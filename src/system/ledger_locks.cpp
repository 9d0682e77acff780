// Opening a ledger under its lock, and the locks held until the run ends.
#include "system/ledger_locks.h"

#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <cerrno>

namespace tarvelonix {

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

Result<LedgerLocks::Opened> LedgerLocks::OpenLocked(const char* path, int flags,
                                                    bool& accessRefused) {
  accessRefused = false;
  for (int attempt = 0; attempt < MaxLockAttempts; ++attempt) {
    Descriptor opened(calls_, Retrying([&] { return calls_.open(path, flags, 0666); }));
    if (!opened.IsOpen()) {
      const int error = errno;
      const IoErrorNumber failure = OpeningFailure(error);
      // Another kind of access is tried only after a refusal.
      accessRefused = failure == AccessDenied;
      return Failure{failure, "open", "open the ledger", error};
    }
    Opened found;
    if (calls_.fstat(opened.Get(), &found.status) != 0) {
      const int error = errno;
      return Failure{OpeningFailure(error), "fstat", "look at the opened ledger", error};
    }
    // A ledger is a regular file: a folder, a FIFO, a socket or a device file
    // is no ledger, and reading one could wait or never end.
    if (!S_ISREG(found.status.st_mode)) {
      return Failure{InvalidRequest, "", "take a regular file only", 0};
    }
    if (Find(found.status.st_dev, found.status.st_ino) != nullptr) {
      found.fd = opened.Release();
      return found;
    }
    HeldLock* slot = FreeSlot();
    if (slot == nullptr) return Failure{TooManyOpenFiles, "", "hold one more lock", 0};
    const int locked = Retrying([&] { return calls_.flock(opened.Get(), LOCK_EX | LOCK_NB); });
    if (locked != 0 && errno == EWOULDBLOCK) {
      return Failure{AccessDenied, "flock", "lock the ledger", EWOULDBLOCK};
    }
    // The lock guards the file the name names now: another run may have put
    // its new ledger in place between our opening and our lock, and the file
    // opened would then be the old one. Then let go and open again.
    struct stat named {};
    if (calls_.stat(path, &named) == 0 && named.st_dev == found.status.st_dev &&
        named.st_ino == found.status.st_ino) {
      // A file system without locks still lets the run use the file; the
      // descriptor is kept all the same, so closing works the same way.
      found.fd = opened.Get();
      *slot = HeldLock{std::move(opened), found.status.st_dev, found.status.st_ino};
      return found;
    }
  }
  return Failure{AccessDenied, "stat", "find the locked ledger under its name", 0};
}

LedgerLocks::HeldLock* LedgerLocks::Find(dev_t device, ino_t inode) {
  for (HeldLock& lock : held_) {
    if (lock.fd.IsOpen() && lock.device == device && lock.inode == inode) return &lock;
  }
  return nullptr;
}

LedgerLocks::HeldLock* LedgerLocks::FreeSlot() {
  for (HeldLock& lock : held_) {
    if (!lock.fd.IsOpen()) return &lock;
  }
  return nullptr;
}

int LedgerLocks::HeldFor(dev_t device, ino_t inode) const {
  for (const HeldLock& lock : held_) {
    if (lock.fd.IsOpen() && lock.device == device && lock.inode == inode) return lock.fd.Get();
  }
  return -1;
}

bool LedgerLocks::Holds(int fd) const {
  return fd >= 0 && std::any_of(held_.begin(), held_.end(),
                                [fd](const HeldLock& lock) { return lock.fd.Get() == fd; });
}

int LedgerLocks::MoveTo(dev_t device, ino_t inode, int replacement, dev_t newDevice,
                        ino_t newInode) {
  HeldLock* lock = Find(device, inode);
  if (lock == nullptr) return -1;
  const int previous = lock->fd.Release();
  *lock = HeldLock{Descriptor(calls_, replacement), newDevice, newInode};
  return previous;
}

void LedgerLocks::ReleaseAll() {
  for (HeldLock& lock : held_) lock = HeldLock{};
}

}  // namespace tarvelonix
