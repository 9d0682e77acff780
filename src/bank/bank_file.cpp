// BankFileBytes: the file opened the one read-only way, then read piece by
// piece through one fixed buffer, its descriptor closed on every way out.
#include "bank/bank_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "system/descriptor.h"
#include "system/fatal_stop.h"
#include "system/files.h"
#include "system/ledger_locks.h"

namespace tarvelonix {

BankFileBytes::BankFileBytes() = default;

namespace {

// The cure is the bank's: a shorter span of days downloaded at a time.
const std::string TooLarge = "larger than " + std::to_string(MaxBankFileBytes) +
                             " bytes, more than a bank file is read: download fewer months at "
                             "a time";

}  // namespace

BankFileRead BankFileBytes::Fail(const char* what, const char* detail, bool partWay) {
  Close();
  ended_ = true;
  const int length = std::snprintf(reason_.data(), reason_.size(), "%s%s", what, detail);
  const auto written = static_cast<std::size_t>(std::max(length, 0));
  failure_ = BankFileRead{true, partWay,
                          std::string_view(reason_.data(), std::min(written, reason_.size() - 1))};
  return failure_;
}

void BankFileBytes::Close() {
  if (owned_ && fd_ >= 0) (void)calls_->close(fd_);
  fd_ = -1;
  owned_ = false;
}

BankFileRead BankFileBytes::Open(const SystemCalls& calls, const char* path) {
  Close();
  calls_ = &calls;
  ended_ = false;
  total_ = 0;
  firstSize_ = 0;
  failure_ = {};
  // "-" is the standard input, read as it comes and left open.
  const bool standardInput = std::strcmp(path, "-") == 0;
  // A named pipe is opened to wait for its writer, the one opening that may
  // wait; anything else opens the one read-only way, which never waits (a
  // device, a pipe no one writes).
  struct stat named {};
  const bool namedPipe = !standardInput && calls.stat(path, &named) == 0 && S_ISFIFO(named.st_mode);
  int openingFailure = 0;
  Descriptor opened(calls, -1);
  if (namedPipe) {
    opened = Descriptor(
        calls, Retrying([&] { return calls.open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY, 0); }));
    if (!opened.IsOpen()) openingFailure = OpeningFailure(errno);
  } else if (!standardInput) {
    struct stat opening {};
    const Result<int> readOnly = OpenReadOnly(calls, path, opening, OpenedKinds::Any);
    opened = Descriptor(calls, readOnly ? readOnly.Value() : -1);
    if (!readOnly) openingFailure = readOnly.Number();
  }
  // An opening is told in the words a ledger's opening uses, so that the
  // programs agree on them.
  if (!standardInput && !opened.IsOpen()) {
    return Fail("cannot open: ", IoErrorText(openingFailure).data(), false);
  }
  const int fd = standardInput ? 0 : opened.Get();
  struct stat status {};
  if (calls.fstat(fd, &status) != 0 || !(S_ISREG(status.st_mode) || S_ISFIFO(status.st_mode) ||
                                         (standardInput && S_ISSOCK(status.st_mode)))) {
    return Fail("not a regular file", "", false);
  }
  // A regular file too large is refused before a byte of it is read.
  if (S_ISREG(status.st_mode) && static_cast<std::size_t>(status.st_size) > MaxBankFileBytes) {
    return Fail(TooLarge.c_str(), "", false);
  }
  fd_ = standardInput ? 0 : opened.Release();
  owned_ = !standardInput;
  return {};
}

std::optional<std::string_view> BankFileBytes::NextBytes() {
  if (failure_.failed) return std::nullopt;
  if (ended_) return std::string_view();
  // A pipe is read once, as a stream, to its end.
  for (;;) {
    const ssize_t got = Retrying([&] { return calls_->read(fd_, buffer_.data(), buffer_.size()); });
    if (got < 0 && errno == EAGAIN) {
      pollfd wait{fd_, POLLIN, 0};
      if (Retrying([&] { return calls_->poll(&wait, 1, -1); }) >= 0) continue;
    }
    if (got < 0) {
      const int number = errno;
      (void)Fail("cannot read: ", std::strerror(number), true);
      return std::nullopt;
    }
    if (got == 0) {
      Close();
      ended_ = true;
      return std::string_view();
    }
    const auto size = static_cast<std::size_t>(got);
    total_ += size;
    if (total_ > MaxBankFileBytes) {
      (void)Fail(TooLarge.c_str(), "", false);
      return std::nullopt;
    }
    const std::size_t keep = std::min(first_.size() - firstSize_, size);
    std::copy_n(buffer_.data(), keep, first_.data() + firstSize_);
    firstSize_ += keep;
    return std::string_view(buffer_.data(), size);
  }
}

}  // namespace tarvelonix
