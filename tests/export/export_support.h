// What the export tests share: the export run in this process or as the built
// program, the fixtures, and ledgers of one entry.
#pragma once

#include <chrono>
#include <cstdio>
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

// The answers of a household ledger kept for a while: `entries` entries in
// date order from `start` on, one or two days apart, a salary every eighth
// and household debits between, so that the balance never falls below zero.
inline std::string HouseholdYearAnswers(int entries, std::chrono::year_month_day start,
                                        const std::string& beginning = "1234.56") {
  std::string answers = "NEW\n\nHOUSEHOLD ACCOUNT\nACCT 1001\n";
  const auto date = [](std::chrono::year_month_day day) {
    char text[16];
    std::snprintf(text, sizeof text, "%02u/%02u/%02d", static_cast<unsigned>(day.month()),
                  static_cast<unsigned>(day.day()), static_cast<int>(day.year()) % 100);
    return std::string(text);
  };
  answers += date(start) + "\n" + beginning + "\n";
  const std::chrono::sys_days first{start};
  for (int k = 1; k <= entries; ++k) {
    const std::chrono::year_month_day day{first + std::chrono::days{k * 3 / 4}};
    answers += date(day) + "\n";
    if (k % 8 == 0) {
      answers += "CSAL" + std::to_string(k) + "\n2000.00\n";
    } else {
      const int cents = 500 + (k * 3701) % 9000;
      answers += "D" + std::to_string(k) + "\n" + std::to_string(cents / 100) + "." +
                 std::to_string(cents % 100 / 10) + std::to_string(cents % 10) + "\n";
    }
  }
  if (entries < 487) answers += "WRITE\n";
  return answers;
}

}  // namespace tarvelonix::testing
