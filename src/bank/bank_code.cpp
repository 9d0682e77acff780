// BankCode.
#include "bank/bank_code.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "text/text_field.h"

namespace tarvelonix {

// Builds a transaction code from the letter and the source's leading bytes, filtering into a
// buffer slightly larger than the field and only then cutting at a character boundary and dropping
// trailing blanks.
TransactionCode BankCode(char letter, std::string_view source) {
  constexpr std::size_t Room = EntryCodeWidth - 1;
  // The kept bytes, with room for a whole character past the field, so that
  // the whole-character cut can see where the last one ends.
  std::array<char, Room + MaxContinuationBytes + 1> kept{};
  std::size_t used = 0;
  std::size_t at = 0;
  while (at < source.size() && source[at] == ' ') ++at;
  while (at < source.size() && used < Room) {
    const auto byte = static_cast<unsigned char>(source[at]);
    if (byte < 0x80) {
      if (byte >= 0x20 && byte != 0x7F) kept[used++] = static_cast<char>(byte);
      ++at;
      continue;
    }
    const std::size_t length = Utf8CharacterLength(source.substr(at));
    const bool c1Control =
        length == 2 && byte == 0xC2 && static_cast<unsigned char>(source[at + 1]) < 0xA0;
    // Skipping a single byte lets reading resume at the next well-formed character.
    if (length == 0 || c1Control) {
      ++at;
      continue;
    }
    for (std::size_t i = 0; i < length && used < kept.size(); ++i) kept[used++] = source[at + i];
    at += length;
  }
  const std::string_view text(kept.data(), used);
  // With six bytes of room, five letters and a two-byte character make used 7; the cut goes back
  // to 5 instead of splitting the character.
  std::size_t keep = std::min(used, WholeCharacterCut(text, Room));
  while (keep > 0 && kept[keep - 1] == ' ') --keep;
  TransactionCode code;
  code.Assign(std::string_view(&letter, 1));
  for (std::size_t i = 0; i < keep; ++i) code[i + 1] = kept[i];
  return code;
}

}  // namespace tarvelonix
