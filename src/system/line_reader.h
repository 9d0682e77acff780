// Lines read from a descriptor through one fixed buffer: a CR or LF ends a
// line, a CR's line end runs to the next LF, and a file's trailing Ctrl-Z and
// NUL bytes are no content.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <limits>
#include <span>
#include <string_view>

#include "system/result.h"
#include "system/system_calls.h"

namespace tarvelonix {

// Where the content of a file of `size` bytes ends: the Ctrl-Z and NUL bytes
// at its very end are none. Looks back once from the end of its data (trailing
// holes need no reading), `room` at a time, and no further than `lookBack`
// bytes: where only end marks stand that far back, the content is taken to
// end there. `whole` is false when a read came back short (the file was cut
// meanwhile): the look then ends at the end of the stretch it was reading.
struct ContentEnd {
  off_t end = 0;
  bool whole = true;
};
Result<ContentEnd> FindContentEnd(const SystemCalls& calls, int fd, off_t size,
                                  std::span<char> room,
                                  off_t lookBack = std::numeric_limits<off_t>::max());

// Lines of any length are read through this fixed buffer.
inline constexpr std::size_t FileReadBufferSize = 8192;

// The most bytes one line of a file may take, its line end included. A ledger
// line is 80 characters; a line that runs on past this is no line of one, and
// reading it to its end (a sparse file's terabyte without a line end) would
// only keep the run waiting.
inline constexpr std::size_t LongestLineBytes = 65536;

// How far back from a file's end its trailing Ctrl-Z and NUL bytes are looked
// for. Bytes before a longer run of them are read as content: such a run is no
// end a ledger is ever given, and the line it makes is then no ledger line.
inline constexpr std::size_t EndMarkLookBack = 65536;

// Where the data of the file open as `fd`, `size` bytes long, ends: its
// trailing holes, which read as NUL bytes and hold nothing, are left out
// unread. Found by SEEK_DATA and SEEK_HOLE in a few dozen calls however large
// the file; `size` where the system cannot tell. The descriptor's offset is
// left where it was.
off_t EndOfData(const SystemCalls& calls, int fd, off_t size);

class LineReader {
 public:
  // The buffer is left uninitialised: a run opens one ledger, and clearing
  // every unit's room at start-up would cost more than the whole dialogue.
  LineReader() noexcept {}

  // From the descriptor's start again.
  void Reset() { Restart(0); }
  // Later lines are read from `offset`, where the descriptor stands now.
  void Restart(off_t offset) {
    taken_ = held_ = 0;
    fileOffset_ = offset;
    contentEnd_ = -1;
    lineTooLong_ = false;
  }

  // The next line, cut to `length` characters or filled with blanks. For a
  // file (`isFile`) the end of its content is found before its first line.
  // False at the end of the input, and at a line longer than LongestLineBytes,
  // after which nothing more is read (LineTooLong); a failed read is a fatal
  // stop (ReadFailed, "READ", `name`).
  bool ReadLine(const SystemCalls& calls, int fd, bool isFile, char* line, std::size_t length,
                std::string_view name);

  // The reading stopped at a line longer than LongestLineBytes: what follows
  // was never read.
  bool LineTooLong() const { return lineTooLong_; }

  // Where in the file the lines taken so far end: the bytes read but not yet
  // taken as lines are not counted.
  off_t Taken() const { return fileOffset_ - static_cast<off_t>(held_ - taken_); }
  // Forgets the bytes read but not taken; the buffer is then free for other use.
  void DropHeld() { taken_ = held_ = 0; }
  std::array<char, FileReadBufferSize>& Room() { return buffer_; }

 private:
  bool Fill(const SystemCalls& calls, int fd, std::string_view name);
  bool StopAtLongLine();
  void FindContentEnd(const SystemCalls& calls, int fd, std::string_view name);

  std::array<char, FileReadBufferSize> buffer_;
  std::size_t taken_ = 0;  // bytes of the buffer taken as lines
  std::size_t held_ = 0;   // bytes in the buffer
  off_t fileOffset_ = 0;   // bytes read from the descriptor so far
  off_t contentEnd_ = -1;  // where the content ends, once known
  bool lineTooLong_ = false;
};

}  // namespace tarvelonix
