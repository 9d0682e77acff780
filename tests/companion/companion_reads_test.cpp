// Each companion program on a ledger or a bank file whose reading fails part
// way, through the system-call seam: the failure is told with the file's name,
// the status says so, and nothing read half way is given out as a result.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "check/check_program.h"
#include "export/export_program.h"
#include "import/import_program.h"
#include "reconcile/reconcile_program.h"
#include "support/companion_runs.h"
#include "support/read_faults.h"
#include "support/sample_ledgers.h"
#include "support/scripted_run.h"
#include "support/temp_folder.h"

namespace tarvelonix::testing {
namespace {

std::string CrLf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The rows the household ledger holds, as its bank lists them.
const std::string Statement =
    "Date,Description,Check number,Amount\n1989-01-05,Grocer,1001,-45.50\n"
    "1989-01-09,Salary,,1250.00\n1989-01-12,Rent,1002,-304.75\n";

TEST(CompanionReads, AReadThatFailsPartWayIsToldAndGivesNoResult) {
  const std::string ledger = CrLf(HouseholdLedgerLines());
  // Part way: past the header, inside the entries; for the statement, inside its rows.
  const auto ledgerPartWay = static_cast<off_t>(ledger.size() / 2);
  const auto statementPartWay = static_cast<off_t>(Statement.size() / 2);
  struct Row {
    const char* why;
    CompanionRun run;
    std::vector<std::string> arguments;  // the files as H.LED and S.csv
    const char* failing;
    off_t failsAt;
    int status;
    const char* told;  // what the error output holds after the failing file's path
  };
  const Row rows[] = {
      {"the export's ledger", RunExport, {"H.LED"}, "H.LED", ledgerPartWay, 1, ": read failed"},
      {"the check's ledger", RunCheck, {"H.LED"}, "H.LED", ledgerPartWay, 2, ": read failed"},
      {"the import's bank file",
       RunImport,
       {"--new", "--account-name", "HOUSEHOLD ACCOUNT", "--account-id", "ACCT 1001",
        "--opening-date", "01/02/89", "--beginning-balance", "500", "S.csv"},
       "S.csv",
       statementPartWay,
       1,
       ": cannot read: "},
      {"the ledger the import continues",
       RunImport,
       {"--continue", "H.LED", "S.csv"},
       "H.LED",
       ledgerPartWay,
       1,
       ": read failed"},
      {"the reconcile's ledger",
       RunReconcile,
       {"H.LED", "S.csv"},
       "H.LED",
       ledgerPartWay,
       1,
       ": read failed"},
      {"the reconcile's statement",
       RunReconcile,
       {"H.LED", "S.csv"},
       "S.csv",
       statementPartWay,
       1,
       ": cannot read: "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    const TempFolder folder;
    folder.WriteFile("H.LED", ledger);
    folder.WriteFile("S.csv", Statement);
    std::vector<std::string> arguments;
    for (const std::string& argument : row.arguments) {
      arguments.push_back(argument == "H.LED" || argument == "S.csv" ? folder.PathOf(argument)
                                                                     : argument);
    }
    // The same run on the sound files first, so that what fails is the read.
    const RunOutcome sound = CompanionInProcess(row.run, arguments);
    EXPECT_EQ(sound.status, 0) << sound.errors;
    const ReadFaults faults({"/" + std::string(row.failing), row.failsAt, EIO});
    const RunOutcome outcome = CompanionInProcess(row.run, arguments, faults.Calls());
    EXPECT_EQ(outcome.status, row.status) << outcome.errors;
    EXPECT_NE(outcome.errors.find(folder.PathOf(row.failing) + row.told), std::string::npos)
        << outcome.errors;
    EXPECT_EQ(outcome.output, "");
    // The files are left as they were.
    EXPECT_EQ(folder.ReadFile("H.LED"), ledger);
    EXPECT_EQ(folder.ReadFile("S.csv"), Statement);
  }
}

TEST(CompanionReads, TheCheckTellsARecoveryCopyWhoseReadFailsPartWay) {
  const std::string ledger = CrLf(HouseholdLedgerLines());
  const TempFolder folder;
  folder.WriteFile("H.LED", ledger);
  folder.WriteFile("H.LED.unsaved", ledger);
  const std::vector<std::string> arguments = {folder.PathOf("H.LED")};
  const std::string copy = "recovery copy " + folder.PathOf("H.LED.unsaved") + ", written ";
  const RunOutcome sound = CompanionInProcess(RunCheck, arguments);
  ASSERT_EQ(sound.status, 0) << sound.errors;
  EXPECT_NE(sound.output.find(copy), std::string::npos) << sound.output;
  EXPECT_NE(sound.output.find("holds 0 entries that the ledger lacks"), std::string::npos)
      << sound.output;

  const ReadFaults faults({"/H.LED.unsaved", static_cast<off_t>(ledger.size() / 2), EIO});
  const RunOutcome outcome = CompanionInProcess(RunCheck, arguments, faults.Calls());
  // The ledger itself is sound: the copy is noted, with why it could not be read.
  EXPECT_EQ(outcome.status, 0) << outcome.errors;
  EXPECT_EQ(outcome.errors, "");
  EXPECT_NE(outcome.output.find(copy), std::string::npos) << outcome.output;
  EXPECT_NE(outcome.output.find(", which cannot be read here: read failed"), std::string::npos)
      << outcome.output;
}

}  // namespace
}  // namespace tarvelonix::testing
