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

struct RecoveryCopy {
  std::array<char, MaxPathLength> path{};  // NUL-ended
  std::size_t length = 0;
  struct timespec time {};  // when the copy was last written

  std::string_view Path() const { return {path.data(), length}; }
};

// The copies beside the ledger's name (NAME.unsaved, NAME.unsaved.1, ...), in
// the order of their numbers, up to found.size(): regular files only, never
// followed through a symbolic link, never opened. Returns how many were found;
// a name too long for a copy's path has none.
template <std::size_t N>
std::size_t FindRecoveryCopies(const SystemCalls& calls, std::string_view ledgerName,
                               std::array<RecoveryCopy, N>& found);

// The copy's time as the local "YYYY-MM-DD HH:MM:SS".
std::array<char, 20> RecoveryTimeText(const struct timespec& time);

// One copy, the numbered name after the ledger's, or false when it is none.
bool RecoveryCopyAt(const SystemCalls& calls, std::string_view ledgerName, int number,
                    RecoveryCopy& copy);

template <std::size_t N>
std::size_t FindRecoveryCopies(const SystemCalls& calls, std::string_view ledgerName,
                               std::array<RecoveryCopy, N>& found) {
  std::size_t count = 0;
  for (int number = 0; number <= MaxRecoveryNumber && count < N; ++number) {
    if (RecoveryCopyAt(calls, ledgerName, number, found[count])) ++count;
  }
  return count;
}

}  // namespace tarvelonix
