// The built tarvelonix-reconcile on the household ledger against statements
// with an outstanding check, an unrecorded bank charge, a date off by two days,
// a credit typed as a debit, and one that matches fully; its CSV read by
// Python's csv module; the ledger never changed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>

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

// Only the first occurrence is replaced, and `text` is a copy, so FullStatement keeps its rows for
// the other cases. `from` has to be in the text: if it is not, `find` gives `npos` and `replace`
// throws `std::out_of_range`, so a mistyped row stops the test instead of running it on an
// unchanged statement.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

// The closing arithmetic as the report lays it out, amounts as text.
std::string Closing(const std::string& date, const std::string& statement,
                    const std::string& debits, const std::string& credits,
                    const std::string& should, const std::string& ledger) {
  // Two blanks, the label padded to 26, a blank, then the amount right-aligned in 12: "1399.75"
  // gets five blanks before it. A label over 26 characters or an amount over 12 would wrap the
  // unsigned subtraction and make the string constructor throw. The longest label here, "plus
  // outstanding credits", has 24.
  const auto line = [](const std::string& label, const std::string& amount) {
    return "  " + label + std::string(26 - label.size(), ' ') + " " +
           std::string(12 - amount.size(), ' ') + amount + "\n";
  };
  // Nothing is calculated here: a caller gives figures that satisfy should = statement - debits +
  // credits, as in 1704.50 - 304.75 + 0.00 = 1399.75. The verdict that follows, "reconciled" or
  // "difference", is added by the caller, because it depends on more than these sums.
  return "balance on " + date + ":\n" + line("statement", statement) +
         line("less outstanding debits", debits) + line("plus outstanding credits", credits) +
         line("the ledger should show", should) + line("the ledger", ledger);
}

// This text holds only where the run was given no bank options and a single row is lacking. The
// cases with `--date`, `--code` or `--days` spell out their own command, since those options have
// to reappear in it.
const std::string EnterOneRow =
    "to enter the 1 row the ledger lacks: tarvelonix-import --continue H.LED S.csv > "
    "answers.txt && tarvelonix --replay H.LED < answers.txt\n";

