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
// - A commit that fails keeps the new text in a recovery copy: <name>.unsaved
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

#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <climits>
#include <cstddef>
#include <string_view>

#include "system/system_calls.h"

namespace tarvelonix {

// Room for the longest ledger (500 lines of 80 characters and CR LF) and more.
inline constexpr std::size_t LedgerTextCapacity = 65536;
inline constexpr std::size_t MaxPathLength = PATH_MAX;
inline constexpr std::string_view RecoverySuffix = ".unsaved";
// The copies beside one ledger: .unsaved, then .unsaved.1 to .unsaved.99.
inline constexpr int MaxRecoveryNumber = 99;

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

// Where a recovery copy went: nowhere tried yet, a path, or nowhere possible.
enum class RecoveryState { None, Kept, NotKept };

class LedgerCommit {
 public:
  // Keeps one descriptor in reserve, so that a run that has used up its
  // open-file limit still has one for the recovery copy of its typed entries.
  explicit LedgerCommit(const SystemCalls& calls);
  ~LedgerCommit();
  LedgerCommit(const LedgerCommit&) = delete;
  LedgerCommit& operator=(const LedgerCommit&) = delete;

  // The result of a commit: error 0 when the ledger holds the new text, else
  // the errno of the failure (the ledger then holds its old text, except after
  // a failed write or sync in place, where the recovery copy holds the new).
  // replacedBy is the descriptor of the replacement when the ledger was
  // replaced (locked, open for reading and writing), else -1.
  struct Result {
    int error = 0;
    int replacedBy = -1;
  };

  // Commits `text` to the ledger open as `fd` under `name` (NUL-ended, as the
  // run opened it). Signals are held throughout.
  Result Commit(int fd, const char* name, std::string_view text);

  // Saves `text` as a recovery copy of the ledger `name`, open as `ledgerFd`
  // (-1: not known, and the copy is owner-only). Sets and returns the state;
  // the path is RecoveryPath().
  RecoveryState SaveRecoveryCopy(const char* name, int ledgerFd, std::string_view text);

  RecoveryState Recovery() const { return recovery_; }
  // The path of the recovery copy kept last, as the run opened it.
  std::string_view RecoveryPath() const;

 private:
  enum class Replace { Done, NotPossible, Failed };

  Replace TryReplace(int fd, const char* name, const struct stat& ledger, std::string_view text,
                     Result& result);
  bool KeepsIdentity(int fd, int temp, const struct stat& ledger);
  int WriteInPlace(int fd, const struct stat& ledger, const char* name, std::string_view text);
  // True when the process may not make a file of `size` bytes (RLIMIT_FSIZE).
  static bool BeyondSizeLimit(off_t size);
  // True when the folder of `path` is append-only (chattr +a): nothing made in
  // it can be removed or renamed again.
  bool FolderAppendOnly(const char* path);
  // Where the old text ends: trailing NULs and Ctrl-Z left out.
  off_t ContentEnd(int fd, off_t size);
  static void FolderOf(const char* path, char (&folder)[MaxPathLength]);
  int ReserveRoom(int fd, off_t oldSize, off_t newSize);
  void DiscardTemporary(int temp);
  int WriteAll(int fd, std::string_view text);
  // Writes `count` NUL bytes at the descriptor's position.
  int WriteZeros(int fd, off_t count);
  void SyncFolderOf(const char* path);
  // Creates the copy in `folder` (empty: the ledger's own folder), trying
  // .unsaved, .unsaved.1, ... Returns false when the folder takes nothing.
  // `acl`: the ledger's access ACL, carried whole, or the copy is owner-only.
  bool SaveIn(std::string_view folder, const char* name, mode_t mode, gid_t group,
              std::string_view acl, std::string_view text);
  bool MakeStateFolder(std::array<char, MaxPathLength>& folder, std::size_t& length);

  const SystemCalls& calls_;
  RecoveryState recovery_ = RecoveryState::None;
  // Working room, uninitialised until used: paths, and extended attributes.
  std::array<char, MaxPathLength> realPath_;
  std::array<char, MaxPathLength> tempPath_;
  std::array<char, MaxPathLength> recoveryPath_;
  std::size_t recoveryLength_ = 0;
  // The first failure of the last recovery copy that could not be kept.
  int copyError_ = 0;
  // The descriptor held in reserve (on /dev/null), given up for a recovery
  // copy that finds no other; -1 once spent.
  int spare_ = -1;
  std::array<char, 4096> attributeNames_;
  std::array<char, 4096> tempAttributeNames_;
  std::array<char, 8192> attributeValue_;
};

// The part of a commit error that the fatal stop shows: a full disk or a
// refused write.
bool IsDiskFull(int error);

}  // namespace tarvelonix
