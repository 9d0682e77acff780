// The text of one finding.
#include "check/finding_report.h"

#include <ostream>
#include <string>

namespace tarvelonix {

namespace {

// Writes findings as text and keeps their counts by severity. FindingOutput counts a finding first
// and only then lets quiet hold back its text, so the counts stay complete. An output can also be
// merged into another: Add takes over its counts alone, and the caller passes the text on.
std::string_view SeverityWord(Severity severity) {
  switch (severity) {
    case Severity::Error:
      return "error";
    case Severity::Warning:
      return "warning";
    case Severity::Note:
      return "note";
  }
  return "note";
}

}  // namespace

void ReportFinding(std::ostream& out, const FindingPlace& place, Severity severity,
                   std::string_view text, std::string_view lineText, std::string_view mend) {
  out << place.ledger << ':';
  if (place.line > 0) {
    out << place.line << ':' << (place.firstColumn > 0 ? place.firstColumn : 1) << ':';
  }
  out << ' ' << SeverityWord(severity) << ": " << text << '\n';
  if (place.line > 0) {
    out << lineText << '\n';
    if (place.firstColumn > 0) {
      const auto first = static_cast<std::size_t>(place.firstColumn);
      // A last column before the first, such as the default 0, marks a single column. Columns 4 to
      // 7 give three fill characters, then ^~~~.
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

void FindingOutput::Report(const FindingPlace& place, Severity severity, std::string_view text,
                           std::string_view lineText, std::string_view mend) {
  // The severity is the index, so the enumerators must keep the values 0 to 2 that fit the three
  // counts.
  ++counts_[static_cast<std::size_t>(severity)];
  if (quiet_ && severity != Severity::Error) return;
  ReportFinding(out_, place, severity, text, lineText, mend);
}

void FindingOutput::Add(const FindingOutput& other) {
  for (std::size_t s = 0; s < counts_.size(); ++s) counts_[s] += other.counts_[s];
}

std::string FindingCounts(const FindingOutput& output) {
  std::string text;
  for (const Severity severity : {Severity::Error, Severity::Warning, Severity::Note}) {
    const int count = output.Count(severity);
    if (!text.empty()) text += ", ";
    // Zero counts are listed too, in the plural: "1 error, 0 warnings, 2 notes".
    text +=
        std::to_string(count) + " " + std::string(SeverityWord(severity)) + (count == 1 ? "" : "s");
  }
  return text;
}

}  // namespace tarvelonix
