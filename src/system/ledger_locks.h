// The locks a run holds on the ledgers it opens: one run per ledger. A lock is
// taken at a ledger's first opening and held until the run ends, across
// closing and opening again, on a descriptor of its own.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <cstddef>

#include "system/descriptor.h"
#include "system/result.h"
#include "system/system_calls.h"

namespace tarvelonix {

// Files a run can hold locked at once: every ledger it opened, until it ends.
inline constexpr std::size_t MaxHeldLocks = 8;
// Openings of a name that another run replaced between the opening and the lock.
inline constexpr int MaxLockAttempts = 8;

// The failure number of an opening the system refused with `error`.
IoErrorNumber OpeningFailure(int error);

class LedgerLocks {
 public:
  explicit LedgerLocks(const SystemCalls& calls) : calls_(calls) {}

  // An opened ledger: its descriptor (the lock's own, or one more of the same
  // file when the run holds its lock already) and what the system says of it.
  struct Opened {
    int fd = -1;
    struct stat status {};
  };

  // Opens `path` with `flags` and makes sure the run holds the file's lock.
  // Only a regular file opens: a folder, a FIFO, a socket or a device file is
  // InvalidRequest, never a wait. Another run's lock is AccessDenied; a name
  // that another run replaced between the opening and the lock is opened
  // again, up to MaxLockAttempts times. A file system without locks still
  // lets the run use the file. `accessRefused`: the system refused this kind
  // of access, so another kind may still be granted. Nothing stays open after
  // a failure.
  Result<Opened> OpenLocked(const char* path, int flags, bool& accessRefused);

  // The lock's descriptor of the file, or -1 when the run holds none.
  int HeldFor(dev_t device, ino_t inode) const;
  // True when `fd` carries one of the run's locks: it stays open until the run ends.
  bool Holds(int fd) const;

  // The lock of the file (device, inode) moves to `replacement`, the file that
  // now bears the ledger's name, known as (newDevice, newInode). Returns the
  // descriptor that carried the lock, given up by the registry (the caller
  // closes it unless a unit still uses it), or -1 when no lock moved.
  [[nodiscard]] int MoveTo(dev_t device, ino_t inode, int replacement, dev_t newDevice,
                           ino_t newInode);

  // Every lock let go.
  void ReleaseAll();

 private:
  struct HeldLock {
    Descriptor fd;
    dev_t device = 0;
    ino_t inode = 0;
  };
  HeldLock* Find(dev_t device, ino_t inode);
  HeldLock* FreeSlot();

  const SystemCalls& calls_;
  std::array<HeldLock, MaxHeldLocks> held_{};
};

}  // namespace tarvelonix
