// The recovery copy: beside the ledger with what the ledger lets in, else in
// the state folder, $TMPDIR or /tmp, owner-only; always a new file.
#include "system/recovery_placement.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "system/ledger_commit.h"

namespace tarvelonix {

namespace {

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

// An environment value that names a folder: absolute, else none.
std::string_view AbsoluteFolder(const char* variable) {
  const char* value = std::getenv(variable);
  if (value == nullptr || value[0] != '/') return {};
  std::string_view folder(value);
  while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
  return folder;
}

// The folder `path` stands in, NUL-ended.
void FolderOf(const char* path, char (&folder)[MaxPathLength]) {
  const auto length =
      static_cast<std::size_t>(std::find(path, path + sizeof folder - 1, '\0') - path);
  std::copy_n(path, length, folder);
  folder[length] = '\0';
  const std::size_t slash = std::string_view(folder, length).rfind('/');
  if (slash == std::string_view::npos) {
    folder[0] = '.';
    folder[1] = '\0';
  } else {
    folder[slash == 0 ? 1 : slash] = '\0';
  }
}

}  // namespace

bool IsDiskFull(int error) { return error == ENOSPC || error == EDQUOT; }

Failure WriteFailure(std::string_view call, std::string_view step, int error) {
  return Failure{IsDiskFull(error) ? DiskFull : WriteRefused, call, step, error};
}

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

Result<> WriteWhole(const SystemCalls& calls, int fd, std::string_view text,
                    std::string_view step) {
  while (!text.empty()) {
    const ssize_t n = Retrying([&] { return calls.write(fd, text.data(), text.size()); });
    if (n < 0) return WriteFailure("write", step, errno);
    // A write that takes nothing would be tried for ever.
    if (n == 0) return WriteFailure("write", step, EIO);
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return Done{};
}

void SyncFolderOf(const SystemCalls& calls, const char* path) {
  // Best effort: a folder that cannot be synced still holds the complete file.
  char folder[MaxPathLength];
  FolderOf(path, folder);
  const Descriptor opened(calls, calls.open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
  if (!opened.IsOpen()) return;
  (void)calls.fsync(opened.Get());
}

bool FolderAppendOnly(const SystemCalls& calls, const char* path) {
  char folder[MaxPathLength];
  FolderOf(path, folder);
  const Descriptor opened(calls, calls.open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
  if (!opened.IsOpen()) return false;
  int flags = 0;
  return calls.inodeFlags(opened.Get(), FS_IOC_GETFLAGS, &flags) == 0 &&
         (flags & FS_APPEND_FL) != 0;
}

void RecoveryPlacement::ReserveDescriptor() {
  if (reserved_) return;
  reserved_ = true;
  spare_ = Descriptor(calls_, calls_.open("/dev/null", O_RDONLY | O_CLOEXEC, 0));
}

void RecoveryPlacement::Remove() {
  if (state_ != RecoveryState::Kept) return;
  calls_.unlink(path_.data());
  SyncFolderOf(calls_, path_.data());
  state_ = RecoveryState::None;
  length_ = 0;
}

Result<> RecoveryPlacement::Save(const char* name, int ledgerFd, std::string_view text) {
  // Ctrl-C while the copy is written would leave half a copy behind.
  const HeldSignals held(calls_);
  state_ = RecoveryState::NotKept;
  length_ = 0;
  // The first call that failed on the way says why no copy was kept.
  Failure first = WriteFailure("", "find a folder that takes the copy", 0);
  const auto kept = [&](Result<> saved) {
    if (saved) {
      state_ = RecoveryState::Kept;
    } else if (first.error == 0) {
      first = saved.Fail();
    }
    return saved.Ok();
  };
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
    const ssize_t aclSize = calls_.fgetxattr(ledgerFd, AccessAclName, acl_.data(), acl_.size());
    if (aclSize > 0) {
      acl = std::string_view(acl_.data(), static_cast<std::size_t>(aclSize));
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
  if (!FolderAppendOnly(calls_, name) && kept(SaveIn({}, name, mode, group, acl, text))) {
    return Done{};
  }
  std::array<char, MaxPathLength> folder;
  std::size_t length = 0;
  if (MakeStateFolder(folder, length) && kept(SaveIn(std::string_view(folder.data(), length), name,
                                                     PrivateMode, AnyGroup, {}, text))) {
    return Done{};
  }
  // A TMPDIR left over from a session that is gone takes nothing: /tmp is
  // tried after it.
  const std::string_view temporary = AbsoluteFolder("TMPDIR");
  if (!temporary.empty() && kept(SaveIn(temporary, name, PrivateMode, AnyGroup, {}, text))) {
    return Done{};
  }
  if (temporary != "/tmp" && kept(SaveIn("/tmp", name, PrivateMode, AnyGroup, {}, text))) {
    return Done{};
  }
  return first;
}

bool RecoveryPlacement::MakeStateFolder(std::array<char, MaxPathLength>& folder,
                                        std::size_t& length) {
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
         made.st_uid == calls_.geteuid() && (made.st_mode & 077) == 0;
}

Result<> RecoveryPlacement::SaveIn(std::string_view folder, const char* name, mode_t mode,
                                   gid_t group, std::string_view acl, std::string_view text) {
  // No call failed when every name is taken, or too long for a path.
  Failure failed = WriteFailure("", "name the recovery copy", 0);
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
        folder.empty() ? JoinPath(path_, length_, {base, RecoverySuffix, numbered})
                       : JoinPath(path_, length_, {folder, "/", base, RecoverySuffix, numbered});
    if (!joined) break;
    // Exclusively created: no file that is there already, and no symbolic link
    // planted under the name, can take the copy anywhere else.
    // It is made owner-only, and opened to others only once its group is right.
    Descriptor copy(
        calls_,
        calls_.open(path_.data(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                    mode & 0700));
    if (!copy.IsOpen()) {
      if (errno == EEXIST) continue;
      // Out of descriptors: the one held in reserve serves, once.
      if ((errno == EMFILE || errno == ENFILE) && spare_.IsOpen()) {
        spare_.Close();
        --number;
        continue;
      }
      failed = WriteFailure("open", "create the recovery copy", errno);
      break;
    }
    const int fd = copy.Get();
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
    Result<> written = WriteWhole(calls_, fd, text, "write the recovery copy");
    if (written && calls_.fsync(fd) != 0) {
      written = WriteFailure("fsync", "sync the recovery copy", errno);
    }
    // Closed before a half-written copy is removed, as before a kept one's
    // folder is synced.
    copy.Close();
    if (!written) {
      calls_.unlink(path_.data());
      failed = written.Fail();
      break;
    }
    SyncFolderOf(calls_, path_.data());
    return Done{};
  }
  length_ = 0;
  return failed;
}

}  // namespace tarvelonix
