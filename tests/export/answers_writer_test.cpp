// tarvelonix-export --format answers: the answers that type a ledger again,
// replayed through the built program, and the ledgers no answers can give back.
#include <gtest/gtest.h>

#include <functional>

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
       "H.LED:11: the date \"1/9/89  \" cannot be typed again: the date question makes "
       "\"01/09/89\" of it; write it as MM/DD/YY on that line\n"},
      // A blank date would be taken for no date at all by a replay that
      // skipped the shape of what it reads back.
      {"a blank date", [](std::vector<std::string>& l) { l[10].replace(6, 8, "        "); },
       "H.LED:11: the entry has no date, and the date question takes no blank answer; write its "
       "date as MM/DD/YY on that line\n"},
      {"a date the date question refuses",
       [](std::vector<std::string>& l) { l[9].replace(6, 8, "ab/05/89"); },
       "H.LED:10: the date \"ab/05/89\" cannot be typed again: the date question refuses it; "
       "write it as MM/DD/YY on that line\n"},
      {"more entries than the dialogue takes",
       [](std::vector<std::string>& l) { l.insert(l.begin() + 9, 485, l[9]); },
       "H.LED:497: a new ledger takes 487 entries, and this is the 488th; type the ledger as "
       "two: tarvelonix-export --format answers --through DATE, then --carry --from the next "
       "day\n"},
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

// Lines 10 on (entries, separators, TOTALS) as compared: without trailing blanks.
std::vector<std::string> FromFirstEntry(const std::string& ledger) {
  std::vector<std::string> lines = Trimmed(ledger);
  lines.erase(lines.begin(), lines.begin() + std::min<std::ptrdiff_t>(std::ssize(lines), 9));
  return lines;
}

// A header edited by hand that the program reads and continues: the answers
// give the values it uses, each header line they cannot keep is told, and
// the replay has the entries, balances and totals that OLD then WRITE gives.
TEST(AnswersExport, HandEditedHeaderGivesWhatContinuingTheLedgerGives) {
  struct Row {
    const char* why;
    std::function<void(std::vector<std::string>&)> edit;
    std::string header;      // the six header answers
    std::string notedLines;  // the lines told as kept by no answer
  };
  const Row rows[] = {
      {"a beginning balance without its point",
       [](std::vector<std::string>& l) { l[4].replace(57, 10, "    351698"); },
       "NEW\n\nHOUSEHOLD ACCOUNT\nACCT 1001\n01/02/89\n3516.98\n", "5"},
      {"a beginning balance that stands left-aligned",
       [](std::vector<std::string>& l) { l[4].replace(57, 10, "500.00    "); },
       "NEW\n\nHOUSEHOLD ACCOUNT\nACCT 1001\n01/02/89\n500.00\n", "5"},
      {"other spacing before the label",
       [](std::vector<std::string>& l) { l[0] = ".  ACCOUNT: HOUSEHOLD ACCOUNT"; },
       "NEW\n\nSEHOLD ACCOUNT\nACCT 1001\n01/02/89\n500.00\n", "1"},
      {"a note on a separator line and one after the heading",
       [](std::vector<std::string>& l) {
         l[3] = ". printed 1/3/89";
         l[7] += "   (cents)";
       },
       "NEW\n\nHOUSEHOLD ACCOUNT\nACCT 1001\n01/02/89\n500.00\n", "4 8"},
      {"a header line longer than 80 columns",
       [](std::vector<std::string>& l) { l[1] += std::string(60, ' ') + "kept by hand"; },
       "NEW\n\nHOUSEHOLD ACCOUNT\nACCT 1001\n01/02/89\n500.00\n", ""},
      {"a balance of more digits than the ledger shows",
       [](std::vector<std::string>& l) { l[4].replace(57, 10, "123456.781"); },
       "NEW\n\nHOUSEHOLD ACCOUNT\nACCT 1001\n01/02/89\n123456.781\n", "5"},
      {"a name that ends in the character of code 26",
       [](std::vector<std::string>& l) { l[0] = ".     ACCOUNT: HOUSE\x1a"; },
       "NEW\n\nHOUSE\x1a \nACCT 1001\n01/02/89\n500.00\n", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    TempFolder folder;
    std::vector<std::string> lines = HouseholdLedgerLines();
    row.edit(lines);
    const std::string bytes = CrLfLines(lines);
    folder.WriteFile("H.LED", bytes);
    const RunOutcome answers = ExportProgram({"--format", "answers", "H.LED"}, folder.Path());
    ASSERT_EQ(answers.status, 0) << answers.errors;
    EXPECT_EQ(answers.output.substr(0, row.header.size()), row.header);
    std::string noted;
    for (const std::string& note : LinesOf(answers.errors)) {
      EXPECT_EQ(note.rfind("H.LED:", 0), 0u) << note;
      EXPECT_NE(note.find(": note: a new ledger writes this line as "), std::string::npos);
      noted += (noted.empty() ? "" : " ") + note.substr(6, note.find(':', 6) - 6);
    }
    EXPECT_EQ(noted, row.notedLines);

    ASSERT_EQ(RunProgram(answers.output, folder.Path(), {"R.LED"}).status, 0);
    folder.WriteFile("C.LED", bytes);
    ASSERT_EQ(RunProgram(Typed({"OLD", "C.LED", "WRITE"}), folder.Path()).status, 0);
    EXPECT_EQ(FromFirstEntry(folder.ReadFile("R.LED")), FromFirstEntry(folder.ReadFile("C.LED")));
  }
}

}  // namespace
}  // namespace tarvelonix::testing
