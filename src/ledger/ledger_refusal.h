// Why a ledger file read back is refused, as the lines of its message.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "system/console.h"
#include "text/ledger_format.h"

namespace tarvelonix {

// One line of a refusal's message: its text, then a field of the ledger (the
// date at fault, or nothing), after the blank lines the dialogue shows first.
struct RefusalLine {
  int blankLinesBefore = 0;
  std::string_view text;
  std::string_view field;
};

class LedgerRefusal {
 public:
  // "Error found in file.", the reason, "Check file and correct."
  static LedgerRefusal FileInError(std::string_view reason);
  // An entry whose code begins with neither D nor C, named by its date.
  static LedgerRefusal CodeNotDOrC(const EntryDate& date);

  // The message lines, in order; they refer to this refusal's own date.
  std::size_t LineCount() const { return codeRefused_ ? 2 : 3; }
  RefusalLine Line(std::size_t index) const;

 private:
  LedgerRefusal() = default;

  bool codeRefused_ = false;
  std::string_view reason_;
  EntryDate date_;
};

inline constexpr std::string_view NonNumericalCharacter = "Non-numerical character.";

// The refusal on the console, in the dialogue's shapes: blank lines, then
// indented lines.
void ShowLedgerRefusal(Console& console, const LedgerRefusal& refusal);

}  // namespace tarvelonix
