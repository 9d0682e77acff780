// An ordinary file's reading, its new text, and what follows its commit.
#include "system/ordinary_file.h"

#include <cerrno>

#include "system/ledger_locks.h"

namespace tarvelonix {

namespace {

constexpr std::string_view LineEnd = "\r\n";

}  // namespace

bool OrdinaryFile::ReadLine(char* line, std::size_t length) {
  // What was written last is the end of the file: nothing follows it.
  if (pending_ || writeFailed_) return false;
  if (!readAs_.known) readAs_ = Identity();
  return reader_.ReadLine(context_.calls, fd_, true, line, length, name_);
}

void OrdinaryFile::WriteLine(std::string_view text) {
  if (!pending_) StartWriting();
  CopyBorrowed();
  if (!text_.AppendLine(text)) Abandon(EFBIG);
}

void OrdinaryFile::WriteText(std::string_view lines) {
  // CR LF lines are the new text as they stand: taken whole, they give the
  // bytes that line-by-line writing would.
  if (!lines.ends_with(LineEnd)) {
    FileUnit::WriteText(lines);
    return;
  }
  // A ledger's whole text, composed in memory, is not copied once more on its
  // way to the disk.
  if (!pending_ && reader_.Taken() == 0) {
    if (lines.size() > LedgerTextCapacity) Abandon(EFBIG);
    StartWriting();
    borrowed_ = lines;
    borrowing_ = true;
    return;
  }
  if (!pending_) StartWriting();
  CopyBorrowed();
  if (!text_.Append(lines)) Abandon(EFBIG);
}

void OrdinaryFile::CopyBorrowed() {
  if (!borrowing_) return;
  borrowing_ = false;
  if (!text_.Append(borrowed_)) Abandon(EFBIG);
  borrowed_ = {};
}

void OrdinaryFile::StartWriting() {
  // The file is cut where reading stopped: the lines read before the first
  // write are the start of the new text.
  const off_t keep = reader_.Taken();
  reader_.DropHeld();
  text_.Clear();
  pending_ = true;
  auto& room = reader_.Room();
  for (off_t copied = 0; copied < keep;) {
    const std::size_t chunk =
        static_cast<std::size_t>(std::min<off_t>(keep - copied, static_cast<off_t>(room.size())));
    const ssize_t got =
        Retrying([&] { return context_.calls.pread(fd_, room.data(), chunk, copied); });
    if (got <= 0) Abandon(got < 0 ? errno : EIO);
    if (!text_.Append(std::string_view(room.data(), static_cast<std::size_t>(got)))) Abandon(EFBIG);
    copied += got;
  }
}

void OrdinaryFile::Committed(int fd, const FileIdentity& identity) {
  fd_ = fd;
  device_ = identity.device;
  inode_ = identity.inode;
  if (readAs_.known) readAs_ = Identity();
  // Later lines follow the committed text.
  reader_.Restart(static_cast<off_t>(PendingText().size()));
  text_.Clear();
  borrowed_ = {};
  borrowing_ = false;
  pending_ = false;
}

void OrdinaryFile::Release() {
  // A descriptor that carries the run's lock stays open until the run ends.
  if (fd_ >= 0 && !context_.locks.Holds(fd_)) context_.calls.close(fd_);
  fd_ = -1;
}

}  // namespace tarvelonix
