/*
 * Checks the bytes of written ledgers, both at the end of whole dialogues and by calling
 * WriteLedgerFile on a Ledger prepared in the test. In the direct tests LedgerUnit must be opened
 * first, and a continued ledger must also pass through ReloadLedger, whose buffer supplies the old
 * header lines. The file is then read back from the TempFolder and cut into lines by SplitCrLf.
 * Line indexes in these tests count from 0: nine header lines, the entries, two separators and
 * TOTALS.
 */
#include "dialogue/ledger_writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "dialogue/reload.h"
#include "support/redirected_run.h"
#include "support/sample_ledgers.h"
#include "support/scripted_run.h"
#include "support/temp_folder.h"

namespace tarvelonix {
namespace {

using namespace tarvelonix::testing;

// Cuts at CR LF pairs alone, so a single CR or LF stays inside its line. Text after the last pair
// fails the test but is not returned: "a\r\nb" gives one line, with the search at 3 of 4 bytes.
std::vector<std::string> SplitCrLf(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t at = bytes.find("\r\n"); at != std::string::npos;
       at = bytes.find("\r\n", from)) {
    lines.push_back(bytes.substr(from, at - from));
    from = at + 2;
  }
  EXPECT_EQ(from, bytes.size()) << "text after the last line end";
  return lines;
}

class LedgerWriterTest : public ::testing::Test {
 protected:
  // The order of the members matters: files_ refers into run_ and must follow it, and run_ is
  // destroyed before the folder that holds its files.
  TempFolder folder_;
  std::unique_ptr<Ledger> ledger_ = std::make_unique<Ledger>();
  RedirectedRun run_;
  FileUnits& files_ = run_.Files();
};

// The nine header lines of a new ledger, in the order the reading relies on,
// through the whole dialogue; the value the reading takes from the opening-date
// line stands in its column.
TEST(LedgerWriter, NewLedgerHeaderLinesStandInTheirOrder) {
  TempFolder folder;
  ASSERT_EQ(
      RunDialogue(Typed({"NEW", "G.LED", "AN ACCOUNT", "AN ID", "1/2/89", "12.5", "WRITE"})).status,
      0);
  const std::string expected =
      ".     ACCOUNT: AN ACCOUNT          \r\n"
      ".     ACCOUNT I.D.: AN ID               \r\n"
      ".     OPENING DATE:  1/2/89  \r\n"
      ". \r\n"
      ".                    BEGINNING BALANCE IS:                    12.50\r\n"
      ". \r\n"
      ". \r\n"
      ".         DATE   CHECK NO.       CREDIT          DEBT       BALANCE\r\n"
      ". \r\n";
  const std::string written = folder.ReadFile("G.LED");
  // The opening date stays as typed, 1/2/89 with two blanks, and is not brought to the 01/02/89
  // form that entry dates get.
  EXPECT_EQ(written.substr(0, expected.size()), expected);
  // OpeningDateLineNumber and OpeningDateColumn count from 1, hence the subtractions.
  EXPECT_EQ(SplitCrLf(written)[OpeningDateLineNumber - 1].substr(OpeningDateColumn - 1, 6),
            "1/2/89");
}

TEST_F(LedgerWriterTest, NewLedgerIsBuiltFromTheHeaderAndTheEntries) {
  ASSERT_EQ(files_.OpenByName(LedgerUnit, "N.LED", "NEW", OpenFailures::Returned).Number(), 0);
  Ledger& ledger = *ledger_;
  ledger.header.accountName.Assign("A NAME OF TWENTY CHR");
  ledger.header.accountId.Assign("X");
  ledger.header.openingDate.Assign("no date!");
  // The header's own beginningBalance is left alone, yet the fifth line must show 10.00: the
  // writer takes the amount from balance[0].
  ledger.entries.balance[0] = 10;
  ledger.entries.date[1].Assign("02/03/04");
  ledger.entries.code[1].Assign("D");
  // MakeDebit works from the balance before the entry, so balance[0] has to be set by now: 10 -
  // 130.50 = -120.50.
  MakeDebit(ledger, 1, 130.5f);
  // nextEntry is the first unused index, so 2 means that entry 1 alone is written.
  ledger.entries.nextEntry = 2;
  WriteLedgerFile(files_, ledger, LedgerRoad::NewLedger, "N.LED");

  const std::vector<std::string> lines = SplitCrLf(folder_.ReadFile("N.LED"));
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[0], ".     ACCOUNT: A NAME OF TWENTY CHR");
  EXPECT_EQ(lines[2], ".     OPENING DATE:  no date!");
  EXPECT_EQ(lines[4], ".                    BEGINNING BALANCE IS:                    10.00");
  // A negative balance carries its sign inside its field.
  EXPECT_EQ(lines[9],
            ".     02/03/04    D          "
            "       .00"
            "    "
            "    130.50"
            "    "
            "   -120.50");
  EXPECT_EQ(lines[12],
            ".     02/03/04      TOTALS   "
            "       .00"
            "    "
            "    130.50"
            "    "
            "   -120.50");
  // Writing a ledger shows nothing on the console.
  EXPECT_EQ(run_.output.str(), "");
}

