// The built tarvelonix-reconcile on the household ledger against statements
// with an outstanding check, an unrecorded bank charge, a date off by two days,
// a credit typed as a debit, and one that matches fully; its CSV read by
// Python's csv module; the ledger never changed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "import/import_support.h"
#include "support/file_identity.h"
#include "support/program_session.h"
#include "support/sample_ledgers.h"

namespace tarvelonix::testing {
namespace {

// The bank's view of the household ledger: the two checks and the deposit.
const std::string FullStatement =
    "Date,Description,Check number,Amount,Balance\n"
    "1989-01-05,Check,1001,-45.50,454.50\n"
    "1989-01-09,Deposit,,1250.00,1704.50\n"
    "1989-01-12,Check,1002,-304.75,1399.75\n";

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

TEST(ReconcileProgram, ListsWhatEachSideLacksAndComparesTheBalances) {
  struct Case {
    const char* name;
    std::string statement;
    std::vector<std::string> options;
    int status;
    std::string report;
  };
  const Case cases[] = {
      {"a full match",
       FullStatement,
       {},
       0,
       "matched: 3\n"
       "in the ledger, not on the statement: 0\n"
       "on the statement, not in the ledger: 0\n"
       "balance on 01/12/89: ledger 1399.75, statement 1399.75, difference 0.00\n"},
      {"an outstanding check",
       Replaced(FullStatement, "1989-01-12,Check,1002,-304.75,1399.75\n", ""),
       {"--through", "01/13/89"},
       1,
       "matched: 2\n"
       "in the ledger, not on the statement: 1\n"
       "  line  12  01/12/89  D1002         304.75\n"
       "on the statement, not in the ledger: 0\n"
       "balance on 01/13/89: ledger 1399.75, statement 1704.50, difference 304.75\n"
       "  hint: the entry on line 12 (01/12/89 D1002 304.75) equals the difference\n"},
      {"an unrecorded bank charge",
       FullStatement + "1989-01-31,Service charge,,-2.50,1397.25\n",
       {},
       1,
       "matched: 3\n"
       "in the ledger, not on the statement: 0\n"
       "on the statement, not in the ledger: 1\n"
       "  line   5  01/31/89  DServic         2.50\n"
       "balance on 01/31/89: ledger 1399.75, statement 1397.25, difference -2.50\n"
       "  hint: the statement's row on line 5 (01/31/89 DServic 2.50) equals the difference\n"},
      {"newest first, two rows on the last day: the balance after the bank's last",
       "Date,Description,Check number,Amount,Balance\n"
       "1989-01-12,Check,1002,-304.75,1389.75\n"
       "1989-01-12,Check,1003,-10.00,1694.50\n"
       "1989-01-09,Deposit,,1250.00,1704.50\n"
       "1989-01-05,Check,1001,-45.50,454.50\n",
       {},
       1,
       "matched: 3\n"
       "in the ledger, not on the statement: 0\n"
       "on the statement, not in the ledger: 1\n"
       "  line   3  01/12/89  D1003          10.00\n"
       "balance on 01/12/89: ledger 1399.75, statement 1389.75, difference -10.00\n"
       "  hint: the statement's row on line 3 (01/12/89 D1003 10.00) equals the difference\n"},
      {"a date two days off",
       Replaced(FullStatement, "1989-01-09", "1989-01-11"),
       {},
       0,
       "matched: 3\n"
       "in the ledger, not on the statement: 0\n"
       "on the statement, not in the ledger: 0\n"
       "balance on 01/12/89: ledger 1399.75, statement 1399.75, difference 0.00\n"},
      {"a date two days off, one day allowed",
       Replaced(FullStatement, "1989-01-09", "1989-01-11"),
       {"--days", "1"},
       1,
       "matched: 2\n"
       "in the ledger, not on the statement: 1\n"
       "  line  11  01/09/89  CDEP1        1250.00\n"
       "on the statement, not in the ledger: 1\n"
       "  line   3  01/11/89  CDeposi      1250.00\n"
       "balance on 01/12/89: ledger 1399.75, statement 1399.75, difference 0.00\n"},
      {"a credit typed as a debit",
       "Date,Description,Check number,Amount\n1989-01-05,Refund,1001,45.50\n"
       "1989-01-09,Deposit,,1250.00\n1989-01-12,Check,1002,-304.75\n",
       {"--statement-balance", "1490.75"},
       1,
       "matched: 2\n"
       "in the ledger, not on the statement: 1\n"
       "  line  10  01/05/89  D1001          45.50\n"
       "on the statement, not in the ledger: 1\n"
       "  line   2  01/05/89  C1001          45.50\n"
       "balance on 01/12/89: ledger 1399.75, statement 1490.75, difference 91.00\n"
       "  hint: the entry on line 10 (01/05/89 D1001 45.50) is half the difference: a credit "
       "typed as a debit?\n"},
      {"no balance to compare",
       "Date,Amount\n1989-01-05,-45.50\n1989-01-09,1250\n",
       {"--through", "01/31/89"},
       1,
       "matched: 2\n"
       "in the ledger, not on the statement: 1\n"
       "  line  12  01/12/89  D1002         304.75\n"
       "on the statement, not in the ledger: 0\n"},
      {"through a date before the last row",
       FullStatement,
       {"--through", "1989-01-09"},
       0,
       "matched: 2\n"
       "in the ledger, not on the statement: 0\n"
       "on the statement, not in the ledger: 0\n"
       "balance on 01/09/89: ledger 1704.50, statement 1704.50, difference 0.00\n"},
  };
  const TempFolder folder;
  folder.WriteFile("H.LED", CrLfLines(HouseholdLedgerLines()));
  const LedgerAsFound found = FindLedger(folder, "H.LED");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder.WriteFile("S.csv", c.statement);
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {"H.LED", "S.csv"});
    const RunOutcome outcome = ReconcileProgram(arguments, folder.Path());
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.errors, "");
    EXPECT_EQ(outcome.output, c.report);
  }
  ExpectLedgerAsFound(folder, "H.LED", found);
}

