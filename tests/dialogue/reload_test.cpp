/*
 * Puts ledger files on disk, reloads them and checks either the entries, balances and totals that
 * result or the single fault that is told. Reload in the fixture does the steps in their needed
 * order: write OLD.LED, create a new console and Ledger, open the file on LedgerUnit, call
 * ReloadLedger. The tests then look at ledger_, at the console text and at the file. A ledger has
 * nine header lines and three closing lines, so the number of entries follows from the line count
 * less twelve.
 */
#include "dialogue/reload.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "support/redirected_run.h"
#include "support/sample_ledgers.h"
#include "support/scripted_run.h"
#include "support/temp_folder.h"

namespace tarvelonix {
namespace {

using namespace tarvelonix::testing;

// An old ledger on disk, opened as the dialogue opens it, then reloaded.
class ReloadTest : public ::testing::Test {
 protected:
  // Each reload is a run of its own: a fresh ledger, console and file units.
  ReloadResult Reload(const std::string& bytes) {
    // OLD.LED is replaced on each call, so a test can reload several variants in turn and its
    // checks apply to the latest.
    folder_.WriteFile("OLD.LED", bytes);
    run_ = std::make_unique<RedirectedRun>();
    ledger_ = std::make_unique<Ledger>();
    // EXPECT is used because an ASSERT can't leave a function that returns a value.
    EXPECT_EQ(
        run_->Files().OpenByName(LedgerUnit, "OLD.LED", "OLD", OpenFailures::Returned).Number(), 0);
    return ReloadLedger(run_->console, run_->Files(), *ledger_);
  }
  ReloadResult Reload(const std::vector<std::string>& lines) { return Reload(CrLfLines(lines)); }

  // The message the console showed, and that the file is exactly as it was.
  void ExpectFileError(const std::string& reason) {
    // The whole console text is compared, so a second message would fail the check. The last line
    // carries no line end.
    EXPECT_EQ(Output(),
              CrLfLines({" ", " ", "          Error found in file.", "          " + reason}) +
                  "          Check file and correct.");
  }

  std::string Output() const { return run_->output.str(); }

