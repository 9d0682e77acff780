// A small file a companion program keeps beside a ledger (LEDGER.cleared):
// read whole, and replaced whole with the care a ledger is (a temporary file
// beside it, synced, renamed over it, the folder synced; the ledger's owner,
// group and permission bits; every terminating signal held meanwhile), so
// that a reader, a kill or a full disk only ever finds the old text or the
// new. Runs that keep one take the ledger's lock first, so that two of them,
// or one and a run writing the ledger, never overlap.
#pragma once

#include <sys/stat.h>

#include <array>
#include <cstddef>
#include <string_view>

#include "system/descriptor.h"
#include "system/result.h"
#include "system/system_calls.h"

namespace tarvelonix {

// What a side file may hold: 1000 lines of 64 bytes.
inline constexpr std::size_t SideFileCapacity = 64 * 1024;

class SideFileText {
 public:
  // Reads the regular file at `path` whole. Ok with `Exists()` false when
  // there is none; a failure for a file that is no regular file (InvalidRequest),
  // larger than the capacity (ReadFailed, EFBIG) or cannot be read.
  Result<> Read(const SystemCalls& calls, const char* path);
  bool Exists() const { return exists_; }
  std::string_view View() const { return {bytes_.data(), length_}; }

 private:
  std::array<char, SideFileCapacity + 1> bytes_{};
  std::size_t length_ = 0;
  bool exists_ = false;
};

// The ledger at `ledgerPath` opened for reading and locked as a run writing it
// locks it; AccessDenied when another run holds it, without waiting. The
// lock lasts while the descriptor is open; `ledger` is what the system says
// of the file.
Result<Descriptor> LockLedgerForSideFile(const SystemCalls& calls, const char* ledgerPath,
                                         struct stat& ledger);

// Replaces the file at `path` by `text`, with the owner, group and permission
// bits of `like` (the ledger). A failure leaves the old file as it was (and
// no temporary file).
Result<> ReplaceSideFile(const SystemCalls& calls, const char* path, std::string_view text,
                         const struct stat& like);

}  // namespace tarvelonix
