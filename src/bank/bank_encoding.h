// A bank's file in the UTF-8 the rest of the reading takes: a file in
// another encoding converted (--encoding, or UTF-16 by its byte-order mark),
// a UTF-8 one checked, so that no byte is ever dropped without a word.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "bank/bank_limits.h"
#include "bank/csv_table.h"

namespace tarvelonix {

// Empty when the system converts from `encoding` to UTF-8, else why not.
std::string EncodingFault(std::string_view encoding);

class BankText {
 public:
  // The file's bytes as UTF-8. `encoding` empty: UTF-16 by its byte-order
  // mark, else UTF-8 as it stands (its own mark kept for the reader to pass
  // over). Returns the place and the reason of the first byte that is not
  // of the encoding, or nothing once the text is whole.
  std::optional<CsvFault> Decode(std::string_view bytes, std::string_view encoding);
  std::string_view Text() const { return {text_.data(), size_}; }

 private:
  // The reason of a fault, held here so that the fault's view of it stays
  // good; fixed, so that the text is zero from the start like the rest.
  std::string_view KeepReason(std::string_view reason);

  std::array<char, MaxBankTextBytes> text_{};
  std::size_t size_ = 0;
  std::array<char, 256> reason_{};
};

}  // namespace tarvelonix
