// BankFileBytes::Read: the whole file through one fixed buffer, its descriptor
// closed on every way out.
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

BankFileRead BankFileBytes::Read(const SystemCalls& calls, const char* path) {
  size_ = 0;
  const auto because = [this](const char* what, const char* detail, bool partWay = false) {
    const int length = std::snprintf(reason_.data(), reason_.size(), "%s%s", what, detail);
    const auto written = static_cast<std::size_t>(std::max(length, 0));
    return BankFileRead{true, partWay,
                        std::string_view(reason_.data(), std::min(written, reason_.size() - 1))};
  };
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
    return because("cannot open: ", IoErrorText(openingFailure).data());
  }
  const int fd = standardInput ? 0 : opened.Get();
  struct stat status {};
  if (calls.fstat(fd, &status) != 0 || !(S_ISREG(status.st_mode) || S_ISFIFO(status.st_mode) ||
                                         (standardInput && S_ISSOCK(status.st_mode)))) {
    return because("not a regular file", "");
  }
  // A pipe is read once, as a stream, to its end.
  for (;;) {
    const ssize_t got =
        Retrying([&] { return calls.read(fd, bytes_.data() + size_, bytes_.size() - size_); });
    if (got < 0 && errno == EAGAIN) {
      pollfd wait{fd, POLLIN, 0};
      if (Retrying([&] { return calls.poll(&wait, 1, -1); }) >= 0) continue;
    }
    if (got < 0) {
      const int number = errno;
      size_ = 0;
      return because("cannot read: ", std::strerror(number), true);
    }
    if (got == 0) break;
    size_ += static_cast<std::size_t>(got);
    if (size_ > MaxBankFileBytes) {
      size_ = 0;
      static const std::string TooLarge = "larger than " + std::to_string(MaxBankFileBytes) +
                                          " bytes, more than a bank file is read";
      return because(TooLarge.c_str(), "");
    }
  }
  return {};
}

}  // namespace tarvelonix
