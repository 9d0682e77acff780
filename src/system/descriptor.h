// An open descriptor that closes itself: whoever holds it owns it.
#pragma once

#include <utility>

#include "system/system_calls.h"

namespace tarvelonix {

class Descriptor {
 public:
  Descriptor() = default;
  // Takes over `fd` (-1: none), to be closed through `calls`.
  Descriptor(const SystemCalls& calls, int fd) : calls_(&calls), fd_(fd) {}
  ~Descriptor() { Close(); }
  Descriptor(Descriptor&& other) noexcept
      : calls_(other.calls_), fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      Close();
      calls_ = other.calls_;
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int Get() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }

  // Gives the descriptor up without closing it.
  [[nodiscard]] int Release() { return std::exchange(fd_, -1); }

  // Closes it now; a close the system refuses leaves nothing to do either.
  void Close() {
    if (fd_ >= 0) (void)calls_->close(fd_);
    fd_ = -1;
  }

 private:
  const SystemCalls* calls_ = nullptr;
  int fd_ = -1;
};

}  // namespace tarvelonix
