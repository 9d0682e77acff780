// What the import and reconcile tests share: the built programs run in a
// folder, and the answers replayed through the built tarvelonix.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/companion_runs.h"
#include "support/file_identity.h"
#include "support/scripted_run.h"
#include "support/temp_folder.h"

namespace tarvelonix::testing {

inline RunOutcome ImportProgram(const std::vector<std::string>& arguments,
                                const std::string& folder) {
  return BuiltCompanion(TARVELONIX_IMPORT_BINARY, arguments, folder);
}

inline RunOutcome ReconcileProgram(const std::vector<std::string>& arguments,
                                   const std::string& folder) {
  return BuiltCompanion(TARVELONIX_RECONCILE_BINARY, arguments, folder);
}

// A ledger as found before a run that must leave it alone (the import with
// --continue, the reconcile): its bytes, what it is besides them, and when it
// was last changed.
struct LedgerAsFound {
  std::string bytes;
  FileIdentity identity;
  timespec modified{};
};

inline LedgerAsFound FindLedger(const TempFolder& folder, const std::string& name) {
  struct stat status {};
  EXPECT_EQ(::stat(folder.PathOf(name).c_str(), &status), 0);
  return {folder.ReadFile(name), IdentityOf(folder.PathOf(name)), status.st_mtim};
}

inline void ExpectLedgerAsFound(const TempFolder& folder, const std::string& name,
                                const LedgerAsFound& found) {
  EXPECT_EQ(folder.ReadFile(name), found.bytes);
  EXPECT_EQ(IdentityOf(folder.PathOf(name)), found.identity);
  struct stat is {};
  ASSERT_EQ(::stat(folder.PathOf(name).c_str(), &is), 0);
  EXPECT_EQ(is.st_mtim.tv_sec, found.modified.tv_sec);
  EXPECT_EQ(is.st_mtim.tv_nsec, found.modified.tv_nsec);
}

// The header options of the ledgers the tests begin.
inline std::vector<std::string> NewLedgerOptions() {
  return {"--new",          "--account-name", "HOUSEHOLD ACCOUNT",   "--account-id", "ACCT 1001",
          "--opening-date", "03/01/24",       "--beginning-balance", "100"};
}

// Imports `bank` (written as B.csv) and replays the answers through the
// built program on `ledger`: tarvelonix --replay LEDGER < answers, so that an
// answer the dialogue would refuse or ask again fails the replay. The
// import's outcome.
inline RunOutcome ImportAndReplay(const TempFolder& folder, const std::string& bank,
                                  std::vector<std::string> arguments, const std::string& ledger,
                                  RunOutcome* replay = nullptr) {
  folder.WriteFile("B.csv", bank);
  arguments.push_back("B.csv");
  const RunOutcome imported = ImportProgram(arguments, folder.Path());
  if (imported.status != 0) return imported;
  const RunOutcome replayed = RunProgram(imported.output, folder.Path(), {"--replay", ledger});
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
