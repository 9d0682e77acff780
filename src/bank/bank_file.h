// A bank's file read as a stream through one fixed buffer, through the
// system-call seam: a pipe is read once, and no file is ever held whole.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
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

// Bytes that arrive a piece at a time: the file, or bytes held in memory.
class ByteSource {
 public:
  // The next piece, empty at the end; nothing when the reading failed (the
  // source holds why). A piece stays valid until the next call.
  virtual std::optional<std::string_view> NextBytes() = 0;

 protected:
  ~ByteSource() = default;
};

// Bytes held in memory, handed on `piece` bytes at a time (at most
// BankReadBytes, as a file's are).
class HeldBytes final : public ByteSource {
 public:
  explicit HeldBytes(std::string_view bytes, std::size_t piece = BankReadBytes)
      : bytes_(bytes), piece_(piece == 0 ? 1 : std::min(piece, BankReadBytes)) {}
  std::optional<std::string_view> NextBytes() override {
    const std::string_view next = bytes_.substr(0, piece_);
    bytes_.remove_prefix(next.size());
    return next;
  }

 private:
  std::string_view bytes_;
  std::size_t piece_;
};

class BankFileBytes final : public ByteSource {
 public:
  // Made at run time, its buffers left as they are until filled: an object
  // with a table of methods made when the program is built would sit in the
  // binary's data whole, buffers and all.
  BankFileBytes();
  BankFileBytes(const BankFileBytes&) = delete;
  BankFileBytes& operator=(const BankFileBytes&) = delete;
  ~BankFileBytes() { Close(); }

  // Opens the regular file or the pipe at `path` ("-": the standard input,
  // left open). The reason of a failure is "cannot open: ...", "not a
  // regular file" or "larger than MaxBankFileBytes bytes, ...".
  [[nodiscard]] BankFileRead Open(const SystemCalls& calls, const char* path);
  // The next piece of the file; nothing once a read failed ("cannot read:
  // ...", failed part way) or the file grew past MaxBankFileBytes. The
  // descriptor opened is closed at the end and on a failure.
  std::optional<std::string_view> NextBytes() override;
  const BankFileRead& Failure() const { return failure_; }
  // The file's first bytes, kept to tell what kind of file it is.
  std::string_view FirstBytes() const { return {first_.data(), firstSize_}; }
  void Close();

 private:
  BankFileRead Fail(const char* what, const char* detail, bool partWay);

  const SystemCalls* calls_ = nullptr;
  int fd_ = -1;
  bool owned_ = false;
  bool ended_ = false;
  std::size_t total_ = 0;
  BankFileRead failure_;
  std::array<char, BankReadBytes> buffer_;
  std::array<char, 256> first_{};
  std::size_t firstSize_ = 0;
  std::array<char, 128> reason_{};
};

}  // namespace tarvelonix
