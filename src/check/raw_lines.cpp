// Splitting a ledger's bytes into the lines that are compared.
#include "check/raw_lines.h"

#include <algorithm>
#include <cstring>

#include "text/end_mark.h"

namespace tarvelonix {

std::string_view RawLine::Text() const {
  std::string_view text(kept.data(), keptLength);
  if (length == keptLength && !text.empty() && text.back() == '\r') text.remove_suffix(1);
  return text;
}

std::string_view RawLine::Compared() const {
  std::string_view text = Text();
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

RawLines::RawLines(const LedgerBytes& bytes) : bytes_(bytes), end_(bytes.DataEnd()) {
  // One end mark after the last line is no line of the ledger.
  char last = 0;
  if (end_ > 0 && bytes_.ReadAt(&last, 1, end_ - 1) == 1 && last == CtrlZ) --end_;
}

bool RawLines::Fill() {
  if (failed_ || offset_ >= end_) return false;
  const auto want =
      static_cast<std::size_t>(std::min<off_t>(end_ - offset_, static_cast<off_t>(buffer_.size())));
  const ssize_t got = bytes_.ReadAt(buffer_.data(), want, offset_);
  if (got <= 0) {
    // The file was cut while it was read, or the read failed: either way its
    // lines are not those the reading saw.
    failed_ = true;
    return false;
  }
  offset_ += got;
  pos_ = 0;
  length_ = static_cast<std::size_t>(got);
  return true;
}

bool RawLines::Next(RawLine& line) {
  line.keptLength = 0;
  line.length = 0;
  line.blankBeyond = 0;
  line.lastByte = 0;
  line.contentEnd = 0;
  line.beforeLast = 0;
  bool ended = false;
  for (;;) {
    if (pos_ == length_ && !Fill()) break;
    const char* begin = buffer_.data() + pos_;
    const std::size_t held = length_ - pos_;
    const auto* lineFeed = static_cast<const char*>(std::memchr(begin, '\n', held));
    const std::size_t count =
        lineFeed == nullptr ? held : static_cast<std::size_t>(lineFeed - begin);
    const std::size_t keep = std::min(count, RawLineKept - line.keptLength);
    std::memcpy(line.kept.data() + line.keptLength, begin, keep);
    line.keptLength += keep;
    for (std::size_t i = keep; i < count; ++i) {
      if (begin[i] == ' ') ++line.blankBeyond;
    }
    for (std::size_t i = 0; i < count; ++i) {
      if (begin[i] == ' ') continue;
      line.beforeLast = line.contentEnd;
      line.contentEnd = line.length + i + 1;
    }
    if (count > 0) line.lastByte = begin[count - 1];
    line.length += count;
    pos_ += count;
    if (lineFeed != nullptr) {
      ++pos_;
      ended = true;
      break;
    }
  }
  // A closing CR beyond what is kept is no content either.
  if (line.length > line.keptLength && line.lastByte == '\r') ++line.blankBeyond;
  if (line.lastByte == '\r' && line.contentEnd == line.length) line.contentEnd = line.beforeLast;
  // A last line without its LF is still a line; nothing after the last LF is none.
  return ended || line.length > 0;
}

}  // namespace tarvelonix
