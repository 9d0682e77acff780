// Finding a ledger's recovery copies by the names the commit gives them.
#include "system/recovery_copies.h"

#include <dirent.h>

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace tarvelonix {

namespace {

// The number a copy's name gives it: "" for 0, ".n" for 1 to 99, written as
// the commit writes it (no leading zero); -1 for any other ending.
int CopyNumber(std::string_view ending) {
  if (ending.empty()) return 0;
  if (ending.size() < 2 || ending.size() > 3 || ending[0] != '.' || ending[1] == '0') return -1;
  int number = 0;
  const char* end = ending.data() + ending.size();
  const auto [at, error] = std::from_chars(ending.data() + 1, end, number);
  if (error != std::errc() || at != end || number > MaxRecoveryNumber) return -1;
  return number;
}

// What the search keeps of a copy until the newest are chosen.
struct FoundCopy {
  int number;
  struct timespec time;
};

bool Newer(const FoundCopy& a, const FoundCopy& b) {
  if (a.time.tv_sec != b.time.tv_sec) return a.time.tv_sec > b.time.tv_sec;
  if (a.time.tv_nsec != b.time.tv_nsec) return a.time.tv_nsec > b.time.tv_nsec;
  return a.number > b.number;
}

// The copy's numbered name after the ledger's; false when it is too long.
bool NameCopy(std::string_view ledgerName, int number, RecoveryCopy& copy) {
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
  copy.number = number;
  return true;
}

// Notes each copy whose name the folder holds. False when the folder cannot
// be read (a folder one may search but not list, no descriptor left).
bool ReadCopiesInFolder(const SystemCalls& calls, std::string_view ledgerName,
                        std::array<FoundCopy, MaxRecoveryCopies>& copies, std::size_t& count,
                        RecoveryCopy& scratch) {
  const std::size_t slash = ledgerName.rfind('/');
  const std::string_view base =
      slash == std::string_view::npos ? ledgerName : ledgerName.substr(slash + 1);
  if (slash == std::string_view::npos) {
    scratch.path[0] = '.';
    scratch.path[1] = '\0';
  } else {
    const std::size_t folderLength = slash == 0 ? 1 : slash;
    std::copy_n(ledgerName.data(), folderLength, scratch.path.data());
    scratch.path[folderLength] = '\0';
  }
  DIR* folder = calls.opendir(scratch.path.data());
  if (folder == nullptr) return false;
  // Each number has one name, so the table holds every copy there can be.
  while (const struct dirent* item = count < copies.size() ? calls.readdir(folder) : nullptr) {
    const std::string_view name(item->d_name);
    // Compared character by character: most names differ at once.
    if (name.size() < base.size() + RecoverySuffix.size() ||
        !std::equal(base.begin(), base.end(), name.begin()) ||
        !std::equal(RecoverySuffix.begin(), RecoverySuffix.end(), name.begin() + base.size())) {
      continue;
    }
    // A name the folder says is a link, a folder or a device is no copy;
    // the rest are looked at for their kind and time.
    if (item->d_type != DT_REG && item->d_type != DT_UNKNOWN) continue;
    const int number = CopyNumber(name.substr(base.size() + RecoverySuffix.size()));
    if (number < 0 || !RecoveryCopyAt(calls, ledgerName, number, scratch)) continue;
    copies[count++] = {number, scratch.time};
  }
  calls.closedir(folder);
  return true;
}

}  // namespace

std::size_t FindRecoveryCopies(const SystemCalls& calls, std::string_view ledgerName,
                               RecoveryCopy* found, std::size_t room) {
  if (ledgerName.empty() || ledgerName.back() == '/' ||
      ledgerName.size() + RecoverySuffix.size() >= MaxPathLength) {
    return 0;
  }
  std::array<FoundCopy, MaxRecoveryCopies> copies;
  std::size_t count = 0;
  RecoveryCopy scratch;
  if (!ReadCopiesInFolder(calls, ledgerName, copies, count, scratch)) {
    count = 0;
    for (int number = 0; number <= MaxRecoveryNumber; ++number) {
      if (RecoveryCopyAt(calls, ledgerName, number, scratch))
        copies[count++] = {number, scratch.time};
    }
  }
  const std::size_t told = std::min(count, room);
  std::partial_sort(copies.begin(), copies.begin() + static_cast<std::ptrdiff_t>(told),
                    copies.begin() + static_cast<std::ptrdiff_t>(count), Newer);
  for (std::size_t c = 0; c < told; ++c) {
    (void)NameCopy(ledgerName, copies[c].number, found[c]);
    found[c].time = copies[c].time;
  }
  return told;
}

bool RecoveryCopyAt(const SystemCalls& calls, std::string_view ledgerName, int number,
                    RecoveryCopy& copy) {
  if (!NameCopy(ledgerName, number, copy)) return false;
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
