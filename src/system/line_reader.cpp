// LineReader: the line ends found and the characters copied a buffer's
// stretch at a time, not byte by byte: a reload reads up to 500 lines.
#include "system/line_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "system/fatal_stop.h"
#include "text/end_mark.h"

namespace tarvelonix {

Result<ContentEnd> FindContentEnd(const SystemCalls& calls, int fd, off_t size,
                                  std::span<char> room, off_t lookBack) {
  off_t end = EndOfData(calls, fd, size);
  const off_t lookedFor = end > lookBack ? end - lookBack : 0;
  while (end > lookedFor) {
    const std::size_t chunk =
        static_cast<std::size_t>(std::min<off_t>(end - lookedFor, static_cast<off_t>(room.size())));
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

off_t EndOfData(const SystemCalls& calls, int fd, off_t size) {
  const off_t standing = calls.lseek(fd, 0, SEEK_CUR);
  if (standing < 0) return size;
  // Data ends at `low` or later, and none lies at or after `high`: each step
  // halves the stretch between them, or more.
  off_t low = 0;
  off_t high = size;
  while (low < high) {
    const off_t middle = low + (high - low) / 2;
    const off_t data = calls.lseek(fd, middle, SEEK_DATA);
    if (data < 0) {
      if (errno != ENXIO) {
        high = size;  // no answer: the file is taken as data to its end
        break;
      }
      high = middle;
      continue;
    }
    const off_t hole = calls.lseek(fd, data, SEEK_HOLE);
    if (hole < 0 || hole <= middle) {
      high = size;
      break;
    }
    low = std::min(hole, high);
  }
  (void)calls.lseek(fd, standing, SEEK_SET);
  return high;
}

void LineReader::FindContentEnd(const SystemCalls& calls, int fd, std::string_view name) {
  struct stat status {};
  if (calls.fstat(fd, &status) != 0) {
    contentEnd_ = -1;
    return;
  }
  // A file cut while it is looked at is read as far as it goes.
  const Result<ContentEnd> found = tarvelonix::FindContentEnd(calls, fd, status.st_size, buffer_,
                                                              static_cast<off_t>(EndMarkLookBack));
  if (!found) FatalIoStop(ReadFailed, IoStatement::Read, name);
  contentEnd_ = found.Value().end;
}

bool LineReader::StopAtLongLine() {
  lineTooLong_ = true;
  taken_ = held_ = 0;
  return false;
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
  if (lineTooLong_) return false;
  if (taken_ == held_ && !Fill(calls, fd, name)) return false;

  // A CR or LF ends the line's characters; after a CR everything up to and
  // including the next LF belongs to the line end. A last line without a line
  // end is a whole line. A line whose bytes pass LongestLineBytes ends the
  // reading there.
  std::size_t got = 0;
  std::size_t lineBytes = 0;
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
    lineBytes += characters;
    if (stop == nullptr) {
      taken_ = held_;
      if (lineBytes > LongestLineBytes) return StopAtLongLine();
      continue;
    }
    taken_ += characters + 1;
    ++lineBytes;
    carriageReturn = *stop == '\r';
    break;
  }
  while (carriageReturn) {
    if (taken_ == held_ && !Fill(calls, fd, name)) break;
    if (++lineBytes > LongestLineBytes) return StopAtLongLine();
    if (buffer_[taken_++] == '\n') break;
  }
  if (lineBytes > LongestLineBytes) return StopAtLongLine();
  std::fill(line + got, line + length, ' ');
  return true;
}

}  // namespace tarvelonix
