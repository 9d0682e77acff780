// LineReader: the line ends found and the characters copied a buffer's
// stretch at a time, not byte by byte: a reload reads up to 500 lines.
#include "system/line_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "system/fatal_stop.h"
#include "text/end_mark.h"

namespace tarvelonix {

Result<ContentEnd> FindContentEnd(const SystemCalls& calls, int fd, off_t size,
                                  std::span<char> room) {
  off_t end = size;
  while (end > 0) {
    const std::size_t chunk =
        static_cast<std::size_t>(std::min<off_t>(end, static_cast<off_t>(room.size())));
    const off_t from = end - static_cast<off_t>(chunk);
    const ssize_t got = Retrying([&] { return calls.pread(fd, room.data(), chunk, from); });
    if (got < 0) return Failure{ReadFailed, "pread", "find where the content ends", errno};
    if (static_cast<std::size_t>(got) != chunk) return ContentEnd{end, false};
    std::size_t i = chunk;
    while (i > 0 && (room[i - 1] == CtrlZ || room[i - 1] == '\0')) --i;
    if (i > 0) return ContentEnd{from + static_cast<off_t>(i), true};
    end = from;
  }
  return ContentEnd{end, true};
}

void LineReader::FindContentEnd(const SystemCalls& calls, int fd, std::string_view name) {
  struct stat status {};
  if (calls.fstat(fd, &status) != 0) {
    contentEnd_ = -1;
    return;
  }
  // A file cut while it is looked at is read as far as it goes.
  const Result<ContentEnd> found = tarvelonix::FindContentEnd(calls, fd, status.st_size, buffer_);
  if (!found) FatalIoStop(ReadFailed, IoStatement::Read, name);
  contentEnd_ = found.Value().end;
}

bool LineReader::Fill(const SystemCalls& calls, int fd, std::string_view name) {
  std::size_t want = buffer_.size();
  if (contentEnd_ >= 0) {
    if (fileOffset_ >= contentEnd_) return false;
    want = static_cast<std::size_t>(
        std::min<off_t>(contentEnd_ - fileOffset_, static_cast<off_t>(want)));
  }
  const ssize_t got = Retrying([&] { return calls.read(fd, buffer_.data(), want); });
  if (got < 0) FatalIoStop(ReadFailed, IoStatement::Read, name);
  taken_ = 0;
  held_ = static_cast<std::size_t>(got);
  fileOffset_ += got;
  return got > 0;
}

bool LineReader::ReadLine(const SystemCalls& calls, int fd, bool isFile, char* line,
                          std::size_t length, std::string_view name) {
  if (fileOffset_ == 0 && held_ == 0 && contentEnd_ < 0) {
    if (isFile) {
      FindContentEnd(calls, fd, name);
    } else {
      contentEnd_ = -1;
    }
  }
  if (taken_ == held_ && !Fill(calls, fd, name)) return false;

  // A CR or LF ends the line's characters; after a CR everything up to and
  // including the next LF belongs to the line end. A last line without a line
  // end is a whole line.
  std::size_t got = 0;
  bool carriageReturn = false;
  for (;;) {
    if (taken_ == held_ && !Fill(calls, fd, name)) break;
    const char* const begin = buffer_.data() + taken_;
    const std::size_t waiting = held_ - taken_;
    const char* stop = static_cast<const char*>(std::memchr(begin, '\r', waiting));
    const std::size_t before = stop == nullptr ? waiting : static_cast<std::size_t>(stop - begin);
    if (const void* lineFeed = std::memchr(begin, '\n', before); lineFeed != nullptr) {
      stop = static_cast<const char*>(lineFeed);
    }
    const std::size_t characters =
        stop == nullptr ? waiting : static_cast<std::size_t>(stop - begin);
    const std::size_t kept = std::min(characters, length - got);
    std::memcpy(line + got, begin, kept);
    got += kept;
    if (stop == nullptr) {
      taken_ = held_;
      continue;
    }
    taken_ += characters + 1;
    carriageReturn = *stop == '\r';
    break;
  }
  while (carriageReturn) {
    if (taken_ == held_ && !Fill(calls, fd, name)) break;
    if (buffer_[taken_++] == '\n') break;
  }
  std::fill(line + got, line + length, ' ');
  return true;
}

}  // namespace tarvelonix
