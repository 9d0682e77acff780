// A ledger's lines as its bytes hold them, for comparing them with the lines
// a rewrite gives: split at each LF, one CR before it and the trailing blanks
// not counted, and one code-26 end mark at the very end of the file left out.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <string_view>

#include "companion/companion_front.h"

namespace tarvelonix {

// Bytes of a line kept for comparing and showing; a longer line is long
// enough to differ from any line a ledger is written with.
inline constexpr std::size_t RawLineKept = 1024;

struct RawLine {
  std::array<char, RawLineKept> kept;
  std::size_t keptLength = 0;
  std::size_t length = 0;       // every byte before the LF
  std::size_t blankBeyond = 0;  // of those after the kept ones: blanks and one closing CR
  char lastByte = 0;
  std::size_t contentEnd = 0;  // bytes up to the last that is no blank and no closing CR
  std::size_t beforeLast = 0;  // the same up to the one before that

  // The line without its closing CR, as far as it is kept.
  std::string_view Text() const;
  // The same without its trailing blanks: what is compared.
  std::string_view Compared() const;
  // True when bytes other than blanks lie beyond what is kept.
  bool ContentBeyondKept() const { return length - keptLength > blankBeyond; }
};

class RawLines {
 public:
  // The bytes from the start; a failed read ends the lines and is told by Failed.
  explicit RawLines(const LedgerBytes& bytes);
  // The next line, or false after the last one.
  bool Next(RawLine& line);
  bool Failed() const { return failed_; }

 private:
  bool Fill();

  const LedgerBytes& bytes_;
  std::array<char, 8192> buffer_;
  std::size_t pos_ = 0;
  std::size_t length_ = 0;
  off_t offset_ = 0;
  off_t end_ = 0;
  bool failed_ = false;
};

}  // namespace tarvelonix
