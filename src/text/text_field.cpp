// Text comparison and trimming shared by every fixed-length field.
#include "text/text_field.h"

namespace tarvelonix {

int CompareText(std::string_view left, std::string_view right) {
  // The characters both texts have, then the rest of the longer one against
  // the blanks the shorter one counts as: every typed answer is tested so.
  const std::size_t common = std::min(left.size(), right.size());
  for (std::size_t i = 0; i < common; ++i) {
    const auto a = static_cast<unsigned char>(left[i]);
    const auto b = static_cast<unsigned char>(right[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  const bool leftLonger = left.size() > common;
  for (const char c : (leftLonger ? left : right).substr(common)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte != ' ') return (byte > ' ') == leftLonger ? 1 : -1;
  }
  return 0;
}

namespace {

bool IsContinuation(unsigned char byte) { return byte >= 0x80 && byte <= 0xBF; }

// Bytes in the character that `lead` begins, 0 for a byte that begins none.
std::size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The range the byte after `lead` must fall in: overlong forms, surrogates and
// values beyond U+10FFFF are no characters.
bool SecondByteFits(unsigned char lead, unsigned char second) {
  switch (lead) {
    case 0xE0:
      return second >= 0xA0 && second <= 0xBF;
    case 0xED:
      return second >= 0x80 && second <= 0x9F;
    case 0xF0:
      return second >= 0x90 && second <= 0xBF;
    case 0xF4:
      return second >= 0x80 && second <= 0x8F;
    default:
      return IsContinuation(second);
  }
}

}  // namespace

std::size_t Utf8CharacterLength(std::string_view text) {
  const auto byte = [text](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  if (text.empty()) return 0;
  const std::size_t size = SequenceLength(byte(0));
  if (size == 0 || size > text.size() || !SecondByteFits(byte(0), byte(1))) return 0;
  for (std::size_t at = 2; at < size; ++at) {
    if (!IsContinuation(byte(at))) return 0;
  }
  return size;
}

std::size_t WholeCharacterCut(std::string_view text, std::size_t length) {
  const auto byte = [text](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  if (text.size() <= length || length == 0 || !IsContinuation(byte(length))) return length;
  // The lead byte of the character the cut would split: at most three
  // continuation bytes back from the first byte left out.
  std::size_t start = length - 1;
  while (start > 0 && length - start <= MaxContinuationBytes && IsContinuation(byte(start))) {
    --start;
  }
  const std::size_t size = Utf8CharacterLength(text.substr(start));
  return size == 0 || start + size <= length ? length : start;
}

std::string_view TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

}  // namespace tarvelonix
