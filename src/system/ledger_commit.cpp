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
constexpr std::string_view StateFolderName = "/tarvelonix";
constexpr std::string_view StateHomeDefault = "/.local/state";
constexpr mode_t PrivateMode = 0600;
constexpr mode_t PrivateFolderMode = 0700;
constexpr gid_t AnyGroup = static_cast<gid_t>(-1);
constexpr const char* AccessAclName = "system.posix_acl_access";

// The bits with the group allowed no more than everybody else.
mode_t GroupAsOthers(mode_t mode) { return (mode & ~mode_t{070}) | ((mode & 07) << 3); }

// Bits that let everybody else do what the owning group may not: the group is
// kept out, and a copy in another group would let its members in as others.
bool KeepsOutItsGroup(mode_t mode) { return ((mode & 07) & ~((mode >> 3) & 07)) != 0; }

// Inode flags that a replacement must never take (it could then not be
// renamed or written), and that keep a ledger from being replaced anyway.
constexpr int UnmovableFlags = FS_APPEND_FL | FS_IMMUTABLE_FL;

// NUL bytes at the end of a ledger are no content to a reader, so a ledger
// extended by them still reads as its old text.
constexpr std::array<char, 4096> Zeros{};

// Copies the parts into `into`, NUL-ended; false when they do not fit.
bool JoinPath(std::array<char, MaxPathLength>& into, std::size_t& length,
              std::initializer_list<std::string_view> parts) {
  length = 0;
  for (std::string_view part : parts) {
    if (length + part.size() >= into.size()) return false;
    std::copy(part.begin(), part.end(), into.begin() + static_cast<std::ptrdiff_t>(length));
    length += part.size();
  }
  into[length] = '\0';
  return true;
}

// An environment value that names a folder: absolute, else none.
std::string_view AbsoluteFolder(const char* variable) {
  const char* value = std::getenv(variable);
  if (value == nullptr || value[0] != '/') return {};
  std::string_view folder(value);
  while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
  return folder;
}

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

LedgerCommit::LedgerCommit(const SystemCalls& calls) : calls_(calls) {
  spare_ = calls_.open("/dev/null", O_RDONLY | O_CLOEXEC, 0);
}

LedgerCommit::~LedgerCommit() {
  if (spare_ >= 0) calls_.close(spare_);
}

bool IsDiskFull(int error) { return error == ENOSPC || error == EDQUOT; }

std::string_view LedgerCommit::RecoveryPath() const {
  return {recoveryPath_.data(), recoveryLength_};
}

LedgerCommit::Result LedgerCommit::Commit(int fd, const char* name, std::string_view text) {
  const HeldSignals held(calls_);
  Result result;
  struct stat ledger {};
  if (calls_.fstat(fd, &ledger) != 0) {
    result.error = errno;
    SaveRecoveryCopy(name, -1, text);
    return result;
  }
  // A text longer than the process may write is refused before a byte
  // changes, rather than cut off at the limit.
  if (BeyondSizeLimit(static_cast<off_t>(text.size()))) {
    result.error = EFBIG;
    SaveRecoveryCopy(name, fd, text);
    return result;
  }
  switch (TryReplace(fd, name, ledger, text, result)) {
    case Replace::Done:
      return result;
    case Replace::Failed:
      SaveRecoveryCopy(name, fd, text);
      return result;
    case Replace::NotPossible:
      break;
  }
  result.error = WriteInPlace(fd, ledger, name, text);
  return result;
}

LedgerCommit::Replace LedgerCommit::TryReplace(int fd, const char* name, const struct stat& ledger,
                                               std::string_view text, Result& result) {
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
  if (FolderAppendOnly(realPath_.data())) return Replace::NotPossible;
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
  int error = WriteAll(temp, text);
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
  SyncFolderOf(realPath_.data());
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
  return ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
         static_cast<rlim_t>(size) > limit.rlim_cur;
}

