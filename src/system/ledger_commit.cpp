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
#include <utility>

#include "system/line_reader.h"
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
  // What the run tells of a copy is its state; why one was not kept matters
  // only to the write in place, which asks the placement itself.
  (void)copy_.Save(name, ledgerFd, text);
  return copy_.State();
}

Result<Descriptor> LedgerCommit::Commit(int fd, const char* name, std::string_view text) {
  const HeldSignals held(calls_);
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
    return WriteFailure("", "keep within the file-size limit", EFBIG);
  }
  Result<Descriptor> replaced = TryReplace(fd, name, ledger, text);
  if (!replaced) {
    SaveRecoveryCopy(name, fd, text);
    return replaced;
  }
  if (replaced.Value().IsOpen()) return replaced;
  if (const Result<> inPlace = WriteInPlace(fd, ledger, name, text); !inPlace) {
    return inPlace.Fail();
  }
  return Descriptor();
}

Result<Descriptor> LedgerCommit::TryReplace(int fd, const char* name, const struct stat& ledger,
                                            std::string_view text) {
  // Other names of the same file would keep the old text.
  if (!S_ISREG(ledger.st_mode) || ledger.st_nlink != 1) return Descriptor();
  // Through a symbolic link the ledger is replaced where it really is, so the
  // link stays a link; the real place must still be the file that was read.
  if (calls_.realpath(name, realPath_.data()) == nullptr) return Descriptor();
  struct stat real {};
  if (calls_.stat(realPath_.data(), &real) != 0 || real.st_dev != ledger.st_dev ||
      real.st_ino != ledger.st_ino)
    return Descriptor();
  // In an append-only folder neither the temporary file nor the old name could
  // be taken away again.
  if (FolderAppendOnly(calls_, realPath_.data())) return Descriptor();
  std::size_t length = 0;
  if (!JoinPath(tempPath_, length,
                {std::string_view(
                     realPath_.data(),
                     static_cast<std::size_t>(std::find(realPath_.begin(), realPath_.end(), '\0') -
                                              realPath_.begin())),
                 TemporarySuffix}))
    return Descriptor();
  Descriptor temp(calls_, calls_.mkstemp(tempPath_.data()));
  if (!temp.IsOpen()) return Descriptor();
  if (!KeepsIdentity(fd, temp.Get(), ledger)) {
    DiscardTemporary(std::move(temp));
    return Descriptor();
  }
  Result<> written = WriteWhole(calls_, temp.Get(), text, "write the replacement");
  if (written && calls_.fsync(temp.Get()) != 0) {
    written = WriteFailure("fsync", "sync the replacement", errno);
  }
  if (!written) {
    DiscardTemporary(std::move(temp));
    return written.Fail();
  }
  // The replacement is locked before it takes the ledger's name, so no other
  // run can slip in between.
  (void)calls_.flock(temp.Get(), LOCK_EX | LOCK_NB);
  // A refused rename (a sticky folder, another user's ledger) can still be
  // written in place.
  if (calls_.rename(tempPath_.data(), realPath_.data()) != 0) {
    DiscardTemporary(std::move(temp));
    return Descriptor();
  }
  // The rename reaches the disk with its folder.
  SyncFolderOf(calls_, realPath_.data());
  return temp;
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
    const auto nameLength = static_cast<std::size_t>(
        std::find(attribute, attribute + (namesLength - at), '\0') - attribute);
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
  // hold old text that must not show behind a shorter new one. Where the look
  // cannot finish, every old byte is taken as text. A sparse file's trailing
  // holes are NULs that need no reading.
  const Result<tarvelonix::ContentEnd> found = FindContentEnd(calls_, fd, size, attributeValue_);
  return found && found.Value().whole ? found.Value().end : size;
}

void LedgerCommit::DiscardTemporary(Descriptor temp) {
  calls_.unlink(tempPath_.data());
  temp.Close();
}

Result<> LedgerCommit::WriteInPlace(int fd, const struct stat& ledger, const char* name,
                                    std::string_view text) {
  // A complete copy of the new text stands beside the ledger before any of its
  // bytes change. Without one nothing is written: a second fault (a kill, a
  // limit, a failing disk) could otherwise tear the only text there is.
  if (const Result<> copied = copy_.Save(name, fd, text); !copied) {
    // No folder took it, though no call failed: the write is refused all the same.
    if (copied.Fail().error == 0) return WriteFailure("", "keep a recovery copy first", EIO);
    return copied;
  }
  const off_t oldSize = ledger.st_size;
  const auto newSize = static_cast<off_t>(text.size());
  // Behind a shorter text only the old text's own bytes need overwriting; a
  // tail of NULs after it is no content already.
  const off_t oldEnd = newSize < oldSize ? ContentEnd(fd, oldSize) : oldSize;
  if (BeyondSizeLimit(std::max(newSize, oldEnd))) {
    return WriteFailure("", "keep within the file-size limit", EFBIG);
  }
  // A reader that shares the lock (the export) waits for the instant of the
  // write rather than read it half done.
  const RangeLock locked(calls_, fd);
  if (newSize > oldSize) {
    if (const Result<> reserved = ReserveRoom(fd, oldSize, newSize); !reserved) return reserved;
  }
  if (calls_.lseek(fd, 0, SEEK_SET) < 0) {
    return WriteFailure("lseek", "go to the start of the ledger", errno);
  }
  if (const Result<> written = WriteWhole(calls_, fd, text, "write the ledger in place");
      !written) {
    return written;
  }
  // Behind a shorter text the old end is overwritten with NULs, no content to
  // a reader, before the cut: a cut that fails leaves the new text alone.
  if (newSize < oldEnd) {
    if (const Result<> cleared = WriteZeros(fd, oldEnd - newSize, "clear the old text's end");
        !cleared) {
      return cleared;
    }
  }
  if (calls_.ftruncate(fd, newSize) != 0) {
    return WriteFailure("ftruncate", "cut the ledger to its length", errno);
  }
  if (calls_.fsync(fd) != 0) return WriteFailure("fsync", "sync the ledger", errno);
  copy_.Remove();
  return Done{};
}

Result<> LedgerCommit::ReserveRoom(int fd, off_t oldSize, off_t newSize) {
  // Room for the whole text is taken before the old text changes, so a full
  // disk leaves the ledger as it was.
  if (calls_.fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, newSize) == 0) return Done{};
  if (errno != EOPNOTSUPP && errno != ENOSYS) {
    return WriteFailure("fallocate", "reserve room for the text", errno);
  }
  // Without fallocate the file grows only beyond its old end, by NULs.
  Result<> grown = Done{};
  if (calls_.lseek(fd, oldSize, SEEK_SET) < 0) {
    grown = WriteFailure("lseek", "go to the old end", errno);
  } else {
    grown = WriteZeros(fd, newSize - oldSize, "grow the ledger by NULs");
  }
  if (!grown) (void)calls_.ftruncate(fd, oldSize);
  return grown;
}

Result<> LedgerCommit::WriteZeros(int fd, off_t count, std::string_view step) {
  for (off_t left = count; left > 0;) {
    const auto chunk =
        static_cast<std::size_t>(std::min<off_t>(left, static_cast<off_t>(Zeros.size())));
    if (Result<> written = WriteWhole(calls_, fd, std::string_view(Zeros.data(), chunk), step);
        !written) {
      return written;
    }
    left -= static_cast<off_t>(chunk);
  }
  return Done{};
}

}  // namespace tarvelonix
