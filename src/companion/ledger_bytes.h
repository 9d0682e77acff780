// A ledger's own bytes, for a program that compares them with what the
// reading made of them.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string_view>

#include "system/descriptor.h"
#include "system/files.h"
#include "system/result.h"
#include "system/system_calls.h"

namespace tarvelonix {

// Opened by the same read-only opening as the reading, never written.
class LedgerBytes {
 public:
  explicit LedgerBytes(const SystemCalls& calls = RealSystemCalls()) : calls_(calls) {}
  ~LedgerBytes() = default;
  LedgerBytes(const LedgerBytes&) = delete;
  LedgerBytes& operator=(const LedgerBytes&) = delete;

  // Nothing, or the opening's failure with nothing open. With
  // ReadingLock::WaitForWriter the descriptor keeps the share that waits out a
  // commit in place until it is closed, so the bytes are whole when read.
  Result<> Open(std::string_view name, ReadingLock lock = ReadingLock::WaitForWriter);
  // Up to size bytes from offset on: their count, 0 at the end, -1 on a failed read.
  ssize_t ReadAt(char* into, std::size_t size, off_t offset) const;
  // The file as it was when opened.
  const struct stat& Status() const { return status_; }
  // Where its data ends: a sparse file's trailing holes are NULs left unread.
  off_t DataEnd() const;
  // True while the name still names the file opened, unchanged since (its
  // length, its modification and change times).
  bool Unchanged(std::string_view name) const;
  void Close();

 private:
  const SystemCalls& calls_;
  Descriptor fd_;
  struct stat status_ {};
};

}  // namespace tarvelonix
