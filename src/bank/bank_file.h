// A bank's file read whole into fixed storage, through the system-call seam.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "bank/bank_limits.h"
#include "system/system_calls.h"

namespace tarvelonix {

// How the reading of a bank file went.
struct BankFileRead {
  bool failed = false;         // the file is not read
  bool failedPartWay = false;  // it opened, then a read of it failed
  std::string_view reason;     // why not: "cannot open: ...", "not a regular file", ...
};

class BankFileBytes {
 public:
  // Reads the regular file or the pipe at `path` whole ("-": the standard
  // input, left open); the descriptor opened is closed either way. The reason of a failure is
  // "cannot open: ...", "not a regular file", "larger than MaxBankFileBytes bytes, ..." or "cannot
  // read: ...".
  [[nodiscard]] BankFileRead Read(const SystemCalls& calls, const char* path);
  std::string_view Bytes() const { return {bytes_.data(), size_}; }

 private:
  // One byte more than a file may have, to see that a longer one is longer.
  std::array<char, MaxBankFileBytes + 1> bytes_{};
  std::size_t size_ = 0;
  std::array<char, 96> reason_{};
};

}  // namespace tarvelonix