// The reports are compared whole, so the order of the lists, the column widths and the wording of
// the hints are all fixed by this table. A change to the report's layout has to be made here too.
TEST(ReconcileProgram, ListsWhatEachSideLacksAndComparesTheBalances) {
  // Status 0 goes with books that agree and 1 with something left to settle. An outstanding check
  // alone still gives 0 once the balances agree with it, but gives 1 when there is no balance to
  // compare. A row the ledger lacks gives 1 even where the difference is 0.00.
  struct Case {
    const char* name;
    std::string statement;
    std::vector<std::string> options;
    int status;
    std::string report;
  };
  // The difference is what the ledger should show less what it shows: 1397.25 - 1399.75 = -2.50
  // for the bank charge, and 1399.75 + 1250.00 - 1399.75 = 1250.00 where one day is allowed. A
  // row's code is its letter with the check number, or without one the first six characters of the
  // description, so "Service charge" becomes DServic. With `--code` naming the empty check number
  // column, only D is left.
  const Case cases[] = {
      {"a full match",
       FullStatement,
       {},
       0,
       "matched: 3\n"
       "in the ledger, not on the statement: 0\n"
       "on the statement, not in the ledger: 0\n" +
           Closing("01/12/89", "1399.75", "0.00", "0.00", "1399.75", "1399.75") + "reconciled\n"},
      {"an outstanding check: reconciled all the same",
       Replaced(FullStatement, "1989-01-12,Check,1002,-304.75,1399.75\n", ""),
       {"--through", "01/13/89"},
       0,
       "matched: 2\n"
       "in the ledger, not on the statement: 1\n"
       "  line  12  01/12/89  D1002         304.75\n"
       "on the statement, not in the ledger: 0\n" +
           Closing("01/13/89", "1704.50", "304.75", "0.00", "1399.75", "1399.75") + "reconciled\n"},
      {"an unrecorded bank charge",
       FullStatement + "1989-01-31,Service charge,,-2.50,1397.25\n",
       {},
       1,
       "matched: 3\n"
       "in the ledger, not on the statement: 0\n"
       "on the statement, not in the ledger: 1\n"
       "  line   5  01/31/89  DServic         2.50\n" +
           Closing("01/31/89", "1397.25", "0.00", "0.00", "1397.25", "1399.75") +
           "difference -2.50\n"
           "  hint: the statement's row on line 5 (01/31/89 DServic 2.50) equals the "
           "difference\n" +
           EnterOneRow},
      {"the bank options given again in the command that enters the row, quoted for a shell",
       FullStatement + "1989-01-31,Service charge,,-2.50,1397.25\n",
       {"--date=Date", "--code", "Check number"},
       1,
       "matched: 3\n"
       "in the ledger, not on the statement: 0\n"
       "on the statement, not in the ledger: 1\n"
       "  line   5  01/31/89  D               2.50\n" +
           Closing("01/31/89", "1397.25", "0.00", "0.00", "1397.25", "1399.75") +
           "difference -2.50\n"
           "  hint: the statement's row on line 5 (01/31/89 D 2.50) equals the difference\n"
           "to enter the 1 row the ledger lacks: tarvelonix-import --continue H.LED --date Date "
           "--code 'Check number' S.csv > answers.txt && tarvelonix --replay H.LED < "
           "answers.txt\n"},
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
       "  line   3  01/12/89  D1003          10.00\n" +
           Closing("01/12/89", "1389.75", "0.00", "0.00", "1389.75", "1399.75") +
           "difference -10.00\n"
           "  hint: the statement's row on line 3 (01/12/89 D1003 10.00) equals the "
           "difference\n" +
           EnterOneRow},
      {"a date two days off",
       Replaced(FullStatement, "1989-01-09", "1989-01-11"),
       {},
       0,
       "matched: 3\n"
       "in the ledger, not on the statement: 0\n"
       "on the statement, not in the ledger: 0\n" +
           Closing("01/12/89", "1399.75", "0.00", "0.00", "1399.75", "1399.75") + "reconciled\n"},
      {"a date two days off, one day allowed",
       Replaced(FullStatement, "1989-01-09", "1989-01-11"),
       {"--days", "1"},
       1,
       "matched: 2\n"
       "in the ledger, not on the statement: 1\n"
       "  line  11  01/09/89  CDEP1        1250.00\n"
       "on the statement, not in the ledger: 1\n"
       "  line   3  01/11/89  CDeposi      1250.00\n" +
           Closing("01/12/89", "1399.75", "0.00", "1250.00", "2649.75", "1399.75") +
           "difference 1250.00\n"
           "  hint: the entry on line 11 (01/09/89 CDEP1 1250.00) equals the difference\n"
           "  hint: the statement's row on line 3 (01/11/89 CDeposi 1250.00) equals the "
           "difference\n"
           "to enter the 1 row the ledger lacks: tarvelonix-import --continue H.LED --days 1 "
           "S.csv > answers.txt && tarvelonix --replay H.LED < answers.txt\n"},
      {"a row the beginning balance holds already: entered, it would count twice",
       "Date,Description,Check number,Amount,Balance\n"
       "1989-01-02,Check,999,-20.00,500.00\n" +
           FullStatement.substr(FullStatement.find('\n') + 1),
       {},
       1,
       "matched: 3\n"
       "in the ledger, not on the statement: 0\n"
       "on the statement, not in the ledger: 1\n"
       "  line   2  01/02/89  D999           20.00\n" +
           Closing("01/12/89", "1399.75", "0.00", "0.00", "1399.75", "1399.75") +
           "difference 0.00\n"
           "  hint: the balances agree without the 1 row the ledger lacks: the ledger's balance "
           "holds it already, in its beginning balance (a ledger carried on from one that has "
           "it) or in an entry dated before the days this reconcile takes in; entered, it would "
           "count twice\n"},
      {"two rows the ledger lacks that cancel out: the balances agree, the rows go in",
       FullStatement + "1989-01-12,Transfer,,-20.00,1379.75\n1989-01-12,Refund,,20.00,1399.75\n",
       {},
       1,
       "matched: 3\n"
       "in the ledger, not on the statement: 0\n"
       "on the statement, not in the ledger: 2\n"
       "  line   5  01/12/89  DTransf        20.00\n"
       "  line   6  01/12/89  CRefund        20.00\n" +
           Closing("01/12/89", "1399.75", "0.00", "0.00", "1399.75", "1399.75") +
           "difference 0.00\n"
           "to enter the 2 rows the ledger lacks: tarvelonix-import --continue H.LED S.csv > "
           "answers.txt && tarvelonix --replay H.LED < answers.txt\n"},
      {"balances 10.00 apart and no item listed",
       Replaced(FullStatement, "1399.75\n", "1409.75\n"),
       {},
       1,
       "matched: 3\n"
       "in the ledger, not on the statement: 0\n"
       "on the statement, not in the ledger: 0\n" +
           Closing("01/12/89", "1409.75", "0.00", "0.00", "1409.75", "1399.75") +
           "difference 10.00\n"},
      {"no balance to compare",
       "Date,Amount\n1989-01-05,-45.50\n1989-01-09,1250\n",
       {"--through", "01/31/89"},
       1,
       "matched: 2\n"
       "in the ledger, not on the statement: 1\n"
       "  line  12  01/12/89  D1002         304.75\n"
       "on the statement, not in the ledger: 0\n"
       "balance not compared: the statement shows no balance on its last day; give "
       "--statement-balance AMOUNT\n"},
      {"through a date before the last row",
       FullStatement,
       {"--through", "1989-01-09"},
       0,
       "matched: 2\n"
       "in the ledger, not on the statement: 0\n"
       "on the statement, not in the ledger: 0\n" +
           Closing("01/09/89", "1704.50", "0.00", "0.00", "1704.50", "1704.50") + "reconciled\n"},
  };
  // The cases share one folder: S.csv is written anew for each, while H.LED is written once. A run
  // that altered the ledger would therefore also disturb the cases after it.
  const TempFolder folder;
  folder.WriteFile("H.LED", CrLfLines(HouseholdLedgerLines()));
  // The ledger's state has to be taken before the first run, as it is what the check after the
  // loop compares with.
  const LedgerAsFound found = FindLedger(folder, "H.LED");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder.WriteFile("S.csv", c.statement);
    std::vector<std::string> arguments = c.options;
    // The two file names go last, the ledger before the statement; the program refuses them the
    // other way round.
    arguments.insert(arguments.end(), {"H.LED", "S.csv"});
    const RunOutcome outcome = ReconcileProgram(arguments, folder.Path());
    EXPECT_EQ(outcome.status, c.status);
    // Differences between the books are a result and not an error, so the error stream stays empty
    // even where the status is 1.
    EXPECT_EQ(outcome.errors, "");
    EXPECT_EQ(outcome.output, c.report);
  }
  // One check after the loop covers every run above, whatever its options were.
  ExpectLedgerAsFound(folder, "H.LED", found);
}

