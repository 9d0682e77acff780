// tarvelonix-export --format answers: the answers that type a ledger again,
// replayed through the built program, and the ledgers no answers can give back.
#include <gtest/gtest.h>

#include "export/export_support.h"
#include "support/temp_folder.h"

namespace tarvelonix::testing {
namespace {

std::vector<std::string> Trimmed(const std::string& text) {
  std::vector<std::string> lines = LinesOf(text);
  for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);
  return lines;
}

TEST(AnswersExport, HouseholdAnswersAndTheirReplay) {
  TempFolder folder;
  folder.WriteFile("H.LED", CrLfLines(HouseholdLedgerLines()));
  const RunOutcome answers = ExportInProcess({"--format", "answers", "H.LED"});
  ASSERT_EQ(answers.status, 0) << answers.errors;
  EXPECT_EQ(answers.output,
            "NEW\n\nHOUSEHOLD ACCOUNT\nACCT 1001\n01/02/89\n500.00\n"
            "01/05/89\nD1001\n45.50\n01/09/89\nCDEP1\n1250.00\n01/12/89\nD1002\n304.75\n"
            "WRITE\n");
  // The recipe: one entry taken out of the answers, one corrected, then typed.
  std::string edited = answers.output;
  edited.replace(edited.find("01/09/89\nCDEP1\n1250.00\n"), 23, "");
  edited.replace(edited.find("304.75"), 6, "304.57");
  ASSERT_EQ(RunProgram(edited, folder.Path(), {"FIXED.LED"}).status, 0);
  const std::vector<std::string> fixed = Trimmed(folder.ReadFile("FIXED.LED"));
  ASSERT_EQ(fixed.size(), 14u);
  EXPECT_EQ(fixed[10], ".     01/12/89    D1002             .00        304.57        149.93");
  EXPECT_EQ(fixed[13], ".     01/12/89      TOTALS          .00        350.07        149.93");
}

TEST(AnswersExport, AFullLedgerEndsWithoutWrite) {
  TempFolder folder;
  folder.WriteFile("L.LED", Fixture("long.LED"));
  const RunOutcome answers = ExportProgram({"--format", "answers", "L.LED"}, folder.Path());
  ASSERT_EQ(answers.status, 0) << answers.errors;
  // 6 answers before the entries, 3 for each of the 487 entries, no WRITE.
  EXPECT_EQ(LinesOf(answers.output).size(), 6u + 3u * 487u);
  const std::string last = "\n09/18/68\nD486\n62.15\n";
  EXPECT_EQ(answers.output.substr(answers.output.size() - last.size()), last);
  ASSERT_EQ(RunProgram(answers.output, folder.Path(), {"R.LED"}).status, 0);
  EXPECT_EQ(Trimmed(folder.ReadFile("R.LED")), Trimmed(Fixture("long.LED")));
}

// What no typed answer gives back: the answers are refused, naming the line.
TEST(AnswersExport, WhatNoAnswerGivesBackIsRefusedByItsLine) {
  struct Row {
    const char* why;
    std::function<void(std::vector<std::string>&)> edit;
    std::string refusal;
  };
  const Row rows[] = {
      {"a date the date rules would write otherwise",
       [](std::vector<std::string>& l) { l[10].replace(6, 8, "1/9/89  "); },
       "Line 11: no typed date gives back \"1/9/89  \".\n"},
      {"a header line of another shape",
       [](std::vector<std::string>& l) { l[3] = ". printed 1/3/89"; },
       "Line 4: the new road builds this header line otherwise: \".\".\n"},
      {"a beginning balance that stands left-aligned",
       [](std::vector<std::string>& l) { l[4].replace(57, 10, "500.00    "); },
       "Line 5: the new road builds this header line otherwise: \".                    "
       "BEGINNING BALANCE IS:                   500.00\".\n"},
      {"more entries than the dialogue takes",
       [](std::vector<std::string>& l) { l.insert(l.begin() + 9, 485, l[9]); },
       "Line 497: the dialogue takes 487 entries, and this is the 488th.\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    TempFolder folder;
    std::vector<std::string> lines = HouseholdLedgerLines();
    row.edit(lines);
    folder.WriteFile("H.LED", CrLfLines(lines));
    const RunOutcome answers = ExportInProcess({"--format", "answers", "H.LED"});
    EXPECT_EQ(answers.status, 2);
    EXPECT_EQ(answers.output, "");
    EXPECT_EQ(answers.errors, row.refusal);
  }
}

}  // namespace
}  // namespace tarvelonix::testing
