// The recovery copy: where the complete new text of a ledger goes when the
// ledger cannot take it, and how the copy is made so that it lets in nobody
// the ledger keeps out. The commit (ledger_commit.h) keeps one before it
// writes a ledger in place, and whenever it fails.
//
// A commit that fails keeps the new text in a recovery copy: <name>.unsaved
//   (or .unsaved.1, .unsaved.2, ...) beside the ledger with the ledger's
//   permission bits (the group's only where the copy can take the ledger's
//   group; the ledger's whole access ACL with them; owner-only where the group
//   or the ACL cannot go over, where the bits keep the group out, and beside a
//   symbolic link to the ledger; never in an append-only folder), else
//   owner-only in $XDG_STATE_HOME/tarvelonix (by default
//   ~/.local/state/tarvelonix; only when that folder is the user's own, no
//   link, mode 0700), else owner-only in $TMPDIR, else in /tmp; always a new
//   file, created exclusively, never through a symbolic link. One descriptor
//   is held in reserve for it from the start.
#pragma once

#include <sys/types.h>

#include <array>
#include <climits>
#include <cstddef>
#include <initializer_list>
#include <string_view>

#include "system/descriptor.h"
#include "system/result.h"
#include "system/system_calls.h"

namespace tarvelonix {

inline constexpr std::size_t MaxPathLength = PATH_MAX;
inline constexpr std::string_view RecoverySuffix = ".unsaved";
// The copies beside one ledger: .unsaved, then .unsaved.1 to .unsaved.99.
inline constexpr int MaxRecoveryNumber = 99;
// As many copies as there are names for them.
inline constexpr std::size_t MaxRecoveryCopies = MaxRecoveryNumber + 1;

// Where a recovery copy went: nowhere tried yet, a path, or nowhere possible.
enum class RecoveryState { None, Kept, NotKept };

// The part of a write error that the fatal stop shows: a full disk or a
// refused write.
bool IsDiskFull(int error);
// The failure of a step that writes: DiskFull for a full disk or quota, else
// WriteRefused, with the call, the step and errno.
Failure WriteFailure(std::string_view call, std::string_view step, int error);

// The steps the commit and the copy share.
// Writes all of `text` at the descriptor's position. A failure names `step`,
// the write and its errno (EIO for a write that takes nothing); the bytes
// written before it stay written.
Result<> WriteWhole(const SystemCalls& calls, int fd, std::string_view text, std::string_view step);
// Syncs the folder of `path`, best effort: one that cannot be synced still
// holds the complete file.
void SyncFolderOf(const SystemCalls& calls, const char* path);
// True when the folder of `path` is append-only (chattr +a): nothing made in
// it can be removed or renamed again.
bool FolderAppendOnly(const SystemCalls& calls, const char* path);
// Copies the parts into `into`, NUL-ended; false when they do not fit.
bool JoinPath(std::array<char, MaxPathLength>& into, std::size_t& length,
              std::initializer_list<std::string_view> parts);

class RecoveryPlacement {
 public:
  explicit RecoveryPlacement(const SystemCalls& calls) : calls_(calls) {}
  RecoveryPlacement(const RecoveryPlacement&) = delete;
  RecoveryPlacement& operator=(const RecoveryPlacement&) = delete;

  // Keeps one descriptor in reserve (once; later calls do nothing), so that a
  // run that has used up its open-file limit still has one for the recovery
  // copy of its typed entries. Called before a ledger that may be written is
  // opened; a program that only reads ledgers never holds one.
  void ReserveDescriptor();

  // Saves `text` as a recovery copy of the ledger `name`, open as `ledgerFd`
  // (-1: not known, and the copy is owner-only). Signals are held while it is
  // written. Sets State() (Kept or NotKept) and Path(). A copy not kept fails
  // with the first failure a call met on the way (DiskFull or WriteRefused,
  // the call, errno), errno 0 when none did (no folder would take it); a copy
  // that failed half written is removed again.
  Result<> Save(const char* name, int ledgerFd, std::string_view text);
  // The copy kept last is removed: the ledger took its text after all.
  void Remove();

  RecoveryState State() const { return state_; }
  // The path of the copy kept last, as the run opened it.
  std::string_view Path() const { return {path_.data(), length_}; }

 private:
  // Creates the copy in `folder` (empty: the ledger's own folder), trying
  // .unsaved, .unsaved.1, ... Fails when the folder takes nothing, with the
  // failure met there (errno 0 when no call failed: every name taken, or too
  // long). `acl`: the ledger's access ACL, carried whole, or the copy is
  // owner-only.
  Result<> SaveIn(std::string_view folder, const char* name, mode_t mode, gid_t group,
                  std::string_view acl, std::string_view text);
  bool MakeStateFolder(std::array<char, MaxPathLength>& folder, std::size_t& length);

  const SystemCalls& calls_;
  RecoveryState state_ = RecoveryState::None;
  std::array<char, MaxPathLength> path_;
  std::size_t length_ = 0;
  // The descriptor held in reserve (on /dev/null), given up for a copy that
  // finds no other; closed once spent.
  Descriptor spare_;
  bool reserved_ = false;
  // The ledger's access ACL, uninitialised until read.
  std::array<char, 8192> acl_;
};

}  // namespace tarvelonix
