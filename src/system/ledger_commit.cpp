// The commit: replace when the ledger's identity can be kept, else in place
// behind a recovery copy; signals held throughout.
#include "system/ledger_commit.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "system/stop_signals.h"

namespace tarvelonix {

namespace {

constexpr std::string_view LineEnd = "\r\n";
constexpr std::string_view TemporarySuffix = ".XXXXXX";

// Inode flags that a replacement must never take (it could then not be
// renamed or written), and that keep a ledger from being replaced anyway.
constexpr int UnmovableFlags = FS_APPEND_FL | FS_IMMUTABLE_FL;

// NUL bytes at the end of a ledger are no content to a reader, so a ledger
// extended by them still reads as its old text.
constexpr std::array<char, 4096> Zeros{};

// Holds an open-file-description write lock on the whole ledger while it
// lives, when it can have it at once. It never waits: a reader that keeps its
// share (one stopped by Ctrl-Z) must not hold up a commit whose signals are
// held. Unlocked, the write goes ahead all the same, and such a reader finds
// the file changed once it has read it, and reads it again.
class RangeLock {
 public:
  RangeLock(const SystemCalls& calls, int fd) : calls_(calls), fd_(fd) {
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    locked_ = calls_.lockRange(fd_, F_OFD_SETLK, &whole) == 0;
  }
  ~RangeLock() {
    if (!locked_) return;
    struct flock whole {};
    whole.l_type = F_UNLCK;
    whole.l_whence = SEEK_SET;
    (void)calls_.lockRange(fd_, F_OFD_SETLK, &whole);
  }
  RangeLock(const RangeLock&) = delete;
  RangeLock& operator=(const RangeLock&) = delete;

