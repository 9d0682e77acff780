// A bank's file in the UTF-8 the rest of the reading takes, a piece at a
// time as the file's bytes arrive: a file in another encoding converted
// (--encoding, or UTF-16 by its byte-order mark), a UTF-8 one checked, so
// that no byte is ever dropped without a word.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "bank/bank_file.h"
#include "bank/bank_limits.h"
#include "bank/csv_table.h"

namespace tarvelonix {

// Empty when the system converts from `encoding` to UTF-8, else why not.
std::string EncodingFault(std::string_view encoding);

class BankText final : public TextSource {
 public:
  // Made at run time, its buffers left as they are until filled (as
  // BankFileBytes is).
  BankText();
  BankText(const BankText&) = delete;
  BankText& operator=(const BankText&) = delete;
  ~BankText() { EndConversion(); }

  // Begins the text of `bytes`. `encoding` empty: UTF-16 by its byte-order
  // mark, else UTF-8 as it stands (its own mark kept for the reader to pass
  // over).
  void Begin(ByteSource& bytes, std::string_view encoding);
  // The next piece of UTF-8, empty at the end; nothing when the bytes
  // stopped (the source holds why) or a byte is not of the encoding (Fault()).
  std::optional<std::string_view> NextText() override;
  // Why the text stopped at a byte that is not of the encoding; the reader
  // knows the place, where the text handed on ends.
  std::optional<CsvFault> StopFault() const override { return fault_; }

 private:
  bool Fill();
  std::optional<std::string_view> Step();
  std::optional<std::string_view> StopAfter(std::string_view text, const std::string& reason);
  std::string Encoding() const { return {encoding_.data(), encodingSize_}; }
  void EndConversion();

  ByteSource* bytes_ = nullptr;
  // The encoding converted from, as iconv names it.
  std::array<char, 64> encoding_{};
  std::size_t encodingSize_ = 0;
  bool started_ = false;
  bool converting_ = false;
  bool bytesEnded_ = false;
  void* conversion_ = nullptr;
  // Bytes taken from the source, not yet converted: a character cut by the
  // end of a piece waits here for the rest of it.
  std::array<char, BankReadBytes + 8> in_;
  std::size_t inStart_ = 0;
  std::size_t inEnd_ = 0;
  std::array<char, BankTextPieceBytes> out_;
  std::optional<CsvFault> fault_;
  std::optional<CsvFault> pending_;
  std::array<char, 256> reason_{};
};

}  // namespace tarvelonix
