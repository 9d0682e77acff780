// Text comparison and trimming shared by every fixed-length field.
#include "records/text_field.h"

namespace tarvelonix {

// The shorter text is compared as if filled with blanks, so "AB" equals "AB  ".
int CompareText(std::string_view left, std::string_view right) {
  const std::size_t length = std::max(left.size(), right.size());
  for (std::size_t i = 0; i < length; ++i) {
    // Unsigned, so bytes above 127 sort after ASCII even where char is signed.
    const auto a = static_cast<unsigned char>(i < left.size() ? left[i] : ' ');
    const auto b = static_cast<unsigned char>(i < right.size() ? right[i] : ' ');
    if (a != b) return a < b ? -1 : 1;
  }
  return 0;
}

std::string_view TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  // Empty or all blank: substr would throw on npos.
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(' ');
  // Inner blanks stay: " A B " has first 1, last 3, length 3.
  return text.substr(first, last - first + 1);
}

}  // namespace tarvelonix
