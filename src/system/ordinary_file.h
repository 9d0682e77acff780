// An ordinary file as a unit: its lines read through the line reader, its new
// text held whole until the one commit, the file it is kept for.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string_view>

#include "system/file_unit.h"
#include "system/ledger_commit.h"
#include "system/line_reader.h"

namespace tarvelonix {

// A file by its identity on the disk.
struct FileIdentity {
  bool known = false;
  dev_t device = 0;
  ino_t inode = 0;
};

enum class FileAccess { ReadWrite, ReadOnly, WriteOnly };

class OrdinaryFile final : public FileUnit {
 public:
  // The file open as `fd`, which is `status`. `readAs`: the file read under
  // this unit's name, kept across closing, as a rewrite must go to that same
  // file. `readingOnly`: opened by OpenForReading, and no write follows.
  OrdinaryFile(UnitContext& context, std::string_view name, int fd, const struct stat& status,
               FileAccess access, bool readingOnly, FileIdentity& readAs)
      : FileUnit(context, name),
        fd_(fd),
        device_(status.st_dev),
        inode_(status.st_ino),
        access_(access),
        readingOnly_(readingOnly),
        readAs_(readAs) {}

  // After the unit was written, the file has ended.
  bool ReadLine(char* line, std::size_t length) override;
  bool LineTooLong() const override { return reader_.LineTooLong(); }
  // The lines are held in memory until the commit, after the lines read
  // before the first write (none when nothing was read): the file is cut
  // where reading stopped. More than a LedgerText holds is a fatal stop.
  void WriteLine(std::string_view text) override;
  // The whole new text of a unit that read nothing is held where it stands,
  // not copied: the caller keeps it as it is until the commit or the close.
  void WriteText(std::string_view lines) override;
  bool TakesWrites() const override { return !writeFailed_ && !readingOnly_; }

  // New text waits for its commit.
  bool Pending() const { return pending_; }
  std::string_view PendingText() const { return borrowing_ ? borrowed_ : text_.View(); }
  FileAccess Access() const { return access_; }
  int Fd() const { return fd_; }
  FileIdentity Identity() const { return {true, device_, inode_}; }
  const FileIdentity& ReadAs() const { return readAs_; }

  // The new text is on the disk, in the file now open as `fd` (the
  // replacement, or the same file), which is `identity`: later lines follow it.
  void Committed(int fd, const FileIdentity& identity);
  // The new text is abandoned and the run stops (DiskFull or WriteRefused).
  [[noreturn]] void Abandon(int error) {
    text_.Clear();
    borrowed_ = {};
    borrowing_ = false;
    pending_ = false;
    StopWriting(error);
  }

  // The descriptor is closed, unless it carries the run's lock.
  void Release();

 private:
  void StartWriting();
  // More is written after a text held where it stands: it is copied first.
  void CopyBorrowed();

  int fd_;
  dev_t device_;
  ino_t inode_;
  FileAccess access_;
  bool readingOnly_;
  FileIdentity& readAs_;
  bool pending_ = false;
  LineReader reader_;
  LedgerText text_;
  std::string_view borrowed_;
  bool borrowing_ = false;
};

}  // namespace tarvelonix
