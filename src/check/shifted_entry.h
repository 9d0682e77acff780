// An entry line whose fields stand one column off their places from some
// column on: a character typed in by mistake, or a blank deleted. Each field
// is then read from the wrong columns, so a slip of one key shows as a
// changed amount, a changed balance and text between the fields at once;
// found, it is told as the one slip it is.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "check/balance_causes.h"
#include "text/ledger_format.h"

namespace tarvelonix {

struct ShiftedEntry {
  // The first column that stands off its place; where the line leaves open
  // where the slip was made (a run of blanks between free text and a figure,
  // the free text of the date or the code), the last column it may have been.
  std::size_t column = 0;
  std::size_t lastColumn = 0;
  bool typedIn = false;                  // a character too many; else one missing
  std::array<char, LineWidth> before{};  // the line as it stood, the slip undone furthest right
  std::size_t length = 0;
  std::string_view Before() const { return {before.data(), length}; }
  bool Certain() const { return column == lastColumn; }
};

// The line as it stood before one character typed in or one blank deleted,
// when that line is whole in every column (each field in the form the
// program writes, the columns between them blank) and its balance follows
// from `balanceAbove` by its own amount, while the line itself is not whole.
// Nothing when no such slip accounts for the line.
std::optional<ShiftedEntry> FindShiftedEntry(std::string_view line,
                                             std::optional<Cents> balanceAbove);

}  // namespace tarvelonix