// Two checks of one amount two days apart, and the bank's rows two days
// before the first and one after it: the nearest pair first gives the first
// check to the later row and leaves the earlier row nothing within three
// days; both rows have their check.
TEST(ReconcileProgram, SameAmountsOnNearbyDatesAreAllMatched) {
  // With checks on the 5th and 7th and rows on the 3rd and 6th, the pairs that work are 3rd with
  // 5th and 6th with 7th. Pairing the 6th with the 5th would leave the 3rd and the 7th, four days
  // apart. The report gives only the count, so it is the 2 that shows the better pairing was
  // found.
  TempFolder folder;
  std::vector<std::string> ledger = HouseholdLedgerLines();
  ledger[9] = ".     01/05/89    D1001             .00         45.50        454.50";
  ledger[10] = ".     01/07/89    D1002             .00         45.50        409.00";
  // This removes the household ledger's third entry, leaving the two checks alone. The totals line
  // moves up by one, which is why it is reached through `back()` and not by its index.
  ledger.erase(ledger.begin() + 11);
  ledger.back() = ".     01/07/89      TOTALS          .00         91.00        409.00";
  folder.WriteFile("H.LED", CrLfLines(ledger));
  folder.WriteFile("S.csv", "Date,Amount\n1989-01-03,-45.50\n1989-01-06,-45.50\n");
  const RunOutcome run = ReconcileProgram({"H.LED", "S.csv"}, folder.Path());
  // Status 0 without a balance: the file has no balance column, but nothing is left over on either
  // side.
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.output,
            "matched: 2\n"
            "in the ledger, not on the statement: 0\n"
            "on the statement, not in the ledger: 0\n"
            "balance not compared: the statement shows no balance on its last day; give "
            "--statement-balance AMOUNT\n");
}

