// A ledger's own bytes, opened read-only under the same lock as the reading.
#include "companion/ledger_bytes.h"

#include <fcntl.h>

#include <string>

namespace tarvelonix {

Result<> LedgerBytes::Open(std::string_view name, ReadingLock lock) {
  Close();
  Result<int> opened = OpenReadOnly(calls_, name, status_);
  if (!opened) return opened.Fail();
  fd_ = Descriptor(calls_, opened.Value());
  if (lock == ReadingLock::WaitForWriter) {
    // As the reading does: a commit in place holds the write lock for its
    // instant, and the bytes are taken once it has ended.
    struct flock shared {};
    shared.l_type = F_RDLCK;
    shared.l_whence = SEEK_SET;
    (void)Retrying([&] { return calls_.lockRange(fd_.Get(), F_OFD_SETLKW, &shared); });
    (void)calls_.fstat(fd_.Get(), &status_);
  }
  return Done{};
}

ssize_t LedgerBytes::ReadAt(char* into, std::size_t size, off_t offset) const {
  return Retrying([&] { return calls_.pread(fd_.Get(), into, size, offset); });
}

bool LedgerBytes::Unchanged(std::string_view name) const {
  // A commit renames a new file over the name; a writing in place changes the
  // time or the length of this one.
  struct stat now {};
  struct stat named {};
  const std::string path(name);
  if (!fd_.IsOpen() || calls_.fstat(fd_.Get(), &now) != 0 ||
      calls_.stat(path.c_str(), &named) != 0) {
    return false;
  }
  return named.st_dev == status_.st_dev && named.st_ino == status_.st_ino &&
         now.st_size == status_.st_size && now.st_mtim.tv_sec == status_.st_mtim.tv_sec &&
         now.st_mtim.tv_nsec == status_.st_mtim.tv_nsec &&
         now.st_ctim.tv_sec == status_.st_ctim.tv_sec &&
         now.st_ctim.tv_nsec == status_.st_ctim.tv_nsec;
}

off_t LedgerBytes::DataEnd() const { return EndOfData(calls_, fd_.Get(), status_.st_size); }

void LedgerBytes::Close() { fd_.Close(); }

}  // namespace tarvelonix