// Two checks of one amount two days apart, and the bank's rows two days
// before the first and one after it: the nearest pair first gives the first
// check to the later row and leaves the earlier row nothing within three
// days; both rows have their check.
TEST(ReconcileProgram, SameAmountsOnNearbyDatesAreAllMatched) {
  TempFolder folder;
  std::vector<std::string> ledger = HouseholdLedgerLines();
  ledger[9] = ".     01/05/89    D1001             .00         45.50        454.50";
  ledger[10] = ".     01/07/89    D1002             .00         45.50        409.00";
  ledger.erase(ledger.begin() + 11);
  ledger.back() = ".     01/07/89      TOTALS          .00         91.00        409.00";
  folder.WriteFile("H.LED", CrLfLines(ledger));
  folder.WriteFile("S.csv", "Date,Amount\n1989-01-03,-45.50\n1989-01-06,-45.50\n");
  const RunOutcome run = ReconcileProgram({"H.LED", "S.csv"}, folder.Path());
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.output,
            "matched: 2\n"
            "in the ledger, not on the statement: 0\n"
            "on the statement, not in the ledger: 0\n");
}

TEST(ReconcileProgram, TheCsvIsReadByARealCsvReader) {
  if (!CommandSucceeds({"python3", "-c", "import csv"})) GTEST_SKIP() << "no python3";
  const TempFolder folder;
  // A code with a comma and a quote, for the quoting.
  std::vector<std::string> ledger = HouseholdLedgerLines();
  ledger[10] = EntryLineText("01/09/89", "C,\"EP1 ", "   1250.00", "       .00", "   1704.50");
  folder.WriteFile("H.LED", CrLfLines(ledger));
  folder.WriteFile("S.csv", Replaced(FullStatement, "1989-01-12,Check,1002,-304.75,1399.75\n",
                                     "1989-01-20,Fee,,-2.50,1702.00\n"));
  const RunOutcome outcome = ReconcileProgram({"--format", "csv", "H.LED", "S.csv"}, folder.Path());
  EXPECT_EQ(outcome.status, 1);
  const RunOutcome read =
      RunCommand({"python3", "-c",
                  "import csv, sys\n"
                  "rows = list(csv.reader(sys.stdin.buffer.read().decode().splitlines(True)))\n"
                  "for row in rows: print('|'.join(row))\n"},
                 outcome.output, folder.Path());
  ASSERT_EQ(read.status, 0) << read.errors;
  EXPECT_EQ(read.output,
            "list|ledger_line|ledger_date|statement_line|statement_date|code|credit|debit\n"
            "matched|10|01/05/89|2|01/05/89|D1001||45.50\n"
            "matched|11|01/09/89|3|01/09/89|C,\"EP1|1250.00|\n"
            "ledger only|12|01/12/89|||D1002||304.75\n"
            "statement only|||4|01/20/89|DFee||2.50\n");
}

