// Every fault the reading of a ledger meets, each with its line and columns,
// for a program that names them all instead of stopping at the first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "ledger/ledger_refusal.h"
#include "text/ledger_format.h"

namespace tarvelonix {

// What is wrong; each leads to the refusal the finding carries.
enum class FindingKind {
  TooManyLines,    // a line after the 500th
  BalanceRefused,  // line 5's columns 58 to 67 are no amount
  TooFewLines,     // fewer lines than a header and a trailer need
  CodeNotDOrC,     // an entry line's code begins with neither D nor C
  TotalsMissing,   // the last line is no TOTALS line
  CreditRefused,   // a C entry's credit column is no amount
  DebitRefused,    // a D entry's debit column is no amount
  LineTooLong,     // a line that runs on past LongestLineBytes: the reading stops there
};

struct LedgerFinding {
  FindingKind kind = FindingKind::TooFewLines;
  std::int32_t line = 0;         // counted from 1; a line after the last one read for TooFewLines
  std::int32_t firstColumn = 0;  // the columns concerned, counted from 1; 0 when none
  std::int32_t lastColumn = 0;
  std::optional<LedgerRefusal> refusal;  // the message the old road shows for it
};

// At most one fault a line: the line after the 500th (or the line too long,
// never both), the beginning balance,
// a code or an amount on each entry line, and the TOTALS line.
inline constexpr std::size_t MaxLedgerFindings = MaxLedgerLines + 2;

// Filled in the order the reading meets the faults; no ledger has more faults
// than there is room for, so none is ever dropped.
class LedgerFindings {
 public:
  void Add(const LedgerFinding& finding) {
    if (count_ < found_.size()) found_[count_++] = finding;
  }
  void Clear() { count_ = 0; }
  std::size_t Count() const { return count_; }
  const LedgerFinding& operator[](std::size_t index) const { return found_[index]; }

 private:
  std::array<LedgerFinding, MaxLedgerFindings> found_{};
  std::size_t count_ = 0;
};

}  // namespace tarvelonix
