// The built program's command line: an argument stands in for a ledger name
// left blank, and the program's own name, ahead of the arguments, is none of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/sample_ledgers.h"
#include "support/scripted_run.h"
#include "support/temp_folder.h"

namespace tarvelonix::testing {
namespace {

// Each session is run twice: with the name typed, and with the name left blank
// and given as the one argument. Both must give the same run and the same ledger.
TEST(ProgramArguments, BlankNameOpensTheLedgerTheArgumentNames) {
  struct Row {
    const char* why;
    bool oldLedger;
    std::vector<std::string> rest;  // the answers after the file name
  };
  const Row rows[] = {
      {"an old ledger reloaded and continued", true, {"01/20/89", "C9", "100", "WRITE"}},
      {"a new ledger created",
       false,
       {"HOUSEHOLD ACCOUNT", "ACCT 1001", "01/02/89", "500", "01/05/89", "D1001", "45.50",
        "WRITE"}},
  };
  const std::string household = CrLfLines(HouseholdLedgerLines());
  const std::filesystem::path program = TARVELONIX_BINARY;
  const auto programSize = std::filesystem::file_size(program);
  const auto programWritten = std::filesystem::last_write_time(program);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    const std::string before = row.oldLedger ? household : "";
    auto answers = [&row](const std::string& name) {
      std::vector<std::string> typed = {row.oldLedger ? "OLD" : "NEW", name};
      typed.insert(typed.end(), row.rest.begin(), row.rest.end());
      return Typed(typed);
    };
    TempFolder typedName(false);
    TempFolder argument(false);
    if (row.oldLedger) {
      typedName.WriteFile("H.LED", household);
      argument.WriteFile("H.LED", household);
    }

    const RunOutcome expected = RunProgram(answers("H.LED"), typedName.Path());
    ASSERT_EQ(expected.status, 0) << expected.errors;
    ASSERT_NE(typedName.ReadFile("H.LED"), before);
    const RunOutcome run = RunProgram(answers(""), argument.Path(), {"H.LED"});

    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.output, expected.output);
    EXPECT_EQ(argument.Listing(), "H.LED\n");
    EXPECT_EQ(argument.ReadFile("H.LED"), typedName.ReadFile("H.LED"));
  }
  EXPECT_EQ(std::filesystem::file_size(program), programSize);
  EXPECT_EQ(std::filesystem::last_write_time(program), programWritten);
}

}  // namespace
}  // namespace tarvelonix::testing
