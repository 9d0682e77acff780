// How the check tells one finding: the place as compilers and editors take it,
// the line itself, a caret line under the columns concerned, and the mend.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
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

// Where the findings of one check go, counted by severity; a quiet check
// shows its errors only, though every finding is counted.
class FindingOutput {
 public:
  FindingOutput(std::ostream& out, bool quiet) : out_(out), quiet_(quiet) {}
  void Report(const FindingPlace& place, Severity severity, std::string_view text,
              std::string_view lineText, std::string_view mend);
  int Count(Severity severity) const { return counts_[static_cast<std::size_t>(severity)]; }
  // Adds the counts of another output, whose text was handed on.
  void Add(const FindingOutput& other);
  bool Quiet() const { return quiet_; }
  std::ostream& Stream() { return out_; }

 private:
  std::ostream& out_;
  bool quiet_;
  std::array<int, 3> counts_{};
};

// "2 errors, 15 warnings, 1 note": the counts as the summary line gives them.
std::string FindingCounts(const FindingOutput& output);

}  // namespace tarvelonix