 private:
  const SystemCalls& calls_;
  int fd_;
  bool locked_ = false;
};

}  // namespace

bool LedgerText::Append(std::string_view bytes) {
  if (bytes.size() > bytes_.size() - length_) return false;
  std::copy(bytes.begin(), bytes.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(length_));
  length_ += bytes.size();
  return true;
}

bool LedgerText::AppendLine(std::string_view line) {
  // One test of the room and one copy: a ledger's text is made of 500 of these.
  if (line.size() + LineEnd.size() > bytes_.size() - length_) return false;
  char* at =
      std::copy(line.begin(), line.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(length_));
  at[0] = '\r';
  at[1] = '\n';
  length_ += line.size() + LineEnd.size();
  return true;
}

HeldSignals::HeldSignals(const SystemCalls& calls) : calls_(calls) {
  const sigset_t held = TerminatingSignalSet();
  held_ = calls_.sigprocmask(SIG_BLOCK, &held, &previous_) == 0;
}

HeldSignals::~HeldSignals() {
  if (held_) calls_.sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

RecoveryState LedgerCommit::SaveRecoveryCopy(const char* name, int ledgerFd,
                                             std::string_view text) {
  return copy_.Save(name, ledgerFd, text);
}

Result<int> LedgerCommit::Commit(int fd, const char* name, std::string_view text) {
  const HeldSignals held(calls_);
  const auto failed = [](int error, std::string_view step) -> Result<int> {
    return Failure{IsDiskFull(error) ? DiskFull : WriteRefused, "", step, error};
  };
  struct stat ledger {};
  if (calls_.fstat(fd, &ledger) != 0) {
    const int error = errno;
    SaveRecoveryCopy(name, -1, text);
    return Failure{WriteRefused, "fstat", "look at the ledger", error};
  }
  // A text longer than the process may write is refused before a byte
  // changes, rather than cut off at the limit.
  if (BeyondSizeLimit(static_cast<off_t>(text.size()))) {
    SaveRecoveryCopy(name, fd, text);
    return failed(EFBIG, "keep within the file-size limit");
  }
  Attempt attempt;
  switch (TryReplace(fd, name, ledger, text, attempt)) {
    case Replace::Done:
      return attempt.replacedBy;
    case Replace::Failed:
      SaveRecoveryCopy(name, fd, text);
      return failed(attempt.error, "write the replacement");
    case Replace::NotPossible:
      break;
  }
  const int error = WriteInPlace(fd, ledger, name, text);
  if (error != 0) return failed(error, "write the ledger in place");
  return -1;
}

LedgerCommit::Replace LedgerCommit::TryReplace(int fd, const char* name, const struct stat& ledger,
                                               std::string_view text, Attempt& result) {
  // Other names of the same file would keep the old text.
  if (!S_ISREG(ledger.st_mode) || ledger.st_nlink != 1) return Replace::NotPossible;
  // Through a symbolic link the ledger is replaced where it really is, so the
  // link stays a link; the real place must still be the file that was read.
  if (calls_.realpath(name, realPath_.data()) == nullptr) return Replace::NotPossible;
  struct stat real {};
  if (calls_.stat(realPath_.data(), &real) != 0 || real.st_dev != ledger.st_dev ||
      real.st_ino != ledger.st_ino)
    return Replace::NotPossible;
  // In an append-only folder neither the temporary file nor the old name could
  // be taken away again.
  if (FolderAppendOnly(calls_, realPath_.data())) return Replace::NotPossible;
  std::size_t length = 0;
  if (!JoinPath(tempPath_, length,
                {std::string_view(realPath_.data(), ::strnlen(realPath_.data(), realPath_.size())),
                 TemporarySuffix}))
    return Replace::NotPossible;
  const int temp = calls_.mkstemp(tempPath_.data());
  if (temp < 0) return Replace::NotPossible;
  if (!KeepsIdentity(fd, temp, ledger)) {
    DiscardTemporary(temp);
    return Replace::NotPossible;
  }
  int error = WriteWhole(calls_, temp, text);
  if (error == 0 && calls_.fsync(temp) != 0) error = errno;
  if (error != 0) {
    DiscardTemporary(temp);
    result.error = error;
    return Replace::Failed;
  }
  // The replacement is locked before it takes the ledger's name, so no other
  // run can slip in between.
  (void)calls_.flock(temp, LOCK_EX | LOCK_NB);
  // A refused rename (a sticky folder, another user's ledger) can still be
  // written in place.
  if (calls_.rename(tempPath_.data(), realPath_.data()) != 0) {
    DiscardTemporary(temp);
    return Replace::NotPossible;
  }
  // The rename reaches the disk with its folder.
  SyncFolderOf(calls_, realPath_.data());
  result.replacedBy = temp;
  return Replace::Done;
}

bool LedgerCommit::KeepsIdentity(int fd, int temp, const struct stat& ledger) {
  struct stat made {};
  if (calls_.fstat(temp, &made) != 0) return false;
  // A refused fchown (another user's ledger, a setgid folder) means the
  // replacement would change hands: the ledger is written in place instead.
  if ((made.st_uid != ledger.st_uid || made.st_gid != ledger.st_gid) &&
      calls_.fchown(temp, ledger.st_uid, ledger.st_gid) != 0)
    return false;
  // Every extended attribute goes over, the access ACL among them, before the
  // permission bits: with an ACL the group bits are its mask, and fchmod with
  // the ledger's bits then sets that same mask.
  ssize_t listed = calls_.flistxattr(fd, attributeNames_.data(), attributeNames_.size());
  if (listed < 0) {
    if (errno != ENOTSUP) return false;
    listed = 0;
  }
  const std::size_t namesLength = static_cast<std::size_t>(listed);
  for (std::size_t at = 0; at < namesLength;) {
    const char* attribute = attributeNames_.data() + at;
    const std::size_t nameLength = ::strnlen(attribute, namesLength - at);
    const ssize_t size =
        calls_.fgetxattr(fd, attribute, attributeValue_.data(), attributeValue_.size());
    if (size < 0 || calls_.fsetxattr(temp, attribute, attributeValue_.data(),
                                     static_cast<std::size_t>(size), 0) != 0)
      return false;
    at += nameLength + 1;
  }
  // The flags chattr sets (no dump, no atime, ...) go over too, or the ledger
  // is not replaced.
  int ledgerFlags = 0;
  if (calls_.inodeFlags(fd, FS_IOC_GETFLAGS, &ledgerFlags) == 0) {
    int tempFlags = 0;
    if ((ledgerFlags & UnmovableFlags) != 0 ||
        calls_.inodeFlags(temp, FS_IOC_GETFLAGS, &tempFlags) != 0)
      return false;
    if (tempFlags != ledgerFlags &&
        (calls_.inodeFlags(temp, FS_IOC_SETFLAGS, &ledgerFlags) != 0 ||
         calls_.inodeFlags(temp, FS_IOC_GETFLAGS, &tempFlags) != 0 || tempFlags != ledgerFlags))
      return false;
  }
  if (calls_.fchmod(temp, ledger.st_mode & 07777) != 0) return false;
  if (calls_.fstat(temp, &made) != 0 || made.st_uid != ledger.st_uid ||
      made.st_gid != ledger.st_gid || (made.st_mode & 07777) != (ledger.st_mode & 07777))
    return false;
  // Nothing more either: an ACL the folder hands to new files would widen or
  // narrow access.
  ssize_t tempListed =
      calls_.flistxattr(temp, tempAttributeNames_.data(), tempAttributeNames_.size());
  if (tempListed < 0) {
    if (errno != ENOTSUP) return false;
    tempListed = 0;
  }
  return tempListed == listed;
}

bool LedgerCommit::BeyondSizeLimit(off_t size) {
  struct rlimit limit {};
  return calls_.getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
         static_cast<rlim_t>(size) > limit.rlim_cur;
}

off_t LedgerCommit::ContentEnd(int fd, off_t size) {
  // Ctrl-Z and NULs at the end are no content: only the bytes before them
  // hold old text that must not show behind a shorter new one.
  for (off_t end = size; end > 0;) {
    const auto chunk =
        static_cast<std::size_t>(std::min<off_t>(end, static_cast<off_t>(attributeValue_.size())));
    const off_t from = end - static_cast<off_t>(chunk);
    const ssize_t got = calls_.pread(fd, attributeValue_.data(), chunk, from);
    if (got != static_cast<ssize_t>(chunk)) return size;
    std::size_t i = chunk;
    while (i > 0 && (attributeValue_[i - 1] == '\0' || attributeValue_[i - 1] == 26)) --i;
    if (i > 0) return from + static_cast<off_t>(i);
    end = from;
  }
  return 0;
}

void LedgerCommit::DiscardTemporary(int temp) {
  calls_.unlink(tempPath_.data());
  calls_.close(temp);
}

int LedgerCommit::WriteInPlace(int fd, const struct stat& ledger, const char* name,
                               std::string_view text) {
  // A complete copy of the new text stands beside the ledger before any of its
  // bytes change. Without one nothing is written: a second fault (a kill, a
  // limit, a failing disk) could otherwise tear the only text there is.
  SaveRecoveryCopy(name, fd, text);
  if (copy_.State() != RecoveryState::Kept) return copy_.Error() != 0 ? copy_.Error() : EIO;
  const off_t oldSize = ledger.st_size;
  const auto newSize = static_cast<off_t>(text.size());
  // Behind a shorter text only the old text's own bytes need overwriting; a
  // tail of NULs after it is no content already.
  const off_t oldEnd = newSize < oldSize ? ContentEnd(fd, oldSize) : oldSize;
  if (BeyondSizeLimit(std::max(newSize, oldEnd))) return EFBIG;
  // A reader that shares the lock (the export) waits for the instant of the
  // write rather than read it half done.
  const RangeLock locked(calls_, fd);
  if (newSize > oldSize) {
    if (const int error = ReserveRoom(fd, oldSize, newSize); error != 0) return error;
  }
  if (calls_.lseek(fd, 0, SEEK_SET) < 0) return errno;
  if (const int error = WriteWhole(calls_, fd, text); error != 0) return error;
  // Behind a shorter text the old end is overwritten with NULs, no content to
  // a reader, before the cut: a cut that fails leaves the new text alone.
  if (newSize < oldEnd) {
    if (const int error = WriteZeros(fd, oldEnd - newSize); error != 0) return error;
  }
  if (calls_.ftruncate(fd, newSize) != 0) return errno;
  if (calls_.fsync(fd) != 0) return errno;
  copy_.Remove();
  return 0;
}

int LedgerCommit::ReserveRoom(int fd, off_t oldSize, off_t newSize) {
  // Room for the whole text is taken before the old text changes, so a full
  // disk leaves the ledger as it was.
  if (calls_.fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, newSize) == 0) return 0;
  if (errno != EOPNOTSUPP && errno != ENOSYS) return errno;
  // Without fallocate the file grows only beyond its old end, by NULs.
  const int error =
      calls_.lseek(fd, oldSize, SEEK_SET) < 0 ? errno : WriteZeros(fd, newSize - oldSize);
  if (error != 0) (void)calls_.ftruncate(fd, oldSize);
  return error;
}

int LedgerCommit::WriteZeros(int fd, off_t count) {
  int error = 0;
  for (off_t left = count; left > 0 && error == 0;) {
    const auto chunk =
        static_cast<std::size_t>(std::min<off_t>(left, static_cast<off_t>(Zeros.size())));
    error = WriteWhole(calls_, fd, std::string_view(Zeros.data(), chunk));
    left -= static_cast<off_t>(chunk);
  }
  return error;
}

}  // namespace tarvelonix
