// Finding a ledger's recovery copies by the names the commit gives them.
#include "system/recovery_copies.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace tarvelonix {

bool RecoveryCopyAt(const SystemCalls& calls, std::string_view ledgerName, int number,
                    RecoveryCopy& copy) {
  char digits[4] = {'.'};
  std::size_t digitsLength = 0;
  if (number > 0) {
    digitsLength = static_cast<std::size_t>(
        std::to_chars(digits + 1, digits + sizeof digits, number).ptr - digits);
  }
  const std::size_t length = ledgerName.size() + RecoverySuffix.size() + digitsLength;
  if (ledgerName.empty() || length >= copy.path.size()) return false;
  char* at = std::copy(ledgerName.begin(), ledgerName.end(), copy.path.begin());
  at = std::copy(RecoverySuffix.begin(), RecoverySuffix.end(), at);
  at = std::copy_n(digits, digitsLength, at);
  *at = '\0';
  copy.length = length;
  struct stat status {};
  // The commit never makes a copy through a link, so a link is no copy of it.
  if (calls.lstat(copy.path.data(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  copy.time = status.st_mtim;
  return true;
}

std::array<char, 20> RecoveryTimeText(const struct timespec& time) {
  std::array<char, 20> text{};
  struct tm local {};
  const time_t seconds = time.tv_sec;
  if (localtime_r(&seconds, &local) == nullptr ||
      std::strftime(text.data(), text.size(), "%Y-%m-%d %H:%M:%S", &local) == 0) {
    std::snprintf(text.data(), text.size(), "%s", "an unknown time");
  }
  return text;
}

}  // namespace tarvelonix
