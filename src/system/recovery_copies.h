// The recovery copies a failed commit or a hang-up left beside a ledger, found
// again by a later run or a companion program so that they are not forgotten.
#pragma once

#include <sys/stat.h>

#include <array>
#include <cstddef>
#include <ctime>
#include <string_view>

#include "system/ledger_commit.h"
#include "system/system_calls.h"

namespace tarvelonix {

// Filled by the search, and nothing in it before: only the first length + 1
// characters of the path are ever written, so a table of copies costs what it
// holds, not its size (in static storage, nothing at all until used).
struct RecoveryCopy {
  std::array<char, MaxPathLength> path;  // NUL-ended
  std::size_t length;
  int number;            // 0 for NAME.unsaved, n for NAME.unsaved.n
  struct timespec time;  // when the copy was last written

  std::string_view Path() const { return {path.data(), length}; }
};

// The copies beside the ledger's name (NAME.unsaved, NAME.unsaved.1 to
// NAME.unsaved.99), the newest first (of two written in the same instant, the
// higher number first), at most `room` of them: regular files only, never
// followed through a symbolic link, never opened. The ledger's folder is read
// once; only where it cannot be read is each name looked up in turn. Returns
// how many were put in `found`; a name too long for a copy's path has none.
std::size_t FindRecoveryCopies(const SystemCalls& calls, std::string_view ledgerName,
                               RecoveryCopy* found, std::size_t room);

template <std::size_t N>
std::size_t FindRecoveryCopies(const SystemCalls& calls, std::string_view ledgerName,
                               std::array<RecoveryCopy, N>& found) {
  return FindRecoveryCopies(calls, ledgerName, found.data(), N);
}

// The copy's time as the local "YYYY-MM-DD HH:MM:SS".
std::array<char, 20> RecoveryTimeText(const struct timespec& time);

// One copy, the numbered name after the ledger's, or false when it is none.
bool RecoveryCopyAt(const SystemCalls& calls, std::string_view ledgerName, int number,
                    RecoveryCopy& copy);

}  // namespace tarvelonix