// The hints that pair an entry the statement lacks with a row the ledger
// lacks, each naming both lines; none where nothing pairs.
TEST(ReconcileProgram, HintsPairAnEntryWithARow) {
  struct Case {
    const char* name;
    std::vector<std::string> entries;  // the ledger's entry lines
    std::string rows;                  // the statement's rows after its header
    // Whole lines in the order of the report, without their line ends; an empty list means that no
    // hint of this kind may appear.
    std::vector<std::string> hints;
  };
  // 54.10 and 45.10 are the same digits with two exchanged, 9.00 apart. The last case holds near
  // misses: 19.00 and 10.00 are also 9.00 apart but do not share their digits, 30.00 and 7.00
  // share only the day, and the two amounts of 10.00 differ by a day as well as a year. In the
  // case of the wrong year, the entry of 01/08/89 matches its row and so adds no hint.
  const Case cases[] = {
      {"a credit typed as a debit",
       {EntryLineText("01/05/89", "D1001  ", "       .00", "     45.50")},
       "1989-01-05,Refund,1001,45.50\n",
       {"  hint: ledger line 10 (01/05/89 D1001 45.50) and statement line 2 (01/05/89 C1001 "
        "45.50): the same amount, the opposite letter: a credit typed as a debit?"}},
      {"a check typed as a credit",
       {EntryLineText("01/05/89", "CHK108 ", "     75.00", "       .00")},
       "1989-01-06,Check,108,-75.00\n",
       {"  hint: ledger line 10 (01/05/89 CHK108 75.00) and statement line 2 (01/06/89 D108 "
        "75.00): the same amount, the opposite letter: a debit typed as a credit?"}},
      {"a year typed wrong: the entry out of the statement's days",
       {EntryLineText("01/07/80", "D109   ", "       .00", "     12.34"),
        EntryLineText("01/08/89", "D110   ", "       .00", "     20.00")},
       "1989-01-07,Check,109,-12.34\n1989-01-08,Check,110,-20.00\n",
       {"  hint: ledger line 10 (01/07/80 D109 12.34) and statement line 2 (01/07/89 D109 "
        "12.34): the same day and amount, the year apart: a year typed wrong?"}},
      {"two digits swapped",
       {EntryLineText("01/05/89", "D110   ", "       .00", "     54.10")},
       "1989-01-05,Check,110,-45.10\n",
       {"  hint: ledger line 10 (01/05/89 D110 54.10) and statement line 2 (01/05/89 D110 "
        "45.10): two digits swapped: 54.10 for 45.10?"}},
      {"nothing pairs: a difference of 9 that is no swap, another amount, a year and a day",
       {EntryLineText("01/05/89", "D111   ", "       .00", "     30.00"),
        EntryLineText("01/06/89", "D112   ", "       .00", "     19.00"),
        EntryLineText("01/07/89", "D113   ", "       .00", "     10.00")},
       "1989-01-05,Fee,,-7.00\n1989-01-06,Check,112,-10.00\n1988-01-08,Check,113,-10.00\n",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, as both the ledger and the statement differ from one to the
    // next.
    const TempFolder folder;
    std::vector<std::string> ledger = HouseholdHeaderLines();
    ledger.insert(ledger.end(), c.entries.begin(), c.entries.end());
    ledger.insert(ledger.end(), {". ", ". ", TotalsLineText()});
    folder.WriteFile("H.LED", CrLfLines(ledger));
    // There is no balance column, so these hints have to come from the entries and rows themselves
    // and not from a difference between balances.
    folder.WriteFile("S.csv", "Date,Description,Check number,Amount\n" + c.rows);
    const RunOutcome outcome = ReconcileProgram({"H.LED", "S.csv"}, folder.Path());
    // Each case leaves something unmatched, the one without hints included, so the status does not
    // depend on a hint being found.
    EXPECT_EQ(outcome.status, 1);
    std::vector<std::string> hints;
    std::istringstream lines(outcome.output);
    for (std::string line; std::getline(lines, line);) {
      // `rfind` with position 0 matches only at the start of the line. Hints that explain a
      // difference begin "  hint: the" and are passed over here; the first test covers them.
      if (line.rfind("  hint: ledger ", 0) == 0) hints.push_back(line);
    }
    EXPECT_EQ(hints, c.hints) << outcome.output;
  }
}

// The ledger's running balance is kept in single precision: 22 cents added
// one by one to 30000.00 show as 30000.21 in its file. The closing compares
// the exact sum, and shows the file's figure beside it.
TEST(ReconcileProgram, TheLedgersFigureAsItsFileShowsItBesideTheExactSum) {
  const TempFolder folder;
  std::string typed = "NEW\n\nSAVINGS\nACCT 2002\n03/01/24\n30000\n";
  std::string statement = "Date,Description,Amount,Balance\n";
  // One loop writes both the typed entries and the bank's rows, so the two cannot drift apart in
  // number or amount.
  for (int i = 1; i <= 22; ++i) {
    typed += "03/02/24\nCINT\n.01\n";
    // The balance is built from whole numbers, so the statement has no rounding of its own: i = 7
    // gives 30000.07, with the zero put in for cents below 10, and the last row gives 30000.22.
    statement += "2024-03-02,Interest,0.01," + std::to_string(30000 + i / 100) + "." +
                 (i % 100 < 10 ? "0" : "") + std::to_string(i % 100) + "\n";
  }
  // The ledger has to come from the program itself, because the rounding under test arises as it
  // adds up the entries. Without a written S.LED nothing below has a meaning, hence the ASSERT.
  ASSERT_EQ(RunProgram(typed + "WRITE\n", folder.Path(), {"S.LED"}).status, 0);
  // This makes sure that the cent is really lost in the file. If the file showed 30000.22, the
  // rest would pass or fail without testing the difference between the two figures.
  ASSERT_NE(folder.ReadFile("S.LED").find("TOTALS          .22           .00      30000.21"),
            std::string::npos)
      << folder.ReadFile("S.LED");
  folder.WriteFile("S.csv", statement);
  const RunOutcome outcome = ReconcileProgram({"S.LED", "S.csv"}, folder.Path());
  // Had the closing used the file's figure, a cent would be left over and the status would be 1.
  EXPECT_EQ(outcome.status, 0) << outcome.output;
  const std::string closing =
      Closing("03/02/24", "30000.22", "0.00", "0.00", "30000.22", "30000.22");
  // The newline that ends `Closing` is cut off so that the note about the file's figure can follow
  // on the ledger's own line. The search covers the closing and the verdict; the lists before them
  // are not compared.
  EXPECT_NE(outcome.output.find(closing.substr(0, closing.size() - 1) +
                                " (its file shows 30000.21)\nreconciled\n"),
            std::string::npos)
      << outcome.output;
}

// A machine without python3 skips this test and does not fail it. The probe imports `csv`, so it
// also shows that the module can be loaded.
TEST(ReconcileProgram, TheCsvIsReadByARealCsvReader) {
  if (!CommandSucceeds({"python3", "-c", "import csv"})) GTEST_SKIP() << "no python3";
  const TempFolder folder;
  // A code with a comma and a quote, for the quoting.
  std::vector<std::string> ledger = HouseholdLedgerLines();
  // The code keeps its width of seven characters, so the columns after it stay in place. In CSV
  // the comma forces the field into quotes and the quote inside has to be doubled, the two rules a
  // hand-written reader or writer most easily gets wrong.
  ledger[10] = EntryLineText("01/09/89", "C,\"EP1 ", "   1250.00", "       .00", "   1704.50");
  folder.WriteFile("H.LED", CrLfLines(ledger));
  // Without the bank's row for check 1002 and with a fee added, the output holds all three kinds
  // of line: matched, ledger only and statement only.
  folder.WriteFile("S.csv", Replaced(FullStatement, "1989-01-12,Check,1002,-304.75,1399.75\n",
                                     "1989-01-20,Fee,,-2.50,1702.00\n"));
  const RunOutcome outcome = ReconcileProgram({"--format", "csv", "H.LED", "S.csv"}, folder.Path());
  EXPECT_EQ(outcome.status, 1);
  // The script reads bytes and splits them with the line ends kept, so the CRLF reaches the csv
  // module as written; text mode would have turned it into a plain newline first. Joining the
  // fields with a bar shows where each one ends, even where a field holds a comma.
  const RunOutcome read =
      RunCommand({"python3", "-c",
                  "import csv, sys\n"
                  "rows = list(csv.reader(sys.stdin.buffer.read().decode().splitlines(True)))\n"
                  "for row in rows: print('|'.join(row))\n"},
                 outcome.output, folder.Path());
  ASSERT_EQ(read.status, 0) << read.errors;
  // A side that is lacking leaves its line and date fields empty, and an amount fills either the
  // credit or the debit column. The matched deposit shows the ledger's code, not one made from the
  // bank's description. `print` ends its lines with a plain newline, so CRLF is not seen here.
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
  // The code begins with X, neither D nor C, while the rest of the line is a valid entry; the
  // refusal can come only from the letter.
  bad[10] = EntryLineText("01/09/89", "XDEP1  ", "   1250.00", "       .00", "   1704.50");
  folder.WriteFile("BAD.LED", CrLfLines(bad));
  folder.WriteFile("S.csv", FullStatement);
  // The file is well formed but names the 30th of February, so the message points to row 2, column
  // 1.
  folder.WriteFile("T.csv", "Date,Amount\n1989-02-30,1\n");
  folder.WriteFile("E.csv", "Datum;Bedrag\n1989-01-05;-45,50\n");
  // The amount of 0.00 starts at column 12, after the ten characters of the date and the comma, as
  // the expected message says.
  folder.WriteFile("Z.csv", "Date,Amount\n1989-01-05,-45.50\n1989-01-06,0.00\n");
  // Status 2 stands for a file that cannot be opened or used, and 64 for a wrong command line,
  // including files named in the wrong order or of the wrong kind. `errors` holds only the
  // beginning of the expected message.
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string errors;
  };
  // The advice to swap the names appears only where the second file really is a ledger: S.csv with
  // T.csv gets the short message, since swapping would not help. A ledger given as the statement
  // is likewise named for what it is.
  const Case cases[] = {
      {{"BAD.LED", "S.csv"},
       2,
       "Transaction no.does not begin with D or C.\nCorrect trans no. on date: 01/09/89\n"},
      {{"H.LED", "T.csv"}, 2, "T.csv:2:1: 1989-02-30: a day the month does not have\n"},
      {{"H.LED", "Z.csv"},
       2,
       "Z.csv:3:12: no amount other than 0 in the amount column: rows of no money are passed "
       "over with --skip-row COL=TEXT\n"},
      {{"S.csv", "H.LED"},
       64,
       "tarvelonix-reconcile: S.csv is a bank's file, not a ledger: the ledger comes first: "
       "tarvelonix-reconcile H.LED S.csv\n"},
      {{"S.csv", "T.csv"}, 64, "tarvelonix-reconcile: S.csv is a bank's file, not a ledger\n"},
      // A bank's file of semicolons, its delimiter not given: the ledger
      // beside it tells the swap.
      {{"E.csv", "H.LED"},
       64,
       "tarvelonix-reconcile: E.csv is a bank's file, not a ledger: the ledger comes first: "
       "tarvelonix-reconcile H.LED E.csv\n"},
      {{"H.LED", "BAD.LED"}, 64, "tarvelonix-reconcile: BAD.LED is a ledger, not a bank's file\n"},
      {{"H.LED", "NONE.csv"}, 2, "tarvelonix-reconcile: NONE.csv: cannot open: file not found\n"},
      {{"H.LED"}, 64, "tarvelonix-reconcile: no statement named\n"},
      {{"H.LED", "S.csv", "X"}, 64, "tarvelonix-reconcile: a ledger and a statement, no more: X\n"},
      {{"--days", "400", "H.LED", "S.csv"},
       64,
       "tarvelonix-reconcile: --days takes a number of days from 0 to 366, not 400\n"},
      {{"--through", "13/01/89", "H.LED", "S.csv"},
       64,
       "tarvelonix-reconcile: --through takes a date as MM/DD/YY or YYYY-MM-DD, not 13/01/89\n"},
      {{"--from", "01/13/89", "--through", "01/09/89", "H.LED", "S.csv"},
       64,
       "tarvelonix-reconcile: --from is after --through: no day lies between them (given the "
       "other way round?)\n"},
      {{"--through", "01/31/89", "--through", "02/28/89", "H.LED", "S.csv"},
       64,
       "tarvelonix-reconcile: --through given twice, as 01/31/89 and as 02/28/89: give it "
       "once\n"},
      {{"--statement-balance", "--record", "H.LED", "S.csv"},
       64,
       "tarvelonix-reconcile: --statement-balance needs a value, not the option --record that "
       "follows it (a value that begins with -- is written --statement-balance=--record)\n"},
      {{"--format", "xml", "H.LED", "S.csv"},
       64,
       "tarvelonix-reconcile: --format takes text or csv, not xml\n"},
      {{"--statement-balance", "1,0", "H.LED", "S.csv"},
       64,
       "tarvelonix-reconcile: --statement-balance 1,0: a comma before the cents: such amounts "
       "are read with --decimal-comma\n"},
  };
  for (const Case& c : cases) {
    // These cases have no name, so the expected message tells which one failed.
    SCOPED_TRACE(c.errors);
    const RunOutcome outcome = ReconcileProgram(c.arguments, folder.Path());
    EXPECT_EQ(outcome.status, c.status);
    // A refused run prints nothing on the standard output, so no part of a report can be taken for
    // a complete one.
    EXPECT_EQ(outcome.output, "");
    // Only the beginning is compared, as more text may follow, such as the usage. An error text
    // shorter than the expected one still fails, because `substr` then returns all of it.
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

  // The nearer entry is the one a day before the row, not the one four days
  // after it that comes first in the ledger (and, after the statement's last
  // day, belongs to the next statement).
  folder.WriteFile("S.csv", "Date,Amount\n1989-01-06,-20\n");
  ledger = HouseholdHeaderLines();
  ledger.push_back(EntryLineText("01/10/89", "D1     ", "       .00", "     20.00", "    480.00"));
  ledger.push_back(EntryLineText("01/05/89", "D2     ", "       .00", "     20.00", "    460.00"));
  ledger.insert(ledger.end(), {". ", ". ", TotalsLineText()});
  folder.WriteFile("H.LED", CrLfLines(ledger));
  const RunOutcome earlier =
      ReconcileProgram({"--days", "4", "--format", "csv", "H.LED", "S.csv"}, folder.Path());
  // The entry of the 10th is not listed as "ledger only" either: it is later than the statement's
  // last day, and no `--through` extends the days taken in.
  EXPECT_EQ(earlier.output,
            "list,ledger_line,ledger_date,statement_line,statement_date,code,credit,debit\r\n"
            "matched,11,01/05/89,2,01/06/89,D2,,20.00\r\n");
}

// A ledger begun and continued from the bank's files reconciles against them.
TEST(ReconcileProgram, AnImportedLedgerMatchesItsOwnStatement) {
  const TempFolder folder;
  const std::string bank = ManyRows(487);
  ASSERT_EQ(ImportAndReplay(folder, bank, NewLedgerOptions(), "FULL.LED").status, 0);
  folder.WriteFile("S.csv", bank);
  const RunOutcome outcome = ReconcileProgram({"FULL.LED", "S.csv"}, folder.Path());
  EXPECT_EQ(outcome.status, 0) << outcome.output;
  // The whole first line is compared, so a count that merely begins with 487 would not pass.
  EXPECT_EQ(outcome.output.substr(0, outcome.output.find('\n')), "matched: 487");
}

}  // namespace
}  // namespace tarvelonix::testing