TEST_F(LedgerWriterTest, ContinuedLedgerKeepsItsHeaderLinesAndRebuildsTheRest) {
  std::vector<std::string> old = HouseholdLedgerLines();
  old[4].replace(57, 10, "500.00    ");  // the beginning balance typed in by hand
  // Each replacement is as wide as the ten-character field it covers, so the columns behind it do
  // not move. Index 43 starts the debit field and 57 the balance field.
  old[9].replace(43, 10, "45.5      ");
  old[11].replace(57, 10, "  wrong!! ");
  old[12] = ". " + std::string(500, ' ');  // a long separator: the rewrite is shorter
  folder_.WriteFile("H.LED", CrLfLines(old));
  ASSERT_EQ(files_.OpenByName(LedgerUnit, "H.LED", "OLD", OpenFailures::Returned).Number(), 0);
  ASSERT_EQ(ReloadLedger(run_.console, files_, *ledger_), ReloadResult::Reloaded);
  // No status question is asked in this test, so its answer is filled in by hand.
  ledger_->oldNewAnswer.Assign("OLD");
  WriteLedgerFile(files_, *ledger_, LedgerRoad::ContinuedLedger, "H.LED");

  const std::vector<std::string> lines = SplitCrLf(folder_.ReadFile("H.LED"));
  ASSERT_EQ(lines.size(), 15u);
  for (std::size_t j = 0; j < 9; ++j) {
    SCOPED_TRACE(j + 1);
    EXPECT_EQ(lines[j], old[j] + std::string(80 - old[j].size(), ' '));
  }
  // Entries come back in the form the ledger writes amounts, balances recomputed.
  EXPECT_EQ(lines[9], HouseholdLedgerLines()[9]);
  EXPECT_EQ(lines[11], HouseholdLedgerLines()[11]);
  EXPECT_EQ(lines[14], HouseholdLedgerLines()[14]);
}

TEST(LedgerWriter, FullNewLedgerHas499Lines) {
  TempFolder folder;
  std::vector<std::string> typed = {"NEW", "F.LED", "FULL", "ID", "01/01/90", "0"};
  // No WRITE is needed, because entry 487 ends the input by itself. Nine header lines, 487 entries
  // and three closing lines make 499, and 487 credits of .01 come to 4.87.
  for (int i = 0; i < LastEntryIndex; ++i) typed.insert(typed.end(), {"1/1/90", "C", ".01"});
  const RunOutcome run = RunDialogue(Typed(typed));
  ASSERT_EQ(run.status, 0) << run.errors;
  const std::vector<std::string> lines = SplitCrLf(folder.ReadFile("F.LED"));
  ASSERT_EQ(lines.size(), 499u);
  EXPECT_EQ(lines.back().substr(29),
            "      4.87"
            "    "
            "       .00"
            "    "
            "      4.87");
}

TEST(LedgerWriter, NewOldOldRoundTripRecomputesEveryBalance) {
  TempFolder folder;
  ASSERT_EQ(RunDialogue(Typed({"NEW", "R.LED", "ROUND", "TRIP", "01/01/90", "100", "1/2/90", "C",
                               "0.10", "WRITE"}))
                .status,
            0);
  ASSERT_EQ(RunDialogue(Typed({"OLD", "R.LED", "1/3/90", "D", "0.30", "WRITE"})).status, 0);
  ASSERT_EQ(RunDialogue(Typed({"OLD", "R.LED", "1/4/90", "C", "0.20", "WRITE"})).status, 0);
  // Each run starts from the file the last one wrote: 100 + 0.10 = 100.10, then 100.10 - 0.30 =
  // 99.80, then 99.80 + 0.20 = 100.00. The credits add up to .30.
  const std::vector<std::string> lines = SplitCrLf(folder.ReadFile("R.LED"));
  ASSERT_EQ(lines.size(), 15u);
  EXPECT_EQ(lines[9].substr(57), "    100.10");
  EXPECT_EQ(lines[10].substr(57), "     99.80");
  EXPECT_EQ(lines[11].substr(57), "    100.00");
  EXPECT_EQ(lines[14].substr(29),
            "       .30"
            "    "
            "       .30"
            "    "
            "    100.00");
  // Header lines are copied in their full 80 characters from the second run on.
  EXPECT_EQ(lines[0].size(), 80u);
  // Entry lines are built anew and end with the balance field, 57 + 10 = 67, without the filling
  // of the header lines.
  EXPECT_EQ(lines[9].size(), 67u);
}

}  // namespace
}  // namespace tarvelonix
