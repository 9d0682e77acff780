// SideFileText, LockLedgerForSideFile and ReplaceSideFile, on the steps the
// commit shares (WriteWhole, SyncFolderOf, HeldSignals).
#include "system/side_file.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "system/ledger_commit.h"
#include "system/ledger_locks.h"
#include "system/recovery_placement.h"

namespace tarvelonix {

namespace {

constexpr std::string_view TemporarySuffix = ".XXXXXX";
// Only the permission bits follow the ledger: never set-id or sticky bits.
constexpr mode_t PermissionBits = 0777;

}  // namespace

Result<> SideFileText::Read(const SystemCalls& calls, const char* path) {
  length_ = 0;
  exists_ = false;
  const Descriptor fd(calls, Retrying([&] {
                        return calls.open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0);
                      }));
  if (!fd.IsOpen()) {
    const int error = errno;
    if (error == ENOENT) return Done{};
    return Failure{OpeningFailure(error), "open", "open the file", error};
  }
  struct stat status {};
  if (calls.fstat(fd.Get(), &status) != 0) {
    return Failure{ReadFailed, "fstat", "look at the file", errno};
  }
  if (!S_ISREG(status.st_mode)) return Failure{InvalidRequest, "", "no regular file", 0};
  exists_ = true;
  for (;;) {
    const ssize_t n = Retrying(
        [&] { return calls.read(fd.Get(), bytes_.data() + length_, bytes_.size() - length_); });
    if (n < 0) return Failure{ReadFailed, "read", "read the file", errno};
    if (n == 0) break;
    length_ += static_cast<std::size_t>(n);
    // One byte more than it may hold shows that it holds more.
    if (length_ > SideFileCapacity) return Failure{ReadFailed, "", "read the file", EFBIG};
  }
  return Done{};
}

Result<Descriptor> LockLedgerForSideFile(const SystemCalls& calls, const char* ledgerPath,
                                         struct stat& ledger) {
  Descriptor fd(calls, Retrying([&] {
                  return calls.open(ledgerPath, O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0);
                }));
  if (!fd.IsOpen()) {
    const int error = errno;
    return Failure{OpeningFailure(error), "open", "open the ledger", error};
  }
  if (calls.fstat(fd.Get(), &ledger) != 0) {
    return Failure{ReadFailed, "fstat", "look at the ledger", errno};
  }
  if (!S_ISREG(ledger.st_mode)) return Failure{InvalidRequest, "", "no regular file", 0};
  if (Retrying([&] { return calls.flock(fd.Get(), LOCK_EX | LOCK_NB); }) != 0) {
    const int error = errno;
    // A file system without locks cannot keep two runs apart, nor stop this one.
    if (error != ENOLCK && error != EOPNOTSUPP && error != ENOSYS) {
      return Failure{AccessDenied, "flock", "lock the ledger", error};
    }
  }
  return fd;
}

Result<> ReplaceSideFile(const SystemCalls& calls, const char* path, std::string_view text,
                         const struct stat& like) {
  const HeldSignals held(calls);
  std::array<char, MaxPathLength> temporary{};
  std::size_t length = 0;
  if (!JoinPath(temporary, length, {path, TemporarySuffix})) {
    return Failure{WriteRefused, "", "name the temporary file", ENAMETOOLONG};
  }
  Descriptor fd(calls, Retrying([&] { return calls.mkstemp(temporary.data()); }));
  if (!fd.IsOpen()) return WriteFailure("mkstemp", "make the temporary file", errno);
  const auto fail = [&](Failure failure) -> Result<> {
    fd.Close();
    (void)calls.unlink(temporary.data());
    return failure;
  };
  Result<> written = WriteWhole(calls, fd.Get(), text, "write the temporary file");
  if (!written) return fail(written.Fail());
  struct stat made {};
  if (calls.fstat(fd.Get(), &made) != 0) {
    return fail(WriteFailure("fstat", "look at the temporary file", errno));
  }
  // Made by this run, it is this run's user's; a ledger of another owner or
  // group hands them on only where the system lets it (root, or a group of
  // the user's own), else the list is not written at all.
  if ((made.st_uid != like.st_uid || made.st_gid != like.st_gid) &&
      calls.fchown(fd.Get(), like.st_uid, like.st_gid) != 0) {
    return fail(WriteFailure("fchown", "give the ledger's owner and group", errno));
  }
  if (calls.fchmod(fd.Get(), like.st_mode & PermissionBits) != 0) {
    return fail(WriteFailure("fchmod", "give the ledger's permission bits", errno));
  }
  if (Retrying([&] { return calls.fsync(fd.Get()); }) != 0) {
    return fail(WriteFailure("fsync", "sync the temporary file", errno));
  }
  if (calls.rename(temporary.data(), path) != 0) {
    return fail(WriteFailure("rename", "rename the temporary file", errno));
  }
  fd.Close();
  SyncFolderOf(calls, path);
  return Done{};
}

}  // namespace tarvelonix