bool LedgerCommit::FolderAppendOnly(const char* path) {
  char folder[MaxPathLength];
  FolderOf(path, folder);
  const int fd = calls_.open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return false;
  int flags = 0;
  const bool appendOnly =
      calls_.inodeFlags(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL) != 0;
  calls_.close(fd);
  return appendOnly;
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
  if (recovery_ != RecoveryState::Kept) return copyError_ != 0 ? copyError_ : EIO;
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
  if (const int error = WriteAll(fd, text); error != 0) return error;
  // Behind a shorter text the old end is overwritten with NULs, no content to
  // a reader, before the cut: a cut that fails leaves the new text alone.
  if (newSize < oldEnd) {
    if (const int error = WriteZeros(fd, oldEnd - newSize); error != 0) return error;
  }
  if (calls_.ftruncate(fd, newSize) != 0) return errno;
  if (calls_.fsync(fd) != 0) return errno;
  if (recovery_ == RecoveryState::Kept) {
    calls_.unlink(recoveryPath_.data());
    SyncFolderOf(recoveryPath_.data());
    recovery_ = RecoveryState::None;
    recoveryLength_ = 0;
  }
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
    error = WriteAll(fd, std::string_view(Zeros.data(), chunk));
    left -= static_cast<off_t>(chunk);
  }
  return error;
}

int LedgerCommit::WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = calls_.write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A write that takes nothing would be tried for ever.
    if (n == 0) return EIO;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

void LedgerCommit::FolderOf(const char* path, char (&folder)[MaxPathLength]) {
  const std::size_t length = ::strnlen(path, sizeof folder - 1);
  std::copy_n(path, length, folder);
  folder[length] = '\0';
  char* slash = std::strrchr(folder, '/');
  if (slash == nullptr) {
    folder[0] = '.';
    folder[1] = '\0';
  } else {
    slash[slash == folder ? 1 : 0] = '\0';
  }
}

void LedgerCommit::SyncFolderOf(const char* path) {
  // Best effort: a folder that cannot be synced still holds the complete file.
  char folder[MaxPathLength];
  FolderOf(path, folder);
  const int fd = calls_.open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return;
  (void)calls_.fsync(fd);
  calls_.close(fd);
}

RecoveryState LedgerCommit::SaveRecoveryCopy(const char* name, int ledgerFd,
                                             std::string_view text) {
  // Ctrl-C while the copy is written would leave half a copy behind.
  const HeldSignals held(calls_);
  recovery_ = RecoveryState::NotKept;
  recoveryLength_ = 0;
  copyError_ = 0;
  // Beside the ledger the copy opens to whom the ledger opens: its bits, its
  // group and its whole access ACL, which names the users and groups it keeps
  // out as well as those it lets in.
  mode_t mode = PrivateMode;
  gid_t group = AnyGroup;
  std::string_view acl;
  struct stat ledger {};
  if (ledgerFd >= 0 && calls_.fstat(ledgerFd, &ledger) == 0) {
    mode = ledger.st_mode & 0777;
    group = ledger.st_gid;
    const ssize_t aclSize =
        calls_.fgetxattr(ledgerFd, AccessAclName, attributeValue_.data(), attributeValue_.size());
    if (aclSize > 0) {
      acl = std::string_view(attributeValue_.data(), static_cast<std::size_t>(aclSize));
    } else if (aclSize < 0 && errno == ERANGE) {
      mode = PrivateMode;  // an ACL too long to carry: nobody but the owner
      group = AnyGroup;
    }
    // Beside a name that is a symbolic link the copy is in the link's folder,
    // which may let in those whom the ledger's own folder keeps out.
    struct stat named {};
    if (calls_.lstat(name, &named) == 0 && S_ISLNK(named.st_mode)) {
      mode = PrivateMode;
      group = AnyGroup;
      acl = {};
    }
  }
  // A copy in an append-only folder could never be removed again.
  if (!FolderAppendOnly(name) && SaveIn({}, name, mode, group, acl, text))
    return recovery_ = RecoveryState::Kept;
  std::array<char, MaxPathLength> folder;
  std::size_t length = 0;
  if (MakeStateFolder(folder, length) &&
      SaveIn(std::string_view(folder.data(), length), name, PrivateMode, AnyGroup, {}, text))
    return recovery_ = RecoveryState::Kept;
  // A TMPDIR left over from a session that is gone takes nothing: /tmp is
  // tried after it.
  const std::string_view temporary = AbsoluteFolder("TMPDIR");
  if (!temporary.empty() && SaveIn(temporary, name, PrivateMode, AnyGroup, {}, text)) {
    return recovery_ = RecoveryState::Kept;
  }
  if (temporary != "/tmp" && SaveIn("/tmp", name, PrivateMode, AnyGroup, {}, text)) {
    return recovery_ = RecoveryState::Kept;
  }
  return recovery_;
}

