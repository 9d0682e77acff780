// What the export tests share: the export run in this process or as the built
// program, the fixtures, and ledgers of one entry.
#pragma once

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "export/export_program.h"
#include "support/companion_runs.h"
#include "support/sample_ledgers.h"
#include "support/scripted_run.h"

namespace tarvelonix::testing {

// RunExport in this process, on arguments without the program's name.
inline RunOutcome ExportInProcess(const std::vector<std::string>& arguments) {
  return CompanionInProcess(RunExport, arguments);
}

// The built tarvelonix-export in `folder`, with nothing on its standard input.
inline RunOutcome ExportProgram(const std::vector<std::string>& arguments,
                                const std::string& folder) {
  return BuiltCompanion(TARVELONIX_EXPORT_BINARY, arguments, folder);
}

inline std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(TARVELONIX_EXPORT_FIXTURES) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The household ledger's header, the given entry lines, its two separators and
// a TOTALS line (whose figures are never read).
inline std::string LedgerWithEntries(const std::vector<std::string>& entries) {
  std::vector<std::string> lines = HouseholdHeaderLines();
  lines.insert(lines.end(), entries.begin(), entries.end());
  lines.insert(lines.end(), {". ", ". ", TotalsLineText()});
  return CrLfLines(lines);
}

// Lines of a text, each without its end ("\n" or "\r\n").
inline std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

}  // namespace tarvelonix::testing
