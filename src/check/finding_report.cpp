// The text of one finding.
#include "check/finding_report.h"

#include <ostream>

namespace tarvelonix {

namespace {

std::string_view SeverityWord(Severity severity) {
  switch (severity) {
    case Severity::Error:
      return "error";
    case Severity::Warning:
      return "warning";
    case Severity::Note:
      return "note";
  }
  // Reached only by a value outside the three enumerators. With no `default` in the switch, a
  // compiler can point at an enumerator added later without its word.
  return "note";
}

}  // namespace

void ReportFinding(std::ostream& out, const FindingPlace& place, Severity severity,
                   std::string_view text, std::string_view lineText, std::string_view mend) {
  out << place.ledger << ':';
  if (place.line > 0) {
    // A line without columns is still given column 1, so the place keeps its LINE:COLUMN form.
    out << place.line << ':' << (place.firstColumn > 0 ? place.firstColumn : 1) << ':';
  }
  out << ' ' << SeverityWord(severity) << ": " << text << '\n';
  if (place.line > 0) {
    out << lineText << '\n';
    if (place.firstColumn > 0) {
      const auto first = static_cast<std::size_t>(place.firstColumn);
      // A last column before the first counts as the first, so a caret is still drawn for an empty
      // span. Columns 3 to 5 give two blanks, then "^~~".
      const auto last = static_cast<std::size_t>(
          place.lastColumn >= place.firstColumn ? place.lastColumn : place.firstColumn);
      for (std::size_t column = 1; column < first; ++column) {
        out << (column <= lineText.size() && lineText[column - 1] == '\t' ? '\t' : ' ');
      }
      out << '^';
      for (std::size_t column = first + 1; column <= last; ++column) out << '~';
      out << '\n';
    }
  }
  if (!mend.empty()) out << "  mend: " << mend << '\n';
}

}  // namespace tarvelonix