namespace tarvelonix::testing {
namespace {

// The last line of a report that begins with `start`, or "".
std::string LineFrom(const std::string& report, const std::string& start) {
  std::string found;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(start, 0) == 0) found = line;
  }
  return found;
}

// The command the report gives for the rows the ledger lacks, run as a
// person would paste it into a shell: it enters those rows and no other, so
// that the same reconcile then says "reconciled". The options from a file
// whose name holds a blank, one of them a value with a blank, with a
// statement that runs past --through; and a file without a header, the flag
// given on its own.
TEST(ReconcileProgram, TheCommandThatEntersTheLackingRowsRunsAsPrinted) {
  // Only the service charge is to be entered. The pending hold leaves the balance at 1397.25 and
  // is skipped by the options file, and the interest falls after the `--through` date of 01/31/89.
  // A command that lost either option would enter more than one row.
  const std::string rows =
      "1989-01-20,Service charge,,-2.50,1397.25\n"
      "1989-01-21,Pending hold,,-9.00,1397.25\n"
      "1989-02-03,Interest,,1.00,1398.25\n";
  // `ledger` stands last and has a default, so the cases that do not care about the name can leave
  // it out.
  struct Case {
    const char* name;
    std::string statement;
    std::vector<std::string> options;
    std::string counts;  // the import's last line
    std::string ledger = "H.LED";
  };
  // A bare `--` ends the options, so that `--H.LED` is taken as a file. In the third case
  // semicolon.opts asks for a delimiter the statement does not use, and the comma on the command
  // line has to win, in the printed command too. Without a header the columns go by number,
  // counted from 1: the check number is 3 and the amount 4.
  const Case cases[] = {
      // Its name joined to --continue, or the import reads it as an option.
      {"a ledger whose name begins with --",
       FullStatement + "1989-01-20,Service charge,,-2.50,1397.25\n",
       {"--"},
       "tarvelonix-import: 3 rows left out, 1 to enter",
       "--H.LED"},
      {"an options file and --through",
       FullStatement + rows,
       {"--options", "my bank.opts", "--through", "01/31/89"},
       "tarvelonix-import: 3 rows left out, 1 to enter"},
      // The command's options are each given once, the command line's winning.
      {"an options file's option given again",
       FullStatement + rows,
       {"--options", "semicolon.opts", "--delimiter", ",", "--options", "my bank.opts", "--through",
        "01/31/89"},
       "tarvelonix-import: 3 rows left out, 1 to enter"},
      {"no header",
       FullStatement.substr(FullStatement.find('\n') + 1) +
           "1989-01-20,Service charge,,-2.50,1397.25\n",
       {"--no-header", "--date", "1", "--code", "3", "--amount", "4", "--balance", "5"},
       "tarvelonix-import: 3 rows left out, 1 to enter"},
  };
  const std::string programs = std::string(TARVELONIX_IMPORT_BINARY);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The pasted command adds to the ledger, so each case needs a folder of its own that no
    // earlier case has changed.
    const TempFolder folder;
    folder.WriteFile(c.ledger, CrLfLines(HouseholdLedgerLines()));
    folder.WriteFile("my bank.opts",
                     "# the bank's own words\n--skip-row Description=Pending hold\n"
                     "--code Check number\n");
    folder.WriteFile("semicolon.opts", "--delimiter ;\n");
    folder.WriteFile("S.csv", c.statement);
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {c.ledger, "S.csv"});
    RunOutcome report = ReconcileProgram(arguments, folder.Path());
    ASSERT_EQ(report.status, 1) << report.output << report.errors;
    const std::string lead = "to enter the 1 row the ledger lacks: ";
    const std::string enter = LineFrom(report.output, lead);
    // An empty line has to stop the case here, as `substr` below would throw when asked to start
    // beyond its end.
    ASSERT_NE(enter, "") << report.output;
    const std::string command = enter.substr(lead.size());
    // Replayed, so that an answer the dialogue would ask again stops the run
    // with nothing written; and only once the import has written its answers.
    const std::string replayed = c.ledger.substr(0, 1) == "-" ? "-- " + c.ledger : c.ledger;
    EXPECT_NE(command.find("&& tarvelonix --replay " + replayed + " < answers.txt"),
              std::string::npos)
        << command;

    // The printed command uses bare program names, so the folder of the built import is put first
    // in PATH. A real shell is needed for the quotes, the redirections and the `&&`. The
    // `/dev/null` added at the end applies to the replay alone, as the import's output already
    // goes to answers.txt, and a failed import still gives a failing status.
    const RunOutcome entered = RunCommand(
        {"bash", "-c",
         "PATH=" + programs.substr(0, programs.rfind('/')) + ":$PATH; " + command + " >/dev/null"},
        "", folder.Path());
    ASSERT_EQ(entered.status, 0) << command << "\n" << entered.errors;
    EXPECT_EQ(LineFrom(entered.errors, "tarvelonix-import: "), c.counts);
    // The same arguments and the same statement are used again, so only the entered row can turn
    // status 1 into 0. Had it been entered twice or with the wrong sign, the balances would still
    // differ.
    report = ReconcileProgram(arguments, folder.Path());
    EXPECT_EQ(report.status, 0) << report.output << report.errors;
    EXPECT_EQ(LineFrom(report.output, "reconciled"), "reconciled");
  }
}

