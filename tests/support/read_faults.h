// The companions' faults of reading, through the system-call seam: a file
// whose reads fail part way, as a failing disk or a cut network share does.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>
#include <string_view>

#include "system/system_calls.h"

namespace tarvelonix::testing {

// The bytes of the file named `name` (its path ends so) before `failsAt` read
// as they are; every read or pread that would reach beyond fails with
// `error`. Short reads bring a read up to the failing byte first, so a reader
// sees the file end there unless it reads again. Other files read as usual.
struct PartWayRead {
  std::string name;
  off_t failsAt = 0;
  int error = EIO;
};

class ReadFaults {
 public:
  explicit ReadFaults(PartWayRead fault) {
    Fault() = std::move(fault);
    Opened().fill(-1);
    calls_.open = Open;
    calls_.read = Read;
    calls_.pread = Pread;
    calls_.close = Close;
  }
  ~ReadFaults() {
    Fault() = PartWayRead{};
    Opened().fill(-1);
  }
  ReadFaults(const ReadFaults&) = delete;
  ReadFaults& operator=(const ReadFaults&) = delete;

  const SystemCalls& Calls() const { return calls_; }

 private:
  static PartWayRead& Fault() {
    static PartWayRead fault;
    return fault;
  }
  // The descriptors open on the failing file (a reading and its bytes may
  // open it twice).
  static std::array<int, 8>& Opened() {
    static std::array<int, 8> opened;
    return opened;
  }
  static bool Failing(int fd) {
    return fd >= 0 && std::find(Opened().begin(), Opened().end(), fd) != Opened().end();
  }
  static int Open(const char* path, int flags, mode_t mode) {
    const int fd = RealSystemCalls().open(path, flags, mode);
    const std::string_view opened(path);
    const std::string& name = Fault().name;
    if (fd >= 0 && !name.empty() && opened.size() >= name.size() &&
        opened.substr(opened.size() - name.size()) == name) {
      const auto free = std::find(Opened().begin(), Opened().end(), -1);
      if (free != Opened().end()) *free = fd;
    }
    return fd;
  }
  // How much of a read of `size` bytes at `offset` gets through, or -1.
  static ssize_t Allowed(off_t offset, std::size_t size) {
    if (offset >= Fault().failsAt) {
      errno = Fault().error;
      return -1;
    }
    return static_cast<ssize_t>(
        std::min<off_t>(static_cast<off_t>(size), Fault().failsAt - offset));
  }
  static ssize_t Read(int fd, void* into, std::size_t size) {
    if (!Failing(fd) || size == 0) return RealSystemCalls().read(fd, into, size);
    const ssize_t allowed = Allowed(::lseek(fd, 0, SEEK_CUR), size);
    if (allowed < 0) return -1;
    return RealSystemCalls().read(fd, into, static_cast<std::size_t>(allowed));
  }
  static ssize_t Pread(int fd, void* into, std::size_t size, off_t offset) {
    if (!Failing(fd) || size == 0) return RealSystemCalls().pread(fd, into, size, offset);
    const ssize_t allowed = Allowed(offset, size);
    if (allowed < 0) return -1;
    return RealSystemCalls().pread(fd, into, static_cast<std::size_t>(allowed), offset);
  }
  static int Close(int fd) {
    std::replace(Opened().begin(), Opened().end(), fd, -1);
    return RealSystemCalls().close(fd);
  }

  SystemCalls calls_ = RealSystemCalls();
};

}  // namespace tarvelonix::testing
