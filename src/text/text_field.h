// Fixed-length, blank-filled text: every name, date, code and typed answer of a run.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace tarvelonix {

// Compares two texts the way the whole program does: the shorter one counts as
// filled with blanks, characters are compared as unsigned bytes, case matters.
// Returns a negative number, 0 or a positive number.
int CompareText(std::string_view left, std::string_view right);

// Same as CompareText(...) == 0, the test used by every keyword check.
inline bool SameText(std::string_view left, std::string_view right) {
  return CompareText(left, right) == 0;
}

inline bool IsDigit(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= static_cast<unsigned char>('0') && byte <= static_cast<unsigned char>('9');
}

// Bytes after a UTF-8 lead byte that can still belong to its character.
inline constexpr std::size_t MaxContinuationBytes = 3;

// The bytes of the well-formed UTF-8 character that begins `text` (2 to 4), or
// 0 when it begins with none: ASCII, a lone continuation byte, a sequence cut
// short, an overlong form, a surrogate or a value beyond U+10FFFF.
std::size_t Utf8CharacterLength(std::string_view text);

// How many bytes of `text` a field of `length` bytes keeps when a typed line
// is cut to it: `length`, or fewer when the cut would fall inside a
// well-formed UTF-8 character, which then stays out whole. Any other bytes
// (ASCII, a lone continuation byte, a truncated or overlong sequence) are cut
// where they stand. Needs the MaxContinuationBytes bytes after the cut, where
// the line has them, to tell a whole character from a broken one.
std::size_t WholeCharacterCut(std::string_view text, std::size_t length);

template <std::size_t N>
class TextField {
 public:
  static constexpr std::size_t Length = N;

  // A field starts out holding characters of code 0, not blanks: nothing has
  // been stored into it yet.
  TextField() = default;
  explicit TextField(std::string_view text) { Assign(text); }

  // Cuts the text at the field's length or fills it with blanks on the right.
  void Assign(std::string_view text) {
    const std::size_t used = std::min(text.size(), N);
    std::copy_n(text.begin(), used, chars.begin());
    std::fill(chars.begin() + static_cast<std::ptrdiff_t>(used), chars.end(), ' ');
  }

  // A typed line: cut before a character that would not fit whole, so that
  // no field of a ledger holds half a character.
  void AssignTyped(std::string_view text) {
    // Only a continuation byte just past the field can belong to a character
    // the cut splits; every answer is cut, and most end in plain blanks.
    const bool maySplit = text.size() > N && (static_cast<unsigned char>(text[N]) & 0xC0) == 0x80;
    if (!maySplit && text.size() >= N) {
      std::copy_n(text.begin(), N, chars.begin());
      return;
    }
    Assign(text.substr(0, maySplit ? WholeCharacterCut(text, N) : std::min(text.size(), N)));
  }

  void SetBlank() { chars.fill(' '); }

  std::string_view View() const { return std::string_view(chars.data(), N); }
  operator std::string_view() const { return View(); }  // NOLINT: a field is used as text

  // Positions count from 0 here; the column tables of the file layout count from 1.
  char& operator[](std::size_t index) { return chars[index]; }
  char operator[](std::size_t index) const { return chars[index]; }

  bool IsBlank() const {
    return std::all_of(chars.begin(), chars.end(), [](char c) { return c == ' '; });
  }

  std::array<char, N> chars{};
};

// Removes leading and trailing blanks, as the opening does with names and status words.
std::string_view TrimBlanks(std::string_view text);

}  // namespace tarvelonix
