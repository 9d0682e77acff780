// How the check tells one finding: the place as compilers and editors take it,
// the line itself, a caret line under the columns concerned, and the mend.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string_view>

namespace tarvelonix {

enum class Severity { Error, Warning, Note };

struct FindingPlace {
  std::string_view ledger;
  std::int32_t line = 0;         // 0: the ledger as a whole, no line shown
  std::int32_t firstColumn = 0;  // 0: no columns, no caret line
  std::int32_t lastColumn = 0;
};

// "LEDGER:LINE:COLUMN: error: TEXT" (or warning, note), then the line's text
// and the caret line when there is a line, then "  mend: MEND" when there is
// one. The caret line copies the tabs of the line, so the carets stand under
// their columns in any editor.
void ReportFinding(std::ostream& out, const FindingPlace& place, Severity severity,
                   std::string_view text, std::string_view lineText, std::string_view mend);

}  // namespace tarvelonix
