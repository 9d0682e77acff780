// What the import and reconcile tests share: the built programs run in a
// folder, and the answers replayed through the built tarvelonix.
#pragma once

#include <string>
#include <vector>

#include "support/scripted_run.h"
#include "support/temp_folder.h"

namespace tarvelonix::testing {

inline RunOutcome ImportProgram(const std::vector<std::string>& arguments,
                                const std::string& folder) {
  std::vector<std::string> command = {TARVELONIX_IMPORT_BINARY};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return RunCommand(command, "", folder);
}

inline RunOutcome ReconcileProgram(const std::vector<std::string>& arguments,
                                   const std::string& folder) {
  std::vector<std::string> command = {TARVELONIX_RECONCILE_BINARY};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return RunCommand(command, "", folder);
}

// The header options of the ledgers the tests begin.
inline std::vector<std::string> NewLedgerOptions() {
  return {"--new",          "--account-name", "HOUSEHOLD ACCOUNT",   "--account-id", "ACCT 1001",
          "--opening-date", "03/01/24",       "--beginning-balance", "100"};
}

// Imports `bank` (written as B.csv) and replays the answers through the
// built program on `ledger`: tarvelonix LEDGER < answers. The import's outcome.
inline RunOutcome ImportAndReplay(const TempFolder& folder, const std::string& bank,
                                  std::vector<std::string> arguments, const std::string& ledger,
                                  RunOutcome* replay = nullptr) {
  folder.WriteFile("B.csv", bank);
  arguments.push_back("B.csv");
  const RunOutcome imported = ImportProgram(arguments, folder.Path());
  if (imported.status != 0) return imported;
  const RunOutcome replayed = RunProgram(imported.output, folder.Path(), {ledger});
  if (replay != nullptr) *replay = replayed;
  return imported;
}

// A bank file of `count` rows from 2 January 2024 on, one a day at the most:
// debits of 1.00 to 99.00 and every fifth row a credit.
inline std::string ManyRows(int count, int firstRow = 0) {
  std::string bank = "Date,Description,Amount\n";
  for (int i = firstRow; i < firstRow + count; ++i) {
    const int day = i % 28 + 1;
    const int month = i / 28 % 12 + 1;
    const int year = 2000 + i / (28 * 12);
    char row[64];
    std::snprintf(row, sizeof row, "%04d-%02d-%02d,ROW%d,%s%d.%02d\n", year, month, day, i,
                  i % 5 == 0 ? "" : "-", i % 99 + 1, i % 100);
    bank += row;
  }
  return bank;
}

}  // namespace tarvelonix::testing
