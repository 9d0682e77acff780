// The commit of a ledger's new text to the disk, and the recovery copy that
// keeps the text when the ledger cannot take it.
//
// What a commit guarantees, whatever single fault meets it (a refused or failed
// call, a full disk, a kill at any call, a signal, another run or user):
// - The whole new text is in memory before any byte on the disk changes, and
//   one call commits it. Closing a file, the end of a run and a fatal stop never
//   commit.
// - A text longer than the file-size limit (RLIMIT_FSIZE) is refused (EFBIG)
//   before anything is written; SIGXFSZ is ignored by the program, so the
//   limit is a failed write, never a kill.
// - The ledger is replaced (temporary file beside it, synced, renamed over it,
//   the folder synced) only when the replacement carries the ledger's owner,
//   group, permission bits, inode flags (chattr) and every extended attribute,
//   ACLs included, and the folder is not append-only.
// - Otherwise the ledger is written in place: a complete recovery copy of the
//   new text is written and synced first, and without one nothing is written
//   (the ledger keeps its old text and the copy is NotKept); room for the
//   whole text is reserved before an old byte changes (a full disk leaves the
//   old text), then, under an open-file-description write lock when no
//   reader holds its share (it is never waited for), the text is written (NULs over the rest of a
//   longer old text, up to that text's end, not over a tail of NULs), the file cut to its length
//   and synced, and the copy removed. Only a kill can then leave a torn ledger, and only beside a
//   complete copy.
// - Every catchable terminating signal (TerminatingSignalSet) is held for the
//   whole commit, so none leaves a temporary file; each acts once the ledger
//   is wholly new or wholly old.
// - A commit that fails keeps the new text in a recovery copy (recovery_placement.h).
#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <climits>
#include <cstddef>
#include <string_view>

#include "system/descriptor.h"
#include "system/recovery_placement.h"
#include "system/result.h"
#include "system/system_calls.h"

namespace tarvelonix {

// Room for the longest ledger (500 lines of 80 characters and CR LF) and more.
inline constexpr std::size_t LedgerTextCapacity = 65536;

// A whole file's text, CR LF lines, composed before anything is written.
// Fixed room; its bytes are left uninitialised until written.
class LedgerText {
 public:
  LedgerText() noexcept {}
  // False, leaving the text as it was, when the line and its CR LF do not fit.
  bool AppendLine(std::string_view line);
  bool Append(std::string_view bytes);
  void Clear() { length_ = 0; }
  std::string_view View() const { return {bytes_.data(), length_}; }

 private:
  std::array<char, LedgerTextCapacity> bytes_;
  std::size_t length_ = 0;
};

// Blocks every catchable terminating signal while it lives; on going away the
// mask is put back and a signal that arrived meanwhile acts.
class HeldSignals {
 public:
  explicit HeldSignals(const SystemCalls& calls);
  ~HeldSignals();
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  const SystemCalls& calls_;
  sigset_t previous_{};
  bool held_ = false;
};

class LedgerCommit {
 public:
  explicit LedgerCommit(const SystemCalls& calls) : calls_(calls), copy_(calls) {}
  // Before a ledger that may be written is opened: see RecoveryPlacement.
  void ReserveRecoveryDescriptor() { copy_.ReserveDescriptor(); }
  LedgerCommit(const LedgerCommit&) = delete;
  LedgerCommit& operator=(const LedgerCommit&) = delete;

  // Commits `text` to the ledger open as `fd` under `name` (NUL-ended, as the
  // run opened it). Signals are held throughout. The value is the descriptor
  // of the replacement when the ledger was replaced (locked, open for reading
  // and writing), handed to the caller, who now owns it; else none (not
  // open): written in place, and `fd` is still the ledger. A failure carries
  // DiskFull or WriteRefused, the call, the step and errno; the ledger then
  // holds its old text, except after a failed write or sync in place, where
  // the recovery copy holds the new.
  Result<Descriptor> Commit(int fd, const char* name, std::string_view text);

  // Saves `text` as a recovery copy of the ledger `name`, open as `ledgerFd`
  // (-1: not known, and the copy is owner-only). Sets and returns the state;
  // the path is RecoveryPath().
  RecoveryState SaveRecoveryCopy(const char* name, int ledgerFd, std::string_view text);

  RecoveryState Recovery() const { return copy_.State(); }
  // The path of the recovery copy kept last, as the run opened it.
  std::string_view RecoveryPath() const { return copy_.Path(); }

 private:
  // The replacement, renamed over the ledger and locked; none (not open) when
  // the ledger cannot be replaced and is to be written in place, the
  // temporary file gone again. A failure to write or sync the replacement
  // leaves the ledger and its folder as they were.
  Result<Descriptor> TryReplace(int fd, const char* name, const struct stat& ledger,
                                std::string_view text);
  // Whether the temporary file `temp` took the ledger's identity: a step the
  // system refuses is no failure, only a ledger to be written in place.
  bool KeepsIdentity(int fd, int temp, const struct stat& ledger);
  // The write in place behind a recovery copy; a failure before the text is
  // written leaves the old text (and, with a copy kept, the new one beside it).
  Result<> WriteInPlace(int fd, const struct stat& ledger, const char* name, std::string_view text);
  // True when the process may not make a file of `size` bytes (RLIMIT_FSIZE).
  bool BeyondSizeLimit(off_t size);
  // Where the old text ends: trailing NULs and Ctrl-Z left out.
  off_t ContentEnd(int fd, off_t size);
  // Room on the disk for `newSize` bytes; a failure leaves the file at
  // `oldSize`.
  Result<> ReserveRoom(int fd, off_t oldSize, off_t newSize);
  // Removes the temporary file, then closes it.
  void DiscardTemporary(Descriptor temp);
  // Writes `count` NUL bytes at the descriptor's position; a failure names `step`.
  Result<> WriteZeros(int fd, off_t count, std::string_view step);

  const SystemCalls& calls_;
  // Working room, uninitialised until used: paths, and extended attributes.
  std::array<char, MaxPathLength> realPath_;
  std::array<char, MaxPathLength> tempPath_;
  std::array<char, 4096> attributeNames_;
  std::array<char, 4096> tempAttributeNames_;
  std::array<char, 8192> attributeValue_;
  RecoveryPlacement copy_;
};

}  // namespace tarvelonix