  TempFolder folder_;
  std::unique_ptr<Ledger> ledger_;
  std::unique_ptr<RedirectedRun> run_;
};

TEST_F(ReloadTest, WrittenLedgerReloadsToItsEntries) {
  // The balances run 500 - 45.50 = 454.50, + 1250 = 1704.50, - 304.75 = 1399.75. These amounts are
  // exact in binary, so they can be compared without a tolerance. Fifteen lines less twelve leave
  // three entries, and 4 is the next one.
  ASSERT_EQ(Reload(HouseholdLedgerLines()), ReloadResult::Reloaded);
  const EntryTable& entries = ledger_->entries;
  EXPECT_EQ(entries.nextEntry, 4);
  EXPECT_EQ(ledger_->buffer.lineCount, 15);
  EXPECT_EQ(entries.balance[0], 500.0f);
  EXPECT_EQ(ledger_->header.beginningBalance, 500.0f);
  EXPECT_EQ(entries.date[2].View(), "01/09/89");
  EXPECT_EQ(entries.code[2].View(), "CDEP1  ");
  EXPECT_EQ(entries.debit[1], 45.5f);
  EXPECT_EQ(entries.credit[2], 1250.0f);
  EXPECT_EQ(entries.balance[3], 1399.75f);
  EXPECT_EQ(ledger_->totals.totalCredits, 1250.0f);
  EXPECT_EQ(ledger_->totals.totalDebits, 350.25f);
  EXPECT_EQ(Output(), "");
  // Each line is held blank-filled to 80 characters.
  EXPECT_EQ(ledger_->buffer.lines[4].View(), ". " + std::string(78, ' '));
}

TEST_F(ReloadTest, BeginningBalanceIsReadToItsLastColumn) {
  // The second digit of the cents stands in the field's tenth column.
  std::vector<std::string> lines = HouseholdLedgerLines();
  // If the tenth column were dropped, 500.2 would be read. The quarter carries through to the last
  // balance, 1399.75 + 0.25 = 1400.00.
  lines[4].replace(57, 10, "    500.25");
  ASSERT_EQ(Reload(lines), ReloadResult::Reloaded);
  EXPECT_EQ(ledger_->header.beginningBalance, 500.25f);
  EXPECT_EQ(ledger_->entries.balance[1], 454.75f);
  EXPECT_EQ(ledger_->entries.balance[3], 1400.0f);
}

TEST_F(ReloadTest, LedgerWithoutEntriesContinuesAtEntryOne) {
  std::vector<std::string> lines = HouseholdHeaderLines();
  // Twelve lines are the shortest ledger that reloads. Without entries there is no last date, so
  // TOTALS has eight blanks in its place.
  lines.insert(lines.end(), {". ", ". ", TotalsLineText("        ")});
  ASSERT_EQ(Reload(lines), ReloadResult::Reloaded);
  EXPECT_EQ(ledger_->entries.nextEntry, 1);
  EXPECT_EQ(ledger_->totals.totalCredits, 0.0f);
}

TEST_F(ReloadTest, BalancesAndTotalsComeFromTheAmountsAlone) {
  std::vector<std::string> lines = HouseholdHeaderLines();
  lines[4].replace(57, 10, "100.00    ");
  // Hand-edited amounts: left-aligned, one decimal, no point; wrong balances;
  // a C line with rubbish in its debit column and a D line with rubbish in its credit.
  lines.push_back(EntryLineText("02/01/90", "C1     ", "12.5      ", "ABCDEFGHIJ", "   9999.99"));
  // The first letter of the code chooses the column that is read, and the other amount is stored
  // as 0. An amount without a point has its last two digits as cents, so 2550 is 25.50.
  lines.push_back(EntryLineText("02/02/90", "D2     ", "-*-*-*-*-*", "      2550", "     -1.00"));
  lines.insert(lines.end(), {". ", ". ", TotalsLineText()});
  ASSERT_EQ(Reload(lines), ReloadResult::Reloaded);
  const EntryTable& entries = ledger_->entries;
  EXPECT_EQ(entries.balance[0], 100.0f);
  EXPECT_EQ(entries.credit[1], 12.5f);
  EXPECT_EQ(entries.debit[1], 0.0f);
  EXPECT_EQ(entries.debit[2], 25.5f);
  EXPECT_EQ(entries.credit[2], 0.0f);
  // 100 + 12.50 - 25.50 = 87.00, whatever the balance columns of the file say.
  EXPECT_EQ(entries.balance[2], 87.0f);
  EXPECT_EQ(ledger_->totals.totalCredits, 12.5f);
  EXPECT_EQ(ledger_->totals.totalDebits, 25.5f);
}

TEST_F(ReloadTest, CodeThatIsNeitherCNorDAbandonsNamingItsDate) {
  struct Row {
    const char* name;
    std::string line;
    std::string date;
  };
  for (const Row& row :
       {Row{"lower case", EntryLineText("03/04/90", "c1     ", "      1.00", "       .00"),
            "03/04/90"},
        Row{"blank line", "", "        "}}) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> lines = HouseholdLedgerLines();
    // The line goes in as the second entry, between valid ones. An empty line is filled with
    // blanks, so its code is blank and the date told is eight blanks.
    lines.insert(lines.begin() + 10, row.line);
    EXPECT_EQ(Reload(lines), ReloadResult::Abandoned);
    EXPECT_EQ(Output(),
              CrLfLines({" ", " ", "          Transaction no.does not begin with D or C.", " "}) +
                  "          Correct trans no. on date: " + row.date);
  }
}

TEST_F(ReloadTest, FaultsAreReportedInTheirFixedOrder) {
  // A bad code and a bad amount: the code is told.
  std::vector<std::string> lines = HouseholdLedgerLines();
  // The bad amount stands one line above the bad code. The code is still the one told, so the
  // codes of all entries are checked before the amounts.
  lines[9] = EntryLineText("01/05/89", "D1001  ", "       .00", "     45,50");
  lines[10] = EntryLineText("01/09/89", "X      ", "   1250.00", "       .00");
  EXPECT_EQ(Reload(lines), ReloadResult::Abandoned);
  EXPECT_NE(Output().find("Transaction no.does not begin"), std::string::npos);

  // A bad beginning balance as well: that alone is told.
  lines[4].replace(57, 10, "   -500.00");
  // Both earlier faults are still in the lines, which shows that the beginning balance is checked
  // before either of them.
  EXPECT_EQ(Reload(lines), ReloadResult::Abandoned);
  ExpectFileError("Non-numerical character.");
}

TEST_F(ReloadTest, RefusedFieldsAbandonTheReloadAndLeaveTheFileAlone) {
  struct Row {
    const char* name;
    std::string field;
  };
  // The last field has no point and would mean 99999999.99, which needs eleven characters and does
  // not fit the ten of an amount field. It is told with the same reason as the malformed ones.
  for (const Row& row :
       {Row{"minus sign", "    -45.50"}, Row{"comma", "  1,045.50"}, Row{"asterisks", "**********"},
        Row{"two points", "  12.34.56"}, Row{"too large to write back", "9999999999"}}) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> lines = HouseholdLedgerLines();
    lines[9] = EntryLineText("01/05/89", "D1001  ", "       .00", row.field);
    const std::string bytes = CrLfLines(lines);
    EXPECT_EQ(Reload(bytes), ReloadResult::Abandoned);
    ExpectFileError("Non-numerical character.");
    EXPECT_EQ(folder_.ReadFile("OLD.LED"), bytes);
  }
}