// A statement read from a pipe is gone once read: the report asks for it
// as a file, and names no pipe in the command.
TEST(ReconcileProgram, AStatementFromAPipeIsAskedForAsAFileToEnterItsRows) {
  const TempFolder folder;
  folder.WriteFile("H.LED", CrLfLines(HouseholdLedgerLines()));
  const std::string statement = FullStatement + "1989-01-31,Service charge,,-2.50,1397.25\n";
  const std::string lead = "to enter the 1 row the ledger lacks: ";
  // STATEMENT.csv is a name for the person to fill in, so this command cannot be run as printed,
  // and the test only compares its text.
  const std::string asFile =
      lead +
      "save the statement as a file, then: tarvelonix-import --continue H.LED STATEMENT.csv > "
      "answers.txt && tarvelonix --replay H.LED < answers.txt";
  struct Case {
    const char* name;
    std::vector<std::string> command;
  };
  const std::string program = TARVELONIX_RECONCILE_BINARY;
  // The dash names the standard input outright. In the second case bash passes a path such as
  // /dev/fd/63, which looks like any other file name, so a check for the dash alone would not
  // recognise the pipe. `cat` hands on the statement that bash receives on its own standard input.
  const Case cases[] = {
      {"the standard input", {program, "H.LED", "-"}},
      {"a process substitution", {"bash", "-c", program + " H.LED <(cat)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both runs get the statement through the standard input and can share H.LED, since the
    // command is printed here and not carried out.
    const RunOutcome report = RunCommand(c.command, statement, folder.Path());
    EXPECT_EQ(report.status, 1) << report.errors;
    EXPECT_EQ(LineFrom(report.output, lead), asFile);
  }
}

}  // namespace
}  // namespace tarvelonix::testing