bool LedgerCommit::MakeStateFolder(std::array<char, MaxPathLength>& folder, std::size_t& length) {
  const std::string_view stateHome = AbsoluteFolder("XDG_STATE_HOME");
  const std::string_view home = AbsoluteFolder("HOME");
  if (!stateHome.empty()) {
    if (!JoinPath(folder, length, {stateHome, StateFolderName})) return false;
  } else if (home.empty() ||
             !JoinPath(folder, length,
                       {home == "/" ? "" : home, StateHomeDefault, StateFolderName})) {
    return false;
  }
  // Made if missing, each folder on the way owner-only.
  for (std::size_t at = 1; at <= length; ++at) {
    if (at < length && folder[at] != '/') continue;
    const char kept = folder[at];
    folder[at] = '\0';
    const int made = calls_.mkdir(folder.data(), PrivateFolderMode);
    const int error = errno;
    folder[at] = kept;
    if (made != 0 && error != EEXIST) return false;
  }
  // The folder must be the user's own and closed to others: one that another
  // user made, or planted as a symbolic link, could hand the copy to them.
  struct stat made {};
  return calls_.lstat(folder.data(), &made) == 0 && S_ISDIR(made.st_mode) &&
         made.st_uid == ::geteuid() && (made.st_mode & 077) == 0;
}

bool LedgerCommit::SaveIn(std::string_view folder, const char* name, mode_t mode, gid_t group,
                          std::string_view acl, std::string_view text) {
  std::string_view base(name);
  if (!folder.empty()) {
    const std::size_t slash = base.rfind('/');
    if (slash != std::string_view::npos) base.remove_prefix(slash + 1);
  }
  for (int number = 0; number <= MaxRecoveryNumber; ++number) {
    char digits[4] = {'.'};
    std::size_t digitsLength = 0;
    if (number > 0) {
      const auto end = std::to_chars(digits + 1, digits + sizeof digits, number).ptr;
      digitsLength = static_cast<std::size_t>(end - digits);
    }
    const std::string_view numbered(digits, digitsLength);
    const bool joined =
        folder.empty() ? JoinPath(recoveryPath_, recoveryLength_, {base, RecoverySuffix, numbered})
                       : JoinPath(recoveryPath_, recoveryLength_,
                                  {folder, "/", base, RecoverySuffix, numbered});
    if (!joined) break;
    // Exclusively created: no file that is there already, and no symbolic link
    // planted under the name, can take the copy anywhere else.
    // It is made owner-only, and opened to others only once its group is right.
    const int fd =
        calls_.open(recoveryPath_.data(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode & 0700);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      // Out of descriptors: the one held in reserve serves, once.
      if ((errno == EMFILE || errno == ENFILE) && spare_ >= 0) {
        calls_.close(spare_);
        spare_ = -1;
        --number;
        continue;
      }
      if (copyError_ == 0) copyError_ = errno;
      break;
    }
    // The copy is the run's user's, in the run's group: the ledger's group
    // bits go with it only when the ledger's group can go too, and bits that
    // keep that group out make the copy owner-only instead.
    const bool groupKept =
        group == AnyGroup || calls_.fchown(fd, static_cast<uid_t>(-1), group) == 0;
    mode_t granted = groupKept ? mode : KeepsOutItsGroup(mode) ? PrivateMode : GroupAsOthers(mode);
    if (!acl.empty()) {
      // The ledger's ACL, whole, or nobody but the owner.
      if (!groupKept || calls_.fsetxattr(fd, AccessAclName, acl.data(), acl.size(), 0) != 0)
        granted = PrivateMode;
    } else if (calls_.fgetxattr(fd, AccessAclName, nullptr, 0) >= 0) {
      // A folder that hands new files an ACL of its own makes the group bits
      // its mask, which would let in the users that ACL names.
      granted = GroupAsOthers(granted);
    }
    // With the ledger's ACL on the copy, its bits set that ACL's mask, owner
    // and others entries as they stand on the ledger.
    // A refused change leaves the copy owner-only, as it was made.
    (void)calls_.fchmod(fd, granted);
    int error = WriteAll(fd, text);
    if (error == 0 && calls_.fsync(fd) != 0) error = errno;
    calls_.close(fd);
    if (error != 0) {
      calls_.unlink(recoveryPath_.data());
      if (copyError_ == 0) copyError_ = error;
      break;
    }
    SyncFolderOf(recoveryPath_.data());
    return true;
  }
  recoveryLength_ = 0;
  return false;
}

}  // namespace tarvelonix