TEST_F(ReloadTest, FilesTooShortOrTooLongForALedgerAreNotReloaded) {
  struct Row {
    const char* name;
    int lineCount;
    const char* reason;
  };
  // With four lines the balance line, the fifth, is gone, so the balance check fails before the
  // lines are counted. With five it passes and the count is told.
  for (const Row& row : {Row{"empty", 0, "Non-numerical character."},
                         Row{"four lines", 4, "Non-numerical character."},
                         Row{"five lines", 5, "Too few lines for a ledger."},
                         Row{"eleven lines", 11, "Too few lines for a ledger."},
                         Row{"501 lines", 501, "More lines than a ledger can hold."}}) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> lines = HouseholdHeaderLines();
    while (static_cast<int>(lines.size()) < row.lineCount - 3) {
      lines.push_back(EntryLineText("01/05/89", "C      ", "      1.00", "       .00"));
    }
    if (row.lineCount > 12) lines.insert(lines.end(), {". ", ". ", TotalsLineText()});
    // The short rows get their length here: five cuts the nine header lines, and eleven adds two
    // empty lines.
    lines.resize(static_cast<std::size_t>(row.lineCount));
    EXPECT_EQ(Reload(lines), ReloadResult::Abandoned);
    ExpectFileError(row.reason);
  }
}

TEST_F(ReloadTest, FiveHundredLinesReloadTo488Entries) {
  std::vector<std::string> lines = HouseholdHeaderLines();
  for (int i = 0; i < 488; ++i) {
    lines.push_back(EntryLineText("01/05/89", "C      ", "      1.00", "       .00"));
  }
  lines.insert(lines.end(), {". ", ". ", TotalsLineText()});
  ASSERT_EQ(lines.size(), 500u);
  ASSERT_EQ(Reload(lines), ReloadResult::Reloaded);
  // 500 lines less twelve are 488 entries, one more than the console takes, so nextEntry passes
  // the last index for typed entries. The balance is 500 + 488 = 988.
  EXPECT_EQ(ledger_->entries.nextEntry, 489);
  EXPECT_EQ(ledger_->entries.balance[488], 988.0f);
}

TEST_F(ReloadTest, MissingTotalsLineIsToldAfterTheCodes) {
  // The TOTALS line lost: its last entry would be taken for the trailer.
  std::vector<std::string> lines = HouseholdLedgerLines();
  // Fourteen lines count as two entries, whose codes are valid. The third entry then stands first
  // among the closing lines, and the last line is a separator instead of TOTALS.
  lines.pop_back();
  EXPECT_EQ(Reload(lines), ReloadResult::Abandoned);
  ExpectFileError("TOTALS line not found.");

  // One empty line after TOTALS: the first separator counts as an entry whose
  // code is blank, and that is what is told.
  lines = HouseholdLedgerLines();
  lines.push_back("");
  EXPECT_EQ(Reload(lines), ReloadResult::Abandoned);
  EXPECT_NE(Output().find("Transaction no.does not begin with D or C."), std::string::npos);
}

TEST_F(ReloadTest, HostileBytesEndInADefinedOutcome) {
  struct Row {
    const char* name;
    std::string bytes;
  };
  std::string household = CrLfLines(HouseholdLedgerLines());
  std::string crOnly = household;
  for (std::size_t at = crOnly.find("\r\n"); at != std::string::npos; at = crOnly.find("\r\n")) {
    // Removes the LF and keeps the CR. The search can begin again from the start because each pass
    // leaves one pair fewer.
    crOnly.erase(at + 1, 1);
  }
  // Line 10 starts at byte 264; its debit field is columns 44 to 53.
  std::string nulInside = household;
  // Offset 45 is column 46, the third character of the debit field.
  nulInside[264 + 45] = '\0';
  // The first row gives its length because a zero byte inside the literal would otherwise end the
  // string. The last one puts the Ctrl-Z directly before the code of the first entry.
  for (const Row& row :
       {Row{"binary", std::string("\x01\xff\x00\x7f\x1a\x1a", 6)}, Row{"cr-only line ends", crOnly},
        Row{"nul byte inside an entry", nulInside}, Row{"one long line", std::string(100000, 'D')},
        Row{"ctrl-z in the middle",
            household.substr(0, 264 + 18) + "\x1a" + household.substr(264 + 18)}}) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Reload(row.bytes), ReloadResult::Abandoned);
    // Which fault is told is left open; what counts is that the reload ends with some message and
    // an unchanged file.
    EXPECT_NE(Output(), "");
    EXPECT_EQ(folder_.ReadFile("OLD.LED"), row.bytes);
  }
}

TEST_F(ReloadTest, TrailingCtrlZIsNoLine) {
  // Counted as a sixteenth line, the Ctrl-Z would push TOTALS out of the last place and the reload
  // would be abandoned.
  ASSERT_EQ(Reload(CrLfLines(HouseholdLedgerLines()) + "\x1a"), ReloadResult::Reloaded);
  EXPECT_EQ(ledger_->buffer.lineCount, 15);
}

}  // namespace
}  // namespace tarvelonix