TEST(ReconcileProgram, RefusedFilesAndWrongCommandLines) {
  const TempFolder folder;
  folder.WriteFile("H.LED", CrLfLines(HouseholdLedgerLines()));
  std::vector<std::string> bad = HouseholdLedgerLines();
  bad[10] = EntryLineText("01/09/89", "XDEP1  ", "   1250.00", "       .00", "   1704.50");
  folder.WriteFile("BAD.LED", CrLfLines(bad));
  folder.WriteFile("S.csv", FullStatement);
  folder.WriteFile("T.csv", "Date,Amount\n1989-02-30,1\n");
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string errors;
  };
  const Case cases[] = {
      {{"BAD.LED", "S.csv"},
       2,
       "Transaction no.does not begin with D or C.\nCorrect trans no. on date: 01/09/89\n"},
      {{"H.LED", "T.csv"}, 2, "T.csv:2:1: 1989-02-30: a day the month does not have\n"},
      {{"H.LED", "NONE.csv"}, 2, "tarvelonix-reconcile: NONE.csv: cannot open: file not found\n"},
      {{"H.LED"}, 64, "tarvelonix-reconcile: no statement named\n"},
      {{"H.LED", "S.csv", "X"}, 64, "tarvelonix-reconcile: a ledger and a statement, no more: X\n"},
      {{"--days", "400", "H.LED", "S.csv"},
       64,
       "tarvelonix-reconcile: --days takes a number of days from 0 to 366, not 400\n"},
      {{"--through", "13/01/89", "H.LED", "S.csv"},
       64,
       "tarvelonix-reconcile: --through takes a date as MM/DD/YY or YYYY-MM-DD, not 13/01/89\n"},
      {{"--format", "xml", "H.LED", "S.csv"},
       64,
       "tarvelonix-reconcile: --format takes text or csv, not xml\n"},
      {{"--statement-balance", "1,0", "H.LED", "S.csv"},
       64,
       "tarvelonix-reconcile: --statement-balance 1,0: a comma before the cents: such amounts "
       "are read with --decimal-comma\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.errors);
    const RunOutcome outcome = ReconcileProgram(c.arguments, folder.Path());
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(outcome.errors.substr(0, c.errors.size()), c.errors);
    if (c.status == 64) {
      EXPECT_NE(outcome.errors.find("usage: tarvelonix-reconcile"), std::string::npos);
    }
  }
}

// Two equal checks: the row of the 2nd finds the entry of its own day before
// the row of the 4th, which comes first in the file, can take it.
TEST(ReconcileProgram, TheNearestDatesAreMatchedFirst) {
  const TempFolder folder;
  std::vector<std::string> ledger = HouseholdHeaderLines();
  ledger.push_back(EntryLineText("01/02/89", "D1     ", "       .00", "     20.00", "    480.00"));
  ledger.push_back(EntryLineText("01/05/89", "D2     ", "       .00", "     20.00", "    460.00"));
  ledger.insert(ledger.end(), {". ", ". ", TotalsLineText()});
  folder.WriteFile("H.LED", CrLfLines(ledger));
  folder.WriteFile("S.csv", "Date,Amount\n1989-01-04,-20\n1989-01-02,-20\n");
  const RunOutcome outcome =
      ReconcileProgram({"--days", "2", "--format", "csv", "H.LED", "S.csv"}, folder.Path());
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.output,
            "list,ledger_line,ledger_date,statement_line,statement_date,code,credit,debit\r\n"
            "matched,10,01/02/89,3,01/02/89,D1,,20.00\r\n"
            "matched,11,01/05/89,2,01/04/89,D2,,20.00\r\n");
}

// A ledger begun and continued from the bank's files reconciles against them.
TEST(ReconcileProgram, AnImportedLedgerMatchesItsOwnStatement) {
  const TempFolder folder;
  const std::string bank = ManyRows(487);
  ASSERT_EQ(ImportAndReplay(folder, bank, NewLedgerOptions(), "FULL.LED").status, 0);
  folder.WriteFile("S.csv", bank);
  const RunOutcome outcome = ReconcileProgram({"FULL.LED", "S.csv"}, folder.Path());
  EXPECT_EQ(outcome.status, 0) << outcome.output;
  EXPECT_EQ(outcome.output.substr(0, outcome.output.find('\n')), "matched: 487");
}

}  // namespace
}  // namespace tarvelonix::testing
