// The built tarvelonix-import on bank files of every shape, each import
// replayed through the built tarvelonix and the ledger it writes compared;
// re-imports, every refusal, and a ledger filled to its last entry.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <thread>

#include "import/import_support.h"
#include "support/file_identity.h"
#include "support/program_session.h"

namespace tarvelonix::testing {
namespace {

// Salary in, the rent paid by check 1007, a coffee: whatever the bank's shape.
const std::string ThreeRowLedger = CrLfLines({
    ".     ACCOUNT: HOUSEHOLD ACCOUNT   ",
    ".     ACCOUNT I.D.: ACCT 1001           ",
    ".     OPENING DATE:  03/01/24",
    ". ",
    ".                    BEGINNING BALANCE IS:                   100.00",
    ". ",
    ". ",
    ".         DATE   CHECK NO.       CREDIT          DEBT       BALANCE",
    ". ",
    ".     03/01/24    CSalary       1250.00           .00       1350.00",
    ".     03/02/24    D1007             .00        300.50       1049.50",
    ".     03/05/24    DCoffee           .00          3.20       1046.30",
    ". ",
    ". ",
    ".     03/05/24      TOTALS      1250.00        303.70       1046.30",
});

// Each shape states the same three payments, so one expected ledger serves them all. The sign of
// the amount, or the column it stands in, picks C or D: -300.50 becomes D1007 with 300.50 under
// DEBT, and 1350.00 less 300.50 leaves 1049.50. Where a row has both a reference and a
// description, as the rent does, the reference 1007 becomes the code; the salary has none and
// takes its description.
TEST(ImportProgram, EveryShapeOfBankFileReplaysToTheSameLedger) {
  struct Shape {
    const char* name;
    std::string bank;
    std::vector<std::string> options;
  };
  // The amounts vary as well as the layout: the coffee is -3.2, -3,20 or 3.20 in a withdrawal
  // column, and each must come out as 3.20. The last shape lists the newest row first, yet the
  // ledger must still begin with 03/01/24, since its running balances depend on the order.
  const Shape shapes[] = {
      {"plain, a quoted comma",
       "Date,Description,Check number,Amount\n2024-03-01,Salary,,1250.00\n"
       "2024-03-02,\"Rent, March\",1007,-300.50\n2024-03-05,Coffee,,-3.2\n",
       {}},
      {"byte-order mark, CR LF, every field quoted, doubled quotes, a blank line",
       "\xEF\xBB\xBF\"Booking date\",\"Payee\",\"Reference\",\"Amount\"\r\n"
       "\"2024-03-01\",\"Salary\",\"\",\"1,250.00\"\r\n"
       "\"2024-03-02\",\"Rent \"\"March\"\"\",\"1007\",\"-300.50\"\r\n\r\n"
       "\"2024-03-05\",\"Coffee\",,\"-3.20\"\r\n",
       {}},
      {"semicolons, decimal commas, day-first dates by format",
       "Datum;Details;Number;Betrag\n01.03.2024;Salary;;1.250,00\n02.03.2024;Rent;1007;-300,50\n"
       "05.03.2024;Coffee;;-3,20\n",
       {"--delimiter", ";", "--decimal-comma", "--date", "Datum", "--amount", "Betrag",
        "--date-format", "%d.%m.%Y"}},
      {"day-first with slashes",
       "Date,Memo,Ref,Amount\n01/03/2024,Salary,,1250\n"
       "02/03/2024,Rent,1007,-300.5\n05/03/2024,Coffee,,-3.20\n",
       {"--date-format=%d/%m/%Y"}},
      {"numbered columns",
       "a,b,c,d\nSalary,1250.00,2024-03-01,\n1007,-300.50,2024-03-02,x\n"
       "Coffee,-3.20,2024-03-05,\n",
       {"--date", "3", "--amount", "2", "--code", "1"}},
      {"separate withdrawal and deposit columns, month first",
       "Posted,Memo,Check No.,Withdrawal,Deposit\n03/01/2024,Salary,,,1250.00\n"
       "03/02/2024,Rent,1007,300.50,\n03/05/2024,Coffee,,3.20,0.00\n",
       {"--date", "Posted", "--date-format", "%m/%d/%Y"}},
      {"named debit and credit columns, month names",
       "When,Text,Out,In\n1 Mar 2024,Salary,,1250\n2 Mar 2024,1007,300.50,\n"
       "5 Mar 2024,Coffee,3.20,\n",
       {"--date", "When", "--code", "Text", "--debit", "Out", "--credit", "In"}},
      {"newest first after two lines of preamble, tabs",
       "Account 1001\n\"Exported\" today\nDate\tDescription\tReference\tAmount\n"
       "2024-03-05\tCoffee\t\t-3.20\n2024-03-02\tRent\t1007\t-300.50\n2024-03-01\tSalary\t\t1250\n",
       {"--skip", "2", "--delimiter", "tab"}},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    // A folder for each shape: a NEW.LED left by the shape before would hold the expected bytes
    // already and could hide a replay that wrote nothing.
    const TempFolder folder;
    std::vector<std::string> options = NewLedgerOptions();
    options.insert(options.end(), shape.options.begin(), shape.options.end());
    RunOutcome replay;
    // ImportAndReplay returns early when the import fails and leaves `replay` as it was, so the
    // import's status is asserted before the replay's is looked at.
    const RunOutcome imported = ImportAndReplay(folder, shape.bank, options, "NEW.LED", &replay);
    ASSERT_EQ(imported.status, 0) << imported.errors;
    EXPECT_EQ(imported.errors, "");
    EXPECT_EQ(replay.status, 0) << replay.errors;
    // Compared byte for byte, so column positions, trailing blanks and CR LF line ends count as
    // well as the amounts.
    EXPECT_EQ(folder.ReadFile("NEW.LED"), ThreeRowLedger);
  }
}

// One bank file for each way of writing a file: each imported, replayed
// through the built program into the same ledger, entry by entry, and
// reconciled against the same file with nothing left over.
TEST(ImportProgram, EachFeatureOfBankFilesReplaysAndReconcilesWhole) {
  struct Shape {
    const char* name;
    std::string bank;
    std::vector<std::string> options;
  };
  const Shape shapes[] = {
      {"a Dutch-style file: an Af/Bij column beside an unsigned amount",
       "\"Datum\";\"Naam / Omschrijving\";\"Af Bij\";\"Bedrag (EUR)\"\n"
       "\"20240301\";\"Salary\";\"Bij\";\"1250,00\"\n"
       "\"20240302\";\"1007\";\"Af\";\"300,50\"\n"
       "\"20240305\";\"Coffee\";\"Af\";\"3,20\"\n",
       {"--delimiter", ";", "--decimal-comma", "--direction", "Af Bij"}},
      {"a type column of the bank's own words",
       "Date,Memo,Amount,Kind\n2024-03-01,Salary,1250.00,PAYIN\n"
       "2024-03-02,1007,300.50,PAYOUT\n2024-03-05,Coffee,3.20,payout\n",
       {"--direction", "Kind", "--debit-mark", "PAYOUT", "--credit-mark", "PAYIN"}},
      {"debit and credit columns with signs: a negative credit is a debit",
       "Date,Memo,Debit,Credit\n2024-03-01,Salary,-1250.00,\n"
       "2024-03-02,1007,,-300.50\n2024-03-05,Coffee,3.20,0\n",
       {}},
      {"a card's file of charges, one direction: a payment in is negative",
       "Date,Memo,Charge\n2024-03-01,Salary,-1250.00\n2024-03-02,1007,300.50\n"
       "2024-03-05,Coffee,3.20\n",
       {"--debit", "Charge"}},
      {"a savings account's deposits, one direction by number",
       "Date,Memo,Paid in\n2024-03-01,Salary,1250.00\n2024-03-02,1007,-300.50\n"
       "2024-03-05,Coffee,-3.20\n",
       {"--credit", "3"}},
      {"no header row",
       "2024-03-01,Salary,1250.00\n2024-03-02,1007,-300.50\n2024-03-05,Coffee,-3.20\n",
       {"--no-header", "--date", "1", "--code", "2", "--amount", "3"}},
      {"a time of day after each date",
       "Date,Memo,Amount\n2024-03-01 09:00:00,Salary,1250.00\n"
       "2024-03-02T17:45:10Z,1007,-300.50\n2024-03-05 08:01,Coffee,-3.20\n",
       {}},
      {"a time of day by format",
       "Date,Memo,Amount\n01.03.2024 09.00,Salary,1250.00\n02.03.2024 17.45,1007,-300.50\n"
       "05.03.2024 08.01,Coffee,-3.20\n",
       {"--date-format", "%d.%m.%Y %H.%M"}},
      {"line ends of a CR alone",
       "Date,Memo,Amount\r2024-03-01,Salary,1250.00\r2024-03-02,1007,-300.50\r"
       "2024-03-05,Coffee,-3.20\r",
       {}},
      {"a German-style file by its header names",
       "Buchungstag;Verwendungszweck;Betrag\n01.03.2024;Salary;1.250,00\n"
       "02.03.2024;1007;-300,50\n05.03.2024;Coffee;-3,20\n",
       {"--delimiter", ";", "--decimal-comma", "--date-format", "%d.%m.%Y"}},
      // The header's accented name is found only once the bytes are converted.
      {"a Latin-1 file, French-style",
       "Date op\xE9ration;Libell\xE9;Montant\n2024-03-01;Salary;1250,00\n"
       "2024-03-02;1007;-300,50\n2024-03-05;Coffee;-3,20\n",
       {"--delimiter", ";", "--decimal-comma", "--encoding", "latin1"}},
      {"a spreadsheet's UTF-16 text, tabs",
       [] {
         const std::string text =
             "Date\tMemo\tAmount\r\n2024-03-01\tSalary\t1250.00\r\n2024-03-02\t1007\t-300.50\r\n"
             "2024-03-05\tCoffee\t-3.20\r\n";
         std::string wide = "\xFF\xFE";
         for (const char c : text) wide += std::string{c, '\0'};
         return wide;
       }(),
       {"--delimiter", "tab"}},
      {"a US file: dollar signs, parentheses, a balance in dollars",
       "Date,Description,Amount,Balance\n03/01/2024,Salary,\"$1,250.00\",\"$1,350.00\"\n"
       "03/02/2024,1007,($300.50),\"$1,049.50\"\n03/05/2024,Coffee,-$3.20,\"$1,046.30\"\n",
       {"--date-format", "%m/%d/%Y"}},
      {"a Swiss-style file: apostrophes, a trailing minus, the code after",
       "Date;Text;Amount\n2024-03-01;Salary;1'250.00 CHF\n2024-03-02;1007;300.50- CHF\n"
       "2024-03-05;Coffee;3.20-CHF\n",
       {"--delimiter", ";"}},
      {"CR and DR after the amounts",
       "Date,Details,Amount\n2024-03-01,Salary,1250.00 CR\n2024-03-02,1007,300.50 DR\n"
       "2024-03-05,Coffee,3.20DR\n",
       {}},
      {"no-break spaces grouping, the euro sign before",
       "Date;Memo;Amount\n2024-03-01;Salary;\xE2\x82\xAC 1\xC2\xA0"
       "250,00\n"
       "2024-03-02;1007;\xE2\x82\xAC -300,50\n2024-03-05;Coffee;-\xE2\x82\xAC"
       "3,20\n",
       {"--delimiter", ";", "--decimal-comma"}},
      {"a pending row, a section row and a total passed over",
       "Date,Status,Description,Amount\nPosted Transactions\n2024-03-01,Posted,Salary,1250.00\n"
       "2024-03-02,Posted,1007,-300.50\n2024-03-06,Pending,Hotel,\n"
       "2024-03-05,Posted,Coffee,-3.20\nTotal,,,946.30\n",
       {"--skip-row", "Status=pending", "--skip-row=1=Posted Transactions", "--skip-end", "1"}},
      {"a French-style file by its header names",
       "Date opération;Libellé;Montant\n2024-03-01;Salary;1250,00\n"
       "2024-03-02;1007;-300,50\n2024-03-05;Coffee;-3,20\n",
       {"--delimiter", ";", "--decimal-comma"}},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    const TempFolder folder;
    std::vector<std::string> options = NewLedgerOptions();
    options.insert(options.end(), shape.options.begin(), shape.options.end());
    RunOutcome replay;
    const RunOutcome imported = ImportAndReplay(folder, shape.bank, options, "NEW.LED", &replay);
    ASSERT_EQ(imported.status, 0) << imported.errors;
    const bool passesOver = imported.errors.find("passed over") != std::string::npos;
    EXPECT_EQ(imported.errors, passesOver ? "B.csv: passed over 3 rows (2 by --skip-row, 1 by "
                                            "--skip-end)\n"
                                          : "");
    EXPECT_EQ(replay.status, 0) << replay.errors;
    EXPECT_EQ(folder.ReadFile("NEW.LED"), ThreeRowLedger);

    std::vector<std::string> reconcile = shape.options;
    reconcile.insert(reconcile.end(), {"NEW.LED", "B.csv"});
    const RunOutcome reconciled = ReconcileProgram(reconcile, folder.Path());
    EXPECT_EQ(reconciled.status, 0) << reconciled.output << reconciled.errors;
    EXPECT_EQ(reconciled.output.substr(0, reconciled.output.find("balance")),
              "matched: 3\nin the ledger, not on the statement: 0\n"
              "on the statement, not in the ledger: 0\n");
  }
}

// The bank's balance column checks what goes in: a mistyped beginning
// balance or a row lost from the file is refused with its figures, and
// --no-balance-check takes the file as it is.
TEST(ImportProgram, TheBanksBalancesCheckTheImport) {
  const TempFolder folder;
  const std::string bank =
      "Date,Description,Check number,Amount,Balance\n2024-03-01,Salary,,1250.00,1350.00\n"
      "2024-03-02,Rent,1007,-300.50,1049.50\n2024-03-05,Coffee,,-3.2,1046.30\n";
  std::vector<std::string> typo = NewLedgerOptions();
  typo.back() = "1000";
  RunOutcome refused = ImportAndReplay(folder, bank, typo, "H.LED");
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.output, "");
  EXPECT_EQ(refused.errors,
            "B.csv:2: the file's balance on line 2 implies a beginning balance of 100.00; "
            "--beginning-balance says 1000.00 (--no-balance-check reads the file without the "
            "check)\n");
  typo.push_back("--no-balance-check");
  EXPECT_EQ(ImportAndReplay(folder, bank, typo, "T.LED").status, 0);

  ASSERT_EQ(ImportAndReplay(folder, bank, NewLedgerOptions(), "H.LED").status, 0);
  EXPECT_EQ(folder.ReadFile("H.LED"), ThreeRowLedger);
  const LedgerAsFound found = FindLedger(folder, "H.LED");
  // Next month's file, newest first, overlapping by the coffee: it follows.
  const std::string next =
      "Date,Description,Check number,Amount,Balance\n2024-03-09,Refund,,5.00,1011.30\n"
      "2024-03-08,Gas,,-40,1006.30\n2024-03-05,Coffee,,-3.2,1046.30\n";
  EXPECT_EQ(ImportAndReplay(folder, next, {"--continue", "H.LED"}, "X.LED").status, 0);
  // A file that lost the bank's fee of 2.00 on the 7th before the gas: its
  // balances do not follow from the ledger's.
  const std::string lost =
      "Date,Description,Check number,Amount,Balance\n2024-03-09,Refund,,5.00,1009.30\n"
      "2024-03-08,Gas,,-40,1004.30\n";
  refused = ImportAndReplay(folder, lost, {"--continue", "H.LED"}, "X.LED");
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.errors,
            "B.csv:3: the file's balance on line 3 implies a beginning balance of 1044.30; the "
            "ledger's final balance is 1046.30 (--no-balance-check reads the file without the "
            "check)\n");
  ExpectLedgerAsFound(folder, "H.LED", found);
}

// A pending row or a line of totals passed over by --skip-row: the bank's
// balances go on from the balance it shows (where it shows none, with or
// without its amount), whichever way the file runs, so a sound file imports; a row missing
// beside it still breaks the chain, at the row passed over or after it.
TEST(ImportProgram, RowsPassedOverCarryTheBanksBalances) {
  const std::string header = "Date,Description,Amount,Balance,Status\n";
  const std::string salary = "2024-03-01,Salary,1250.00,1350.00,Booked\n";
  const std::string rent = "2024-03-03,Rent,-300.50,1044.50,Booked\n";
  const std::string pending = "2024-03-02,Card,-5.00,1345.00,Pending\n";
  struct Case {
    const char* name;
    std::string bank;
    int status;
    std::string errors;
  };
  const std::string passedOne = "B.csv: passed over 1 row (1 by --skip-row)\n";
  const Case cases[] = {
      {"a pending row the balance counts", header + salary + pending + rent, 0, passedOne},
      {"the same newest first", header + rent + pending + salary, 0, passedOne},
      {"a pending row the balance does not count yet",
       header + salary + "2024-03-02,Card,-5.00,1350.00,Pending\n" +
           "2024-03-03,Rent,-300.50,1049.50,Booked\n",
       0, passedOne},
      {"a pending row without a balance, counted",
       header + salary + "2024-03-02,Card,-5.00,,Pending\n" + rent, 0, passedOne},
      {"a pending row without a balance, not counted yet",
       header + salary + "2024-03-02,Card,-5.00,,Pending\n" +
           "2024-03-03,Rent,-300.50,1049.50,Booked\n",
       0, passedOne},
      {"a line of totals after the last row",
       header + salary + "2024-03-03,Rent,-300.50,1049.50,Booked\n" +
           "2024-03-03,Sum,949.50,1049.50,Total\n",
       0, passedOne},
      {"two pending rows newest first",
       header + "2024-03-05,Gas,-40.00,1000.50,Booked\n" +
           "2024-03-04,Card,-1.00,1040.50,Pending\n" + "2024-03-03,Coffee,-3.00,1041.50,Booked\n" +
           rent + pending + salary,
       0, "B.csv: passed over 2 rows (2 by --skip-row)\n"},
      {"a row of 10.00 missing before the pending row",
       header + salary + "2024-03-02,Card,-5.00,1335.00,Pending\n" +
           "2024-03-03,Rent,-300.50,1034.50,Booked\n",
       2,
       passedOne +
           "B.csv:3: the file's balance 1335.00 does not follow from 1350.00 (line 2 and the "
           "rows between) by this row's -5.00: a row missing or doubled? --no-balance-check "
           "reads the file without the check\n"},
      {"a row of 4.00 missing after it",
       header + salary + pending + "2024-03-03,Rent,-300.50,1040.50,Booked\n", 2,
       passedOne +
           "B.csv:4: the file's balance 1040.50 does not follow from 1345.00 (line 3 and the "
           "rows between) by this row's -300.50: a row missing or doubled? --no-balance-check "
           "reads the file without the check\n"},
  };
  const TempFolder folder;
  std::vector<std::string> options = NewLedgerOptions();
  options.insert(options.end(), {"--skip-row", "Status=Pending", "--skip-row", "Status=Total"});
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunOutcome replay;
    const std::string ledger = "H" + std::to_string(++run) + ".LED";
    const RunOutcome imported = ImportAndReplay(folder, c.bank, options, ledger, &replay);
    EXPECT_EQ(imported.status, c.status);
    EXPECT_EQ(imported.errors, c.errors);
    if (c.status != 0) continue;
    EXPECT_EQ(replay.status, 0) << replay.errors;
    // Every booked row, and none passed over.
    EXPECT_NE(imported.output.find("CSalary\n1250.00\n"), std::string::npos);
    EXPECT_NE(imported.output.find("DRent\n300.50\n"), std::string::npos);
    EXPECT_EQ(imported.output.find("Card"), std::string::npos);
    EXPECT_EQ(imported.output.find("Sum"), std::string::npos);
  }
}

// Rows the ledger has after a row it lacks: the bank's balance before the
// file's first row is the ledger's less those rows. A row the bank booked
// late, dated before the last one the ledger has, follows; a check of a
// number and amount the ledger had a year before is a new check, and its
// balances follow too.
TEST(ImportProgram, RowsTheLedgerHasAfterOneItLacksAreCheckedByTheBanksBalances) {
  const TempFolder folder;
  const std::string bank =
      "Date,Description,Check number,Amount,Balance\n2024-03-01,Salary,,1250.00,1350.00\n"
      "2024-03-02,Rent,1007,-300.50,1049.50\n2024-03-05,Coffee,,-3.2,1046.30\n";
  ASSERT_EQ(ImportAndReplay(folder, bank, NewLedgerOptions(), "H.LED").status, 0);
  struct Case {
    const char* name;
    std::string file;
    int status;
    std::string errors;
  };
  const Case cases[] = {
      {"a transfer booked late, before the coffee the ledger has",
       "Date,Description,Check number,Amount,Balance\n2024-03-04,Transfer in,,10.00,1059.50\n"
       "2024-03-05,Coffee,,-3.2,1056.30\n2024-03-06,Gas,,-40,1016.30\n",
       0,
       "tarvelonix-import: B.csv:3: 03/05/24 D 3.20: left out: the ledger has it on line 12, the "
       "same day\n"
       "tarvelonix-import: 1 row left out, 2 to enter\n"},
      // Too old to be last year's check 1007: a number used again, and the
      // balances agree that it is new.
      {"next year's rent check of the same number and amount",
       "Date,Description,Check number,Amount,Balance\n2025-03-01,Salary,,1250.00,2296.30\n"
       "2025-03-02,Rent,1007,-300.50,1995.80\n",
       0, "tarvelonix-import: 0 rows left out, 2 to enter\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder.WriteFile("X.LED", folder.ReadFile("H.LED"));
    RunOutcome replay;
    const RunOutcome imported =
        ImportAndReplay(folder, c.file, {"--continue", "H.LED"}, "X.LED", &replay);
    EXPECT_EQ(imported.status, c.status);
    EXPECT_EQ(imported.errors, c.errors);
    if (c.status == 0) {
      EXPECT_EQ(replay.status, 0) << replay.errors;
    }
  }
}

// A bank's format written once in a file of options; the command line wins.
TEST(ImportProgram, OptionsFromAFileAndTheCommandLineWins) {
  const TempFolder folder;
  folder.WriteFile("dutch.opts",
                   "# a Dutch-style file: Af/Bij, decimal commas\n"
                   "--delimiter ;\r\n"
                   "  --decimal-comma\n"
                   "\n"
                   "--direction=Af Bij\n"
                   "--date-format %d.%m.%Y\n");
  const std::string bank =
      "Datum;Naam / Omschrijving;Af Bij;Bedrag (EUR)\n20240301;Salary;Bij;1250,00\n"
      "20240302;1007;Af;300,50\n20240305;Coffee;Af;3,20\n";
  std::vector<std::string> options = {"--options", "dutch.opts", "--date-format", "%Y%m%d"};
  const std::vector<std::string> header = NewLedgerOptions();
  options.insert(options.end(), header.begin(), header.end());
  RunOutcome replay;
  const RunOutcome imported = ImportAndReplay(folder, bank, options, "NEW.LED", &replay);
  ASSERT_EQ(imported.status, 0) << imported.errors;
  EXPECT_EQ(replay.status, 0);
  EXPECT_EQ(folder.ReadFile("NEW.LED"), ThreeRowLedger);
  // The file's own format alone reads none of these dates.
  EXPECT_EQ(ImportProgram({"--options=dutch.opts", "--continue", "NEW.LED", "B.csv"}, folder.Path())
                .status,
            2);

  // The command line may give again what a file gives, but not give two
  // values itself: the fault names the command line's two, not the file's.
  folder.WriteFile("days.opts", "--days 0\n");
  folder.WriteFile("bare.opts", "--delimiter ,\n--days\n");

  folder.WriteFile("bad.opts", "--delimiter ;\nDatum\n");
  folder.WriteFile("loop.opts", "--options bad.opts\n");
  // A flag's line with more on it: the rest once became a bank file's name.
  folder.WriteFile("flag.opts", "--decimal-comma yes\n");
  struct Row {
    std::vector<std::string> arguments;
    std::string message;
  };
  const Row rows[] = {
      {{"--options", "none.opts", "B.csv"}, "--options none.opts: cannot open: file not found"},
      {{"--options", "bad.opts", "B.csv"},
       "bad.opts:2: not an option: each line of an options file is --NAME [VALUE]"},
      {{"--options", "loop.opts", "B.csv"}, "loop.opts:1: an options file names no other"},
      {{"--options"}, "--options needs a value"},
      {{"--options", "flag.opts", "--continue", "NEW.LED", "B.csv"},
       "--decimal-comma takes no value"},
      {{"--options", "--days", "3", "--continue", "NEW.LED", "B.csv"},
       "--options needs a file's name, not the option --days that follows it (a name that "
       "begins with -- is written --options=--days)"},
      {{"--options", "bare.opts", "3", "--continue", "NEW.LED", "B.csv"},
       "--days needs a value on its line of the options file"},
      {{"--options", "days.opts", "--days", "3", "--days=5", "--continue", "NEW.LED", "B.csv"},
       "--days given twice, as 3 and as 5: give it once"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.message);
    const RunOutcome outcome = ImportProgram(row.arguments, folder.Path());
    EXPECT_EQ(outcome.status, 64);
    EXPECT_EQ(outcome.errors.substr(0, outcome.errors.find('\n')),
              "tarvelonix-import: " + row.message);
  }
}

// The rows of one day go in the order the bank did them: by the times it
// gives, or by its balances where a one-day file runs newest first.
TEST(ImportProgram, RowsOfOneDayGoInTheBanksOrder) {
  struct Shape {
    const char* name;
    std::string bank;
  };
  const Shape shapes[] = {
      {"times of day, out of order",
       "Date,Memo,Amount\n2024-03-02 17:00,Second,-2\n2024-03-02 08:30,First,-1\n"
       "2024-03-02 23:59:59,Third,-3\n"},
      {"one day newest first, by the balances",
       "Date,Memo,Amount,Balance\n2024-03-02,Third,-3,94.00\n2024-03-02,Second,-2,97.00\n"
       "2024-03-02,First,-1,99.00\n"},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    const TempFolder folder;
    folder.WriteFile("B.csv", shape.bank);
    std::vector<std::string> options = NewLedgerOptions();
    options.push_back("B.csv");
    const RunOutcome imported = ImportProgram(options, folder.Path());
    ASSERT_EQ(imported.status, 0) << imported.errors;
    const std::size_t first = imported.output.find("DFirst");
    const std::size_t second = imported.output.find("DSecond");
    const std::size_t third = imported.output.find("DThird");
    ASSERT_NE(third, std::string::npos);
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
  }
}

// A bank file from a pipe, read once as a stream: the standard input by
// "-", or a named pipe whose writer comes later.
TEST(ImportProgram, ABankFileFromAPipe) {
  const TempFolder folder;
  const std::string bank =
      "Date,Description,Check number,Amount\n2024-03-01,Salary,,1250.00\n"
      "2024-03-02,Rent,1007,-300.50\n2024-03-05,Coffee,,-3.2\n";
  folder.WriteFile("B.csv", bank);
  std::vector<std::string> file = NewLedgerOptions();
  file.push_back("B.csv");
  const RunOutcome fromFile = ImportProgram(file, folder.Path());
  ASSERT_EQ(fromFile.status, 0);

  std::vector<std::string> command = {TARVELONIX_IMPORT_BINARY};
  const std::vector<std::string> header = NewLedgerOptions();
  command.insert(command.end(), header.begin(), header.end());
  command.push_back("-");
  const RunOutcome fromInput = RunCommand(command, bank, folder.Path());
  EXPECT_EQ(fromInput.status, 0) << fromInput.errors;
  EXPECT_EQ(fromInput.output, fromFile.output);

  ASSERT_EQ(::mkfifo(folder.PathOf("PIPE").c_str(), 0600), 0);
  std::thread writer([&] {
    std::FILE* pipe = std::fopen(folder.PathOf("PIPE").c_str(), "w");
    ASSERT_NE(pipe, nullptr);
    std::fwrite(bank.data(), 1, bank.size(), pipe);
    std::fclose(pipe);
  });
  command.back() = "PIPE";
  const RunOutcome fromPipe = RunCommand(command, "", folder.Path());
  writer.join();
  EXPECT_EQ(fromPipe.status, 0) << fromPipe.errors;
  EXPECT_EQ(fromPipe.output, fromFile.output);

  // A ledger on the standard input, where the bank's file belongs: told as
  // the ledger it is, as a file of that name is, not as rows of no date.
  folder.WriteFile("H.LED", ThreeRowLedger);
  const RunOutcome ledgerInput = RunCommand({TARVELONIX_IMPORT_BINARY, "--continue", "H.LED", "-"},
                                            ThreeRowLedger, folder.Path());
  EXPECT_EQ(ledgerInput.status, 64);
  EXPECT_EQ(ledgerInput.output, "");
  EXPECT_EQ(ledgerInput.errors.substr(0, ledgerInput.errors.find('\n')),
            "tarvelonix-import: - is a ledger, not a bank's file");
}

// A long export, of which --from and --through take one month.
TEST(ImportProgram, FromAndThroughSelectTheRowsByDate) {
  const TempFolder folder;
  std::vector<std::string> options = NewLedgerOptions();
  options.insert(options.end(),
                 {"--from", "2002-03-01", "--through", "03/28/02", "--no-balance-check"});
  RunOutcome replay;
  const RunOutcome imported = ImportAndReplay(folder, ManyRows(1000), options, "H.LED", &replay);
  ASSERT_EQ(imported.status, 0) << imported.errors;
  EXPECT_EQ(imported.errors, "B.csv: passed over 972 rows dated outside --from and --through\n");
  EXPECT_EQ(replay.status, 0);
  const std::string ledger = folder.ReadFile("H.LED");
  // 28 entries and the totals' line, each dated in March 2002, and no line
  // of any other day of 2002.
  EXPECT_EQ(Occurrences(ledger, "\r\n.     03/"), 28 + 1);
  EXPECT_EQ(Occurrences(ledger, "/02    "), 28 + 1);
  const RunOutcome wrong = ImportProgram({"--from", "March", "B.csv"}, folder.Path());
  EXPECT_EQ(wrong.status, 64);
  EXPECT_EQ(wrong.errors.substr(0, wrong.errors.find('\n')),
            "tarvelonix-import: --from takes a date as YYYY-MM-DD or MM/DD/YY, not March");
  // The two days swapped would pass every row over and enter nothing.
  const RunOutcome swapped = ImportProgram(
      {"--continue", "H.LED", "--from", "2002-03-31", "--through", "2002-03-01", "B.csv"},
      folder.Path());
  EXPECT_EQ(swapped.status, 64);
  EXPECT_EQ(swapped.output, "");
  EXPECT_EQ(swapped.errors.substr(0, swapped.errors.find('\n')),
            "tarvelonix-import: --from is after --through: no day lies between them (given the "
            "other way round?)");
}

// A one-day file newest first: its balances say the fee came after the
// deposit, so the import enters them so and the reconcile closes at the
// fee's balance, not at the row the file lists last.
TEST(ImportProgram, OneDayNewestFirstImportsAndReconcilesByTheBanksBalances) {
  const TempFolder folder;
  const std::string bank =
      "Date,Description,Amount,Balance\n2024-03-05,Fee,-100.00,300.00\n"
      "2024-03-05,Deposit,300.00,400.00\n";
  RunOutcome replay;
  const RunOutcome imported = ImportAndReplay(folder, bank, NewLedgerOptions(), "H.LED", &replay);
  ASSERT_EQ(imported.status, 0) << imported.errors;
  EXPECT_LT(imported.output.find("CDeposi"), imported.output.find("DFee"));
  const RunOutcome reconciled = ReconcileProgram({"H.LED", "B.csv"}, folder.Path());
  EXPECT_EQ(reconciled.status, 0) << reconciled.output;
  EXPECT_NE(
      reconciled.output.find("balance on 03/05/24:\n  statement                        300.00\n"),
      std::string::npos)
      << reconciled.output;
  EXPECT_NE(reconciled.output.find("  the ledger                       300.00\nreconciled\n"),
            std::string::npos)
      << reconciled.output;
}

// A file by date whose days each run newest first, as the bank's balances
// show: each day is entered, and the statement closed, in the bank's order.
// Two days of two rows: the first day in the file's order breaks the chain
// at once, the second only from the first day's last balance on.
TEST(ImportProgram, DaysWhoseRowsRunNewestFirstInAFileByDate) {
  const TempFolder folder;
  const std::string bank =
      "Date,Description,Amount,Balance\n2024-03-01,Rent,-20.00,70.00\n"
      "2024-03-01,Coffee,-10.00,90.00\n2024-03-02,Gas,-5.00,60.00\n"
      "2024-03-02,Tea,-5.00,65.00\n";
  RunOutcome replay;
  const RunOutcome imported = ImportAndReplay(folder, bank, NewLedgerOptions(), "H.LED", &replay);
  ASSERT_EQ(imported.status, 0) << imported.errors;
  ASSERT_EQ(replay.status, 0) << replay.errors;
  const std::vector<std::string> codes = {"DCoffee", "DRent", "DTea", "DGas"};
  std::size_t at = 0;
  for (const std::string& code : codes) {
    SCOPED_TRACE(code);
    const std::size_t found = imported.output.find(code, at);
    EXPECT_NE(found, std::string::npos) << imported.output;
    at = found;
  }
  const RunOutcome reconciled = ReconcileProgram({"H.LED", "B.csv"}, folder.Path());
  EXPECT_EQ(reconciled.status, 0) << reconciled.output;
  EXPECT_NE(
      reconciled.output.find("balance on 03/02/24:\n  statement                         60.00\n"),
      std::string::npos)
      << reconciled.output;
}

TEST(ImportProgram, AReimportAddsOnlyTheRowsTheLedgerLacks) {
  const TempFolder folder;
  RunOutcome replay;
  ASSERT_EQ(ImportAndReplay(folder,
                            "Date,Description,Check number,Amount\n2024-03-01,Salary,,1250.00\n"
                            "2024-03-02,Rent,1007,-300.50\n2024-03-05,Coffee,,-3.2\n",
                            NewLedgerOptions(), "H.LED")
                .status,
            0);
  ASSERT_EQ(folder.ReadFile("H.LED"), ThreeRowLedger);
  // Overlapping: the rent and the coffee again, a second coffee the same day,
  // and two new rows.
  const std::string overlap =
      "Date,Description,Check number,Amount\n2024-03-02,Rent,1007,-300.50\n"
      "2024-03-05,Coffee,,-3.20\n2024-03-05,Coffee,,-3.20\n2024-03-08,Gas,,-40\n"
      "2024-03-09,Refund,,5.00\n";
  const RunOutcome imported =
      ImportAndReplay(folder, overlap, {"--continue", "H.LED"}, "H.LED", &replay);
  ASSERT_EQ(imported.status, 0) << imported.errors;
  EXPECT_EQ(imported.errors,
            "tarvelonix-import: B.csv:2: 03/02/24 D 300.50: left out: the ledger has it on line "
            "11, the same day\n"
            "tarvelonix-import: B.csv:3: 03/05/24 D 3.20: left out: the ledger has it on line 12, "
            "the same day\n"
            "tarvelonix-import: 2 rows left out, 3 to enter\n");
  EXPECT_EQ(imported.output.substr(0, 5), "OLD\n\n");
  EXPECT_EQ(replay.status, 0) << replay.errors;
  const std::string ledger = folder.ReadFile("H.LED");
  const std::string added =
      ".     03/05/24    DCoffee           .00          3.20       1043.10\r\n"
      ".     03/08/24    DGas              .00         40.00       1003.10\r\n"
      ".     03/09/24    CRefund          5.00           .00       1008.10\r\n"
      ". \r\n. \r\n"
      ".     03/09/24      TOTALS      1255.00        346.90       1008.10\r\n";
  ASSERT_GE(ledger.size(), added.size());
  EXPECT_EQ(ledger.substr(ledger.size() - added.size()), added);

  // Imported again, the file adds nothing; with --all, all five rows.
  folder.WriteFile("B.csv", overlap);
  const RunOutcome again = ImportProgram({"--continue", "H.LED", "B.csv"}, folder.Path());
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.output, "OLD\n\nWRITE\n");
  EXPECT_EQ(Occurrences(again.errors, ": left out: "), 5);
  EXPECT_NE(again.errors.find("\ntarvelonix-import: 5 rows left out, 0 to enter\n"),
            std::string::npos);
  const RunOutcome all = ImportProgram({"--continue", "H.LED", "--all", "B.csv"}, folder.Path());
  EXPECT_EQ(all.status, 0);
  EXPECT_EQ(all.errors, "tarvelonix-import: 0 rows left out, 5 to enter\n");
  EXPECT_EQ(Occurrences(all.output, "\n"), 2 + 5 * 3 + 1);
}

// A row is the entry of the same letter and amount dated at most --days
// apart, the nearest first: told with the entry's line and how far its date
// is; the reconcile pairs the very same rows.
TEST(ImportProgram, ARowWithinTheDaysIsLeftOutAsTheReconcileMatchesIt) {
  const TempFolder folder;
  folder.WriteFile("H.LED", ThreeRowLedger);
  folder.WriteFile("B.csv",
                   "Date,Description,Check number,Amount\n2024-02-27,Salary,,1250.00\n"
                   "2024-03-04,Rent,1007,-300.50\n2024-03-04,Coffee,,-3.20\n"
                   "2024-03-09,Coffee,,-3.20\n");
  struct Case {
    std::vector<std::string> options;
    std::string errors;
    std::vector<std::string> reconciled;  // the statement lines the reconcile matches
  };
  const Case cases[] = {
      {{},
       "tarvelonix-import: B.csv:2: 02/27/24 C 1250.00: left out: the ledger has it on line 10, "
       "3 days later\n"
       "tarvelonix-import: B.csv:3: 03/04/24 D 300.50: left out: the ledger has it on line 11, "
       "2 days earlier\n"
       "tarvelonix-import: B.csv:4: 03/04/24 D 3.20: left out: the ledger has it on line 12, "
       "1 day later\n"
       "tarvelonix-import: 3 rows left out, 1 to enter\n",
       {"2", "3", "4"}},
      // Check 1007 is its number, whatever the days allowed.
      {{"--days", "1"},
       "tarvelonix-import: B.csv:3: 03/04/24 D 300.50: left out: the ledger has it on line 11, "
       "2 days earlier\n"
       "tarvelonix-import: B.csv:4: 03/04/24 D 3.20: left out: the ledger has it on line 12, "
       "1 day later\n"
       "tarvelonix-import: 2 rows left out, 2 to enter\n",
       {"3", "4"}},
      {{"--days=0"},
       "tarvelonix-import: B.csv:3: 03/04/24 D 300.50: left out: the ledger has it on line 11, "
       "2 days earlier\n"
       "tarvelonix-import: 1 row left out, 3 to enter\n",
       {"3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.errors);
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {"--continue", "H.LED", "B.csv"});
    const RunOutcome imported = ImportProgram(arguments, folder.Path());
    EXPECT_EQ(imported.status, 0);
    EXPECT_EQ(imported.errors, c.errors);
    const std::size_t entered = c.reconciled.size();
    EXPECT_EQ(Occurrences(imported.output, "\n"), 2 + static_cast<int>(4 - entered) * 3 + 1);

    arguments = c.options;
    arguments.insert(arguments.end(), {"--format", "csv", "H.LED", "B.csv"});
    const RunOutcome reconciled = ReconcileProgram(arguments, folder.Path());
    std::vector<std::string> matched;
    std::istringstream lines(reconciled.output);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("matched,", 0) != 0) continue;
      const std::size_t field = line.find(',', line.find(',', line.find(',') + 1) + 1) + 1;
      matched.push_back(line.substr(field, line.find(',', field) - field));
    }
    std::sort(matched.begin(), matched.end());
    EXPECT_EQ(matched, c.reconciled);
  }
}

// Check 1007 of 03/02/24 is found by its number on a row up to half a year
// later; a row of 1007 for the same amount after that is a check of a
// number the checkbook used again, and goes in.
TEST(ImportProgram, ACheckNumberUsedAgainLaterGoesIn) {
  const TempFolder folder;
  folder.WriteFile("H.LED", ThreeRowLedger);
  struct Case {
    const char* date;
    std::string errors;
    int entered;
  };
  const Case cases[] = {
      {"2024-08-29",
       "tarvelonix-import: B.csv:2: 08/29/24 D 300.50: left out: the ledger has it on line 11, "
       "180 days earlier\n"
       "tarvelonix-import: 1 row left out, 0 to enter\n",
       0},
      {"2024-08-30", "tarvelonix-import: 0 rows left out, 1 to enter\n", 1},
      {"2025-03-03", "tarvelonix-import: 0 rows left out, 1 to enter\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    folder.WriteFile("B.csv", std::string("Date,Description,Check number,Amount\n") + c.date +
                                  ",Rent,1007,-300.50\n");
    const RunOutcome imported = ImportProgram({"--continue", "H.LED", "B.csv"}, folder.Path());
    EXPECT_EQ(imported.status, 0);
    EXPECT_EQ(imported.errors, c.errors);
    EXPECT_EQ(Occurrences(imported.output, "D1007\n"), c.entered);
  }
}

// A standing order whose bank reference is the same number every month is
// no check: each month's payment goes in, on a ledger of one month or of
// two, and a download newest first enters the new month, not the old.
TEST(ImportProgram, AStandingOrdersRepeatedNumberGoesInEachMonth) {
  const TempFolder folder;
  struct Case {
    const char* name;
    std::string first;  // the ledger's rows
    std::string next;   // the file continued with
    std::string entered;
  };
  const Case cases[] = {
      {"the bank's reference, a month later",
       "Date,Description,Reference,Amount\n2024-03-01,Loan,884512,-250.00\n",
       "Date,Description,Reference,Amount\n2024-04-01,Loan,884512,-250.00\n", "04/01/24\n"},
      {"a number the ledger holds twice, a month after the second",
       "Date,Description,Check number,Amount\n2024-03-01,Loan,884512,-250.00\n"
       "2024-04-01,Loan,884512,-250.00\n",
       "Date,Description,Check number,Amount\n2024-04-01,Loan,884512,-250.00\n"
       "2024-05-01,Loan,884512,-250.00\n",
       "05/01/24\n"},
      {"a number the file shows thrice, newest first",
       "Date,Description,Check number,Amount\n2024-03-01,Loan,884512,-250.00\n"
       "2024-04-01,Loan,884512,-250.00\n",
       "Date,Description,Check number,Amount\n2024-05-01,Loan,884512,-250.00\n"
       "2024-04-01,Loan,884512,-250.00\n2024-03-01,Loan,884512,-250.00\n",
       "05/01/24\n"},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string ledger = "H" + std::to_string(++run) + ".LED";
    ASSERT_EQ(ImportAndReplay(folder, c.first, NewLedgerOptions(), ledger).status, 0);
    RunOutcome replay;
    const RunOutcome imported =
        ImportAndReplay(folder, c.next, {"--continue", ledger}, ledger, &replay);
    ASSERT_EQ(imported.status, 0) << imported.errors;
    EXPECT_EQ(replay.status, 0) << replay.errors;
    EXPECT_EQ(imported.output, "OLD\n\n" + c.entered + "D884512\n250.00\nWRITE\n");
    // The reconcile finds every row of the same file in the ledger.
    const RunOutcome reconciled = ReconcileProgram({ledger, "B.csv"}, folder.Path());
    EXPECT_NE(reconciled.output.find("on the statement, not in the ledger: 0\n"), std::string::npos)
        << reconciled.output;
  }
}

// Each note is one write, so notes of runs side by side never interleave
// within a line, and 487 rows left out cost 488 writes, not thousands.
TEST(ImportProgram, EachNoteIsOneWrite) {
  if (RunCommand({"strace", "-qq", "-o", "/dev/null", "true"}, "", "/").status != 0) {
    GTEST_SKIP() << "strace is missing or may not trace here";
  }
  const TempFolder folder;
  ASSERT_EQ(ImportAndReplay(folder, ManyRows(487), NewLedgerOptions(), "FULL.LED").status, 0);
  const std::string trace = folder.PathOf("trace.txt");
  const RunOutcome again = RunCommand(
      {"strace", "-qq", "-e", "trace=write,writev,pwritev2", "-o", trace, "-E",
       // A sanitized build's leak check cannot run under a tracer.
       "ASAN_OPTIONS=detect_leaks=0", TARVELONIX_IMPORT_BINARY, "--continue", "FULL.LED", "B.csv"},
      "", folder.Path());
  ASSERT_EQ(again.status, 0) << again.errors;
  EXPECT_EQ(Occurrences(again.errors, "\n"), 488);
  const std::string calls = folder.ReadFile("trace.txt");
  int toErrors = 0;
  for (const std::string start : {"write(2,", "writev(2,", "pwritev2(2,"}) {
    toErrors += Occurrences("\n" + calls, "\n" + start);
  }
  EXPECT_EQ(toErrors, 488);
}

// A row left out is told with the bank's amount, not with the nine
// characters typed for it (which read as 123456789 for 1234567.89).
TEST(ImportProgram, ARowLeftOutIsToldWithItsAmount) {
  const TempFolder folder;
  const std::string bank =
      "Date,Description,Amount\n2024-03-01,Car,1234567.89\n2024-03-02,Fee,-.5\n";
  ASSERT_EQ(ImportAndReplay(folder, bank, NewLedgerOptions(), "H.LED").status, 0);
  folder.WriteFile("B.csv", bank);
  const RunOutcome again = ImportProgram({"--continue", "H.LED", "B.csv"}, folder.Path());
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.output, "OLD\n\nWRITE\n");
  // The ledger keeps 1234568.00 of it, and says so.
  EXPECT_EQ(again.errors,
            "B.csv:2: 1234567.89 is kept as 1234568.00\n"
            "tarvelonix-import: B.csv:2: 03/01/24 C 1234567.89: left out: the ledger has it on "
            "line 10, the same day\n"
            "tarvelonix-import: B.csv:3: 03/02/24 D 0.50: left out: the ledger has it on line 11, "
            "the same day\n"
            "tarvelonix-import: 2 rows left out, 0 to enter\n");
}

TEST(ImportProgram, EveryUnreadableRowIsToldAndNothingIsWritten) {
  struct Case {
    const char* name;
    std::string bank;
    std::vector<std::string> options;
    std::string errors;
  };
  const Case cases[] = {
      {"a date off the calendar, an amount that is no number, one too large, a missing field",
       "Date,Description,Amount\n2024-02-30,A,1.00\n2024-03-01,B,12,50\n"
       "2024-03-02,C,10000000.00\n2024-03-03,D\n2024-03-04,E,1\n",
       {},
       "B.csv:2:1: 2024-02-30: a day the month does not have\n"
       "B.csv:3:17: a row of 4 fields under a header of 3: a delimiter inside an unquoted field?\n"
       "B.csv:4:14: 10000000.00: an amount of 10,000,000 or more, which the ledger cannot hold\n"
       "B.csv:5:1: the row has no amount field (column 3)\n"},
      {"a field too many shifts the amount",
       "Date,Description,Amount\n2024-03-01,A,B,1.00\n",
       {},
       "B.csv:2:16: a row of 4 fields under a header of 3: a delimiter inside an unquoted "
       "field?\n"},
      {"a missing column",
       "Date,Description\n2024-03-01,A\n",
       {},
       "B.csv:1:1: no amount column: name it with --amount, or with --debit and --credit (one "
       "of them alone for a file of one direction)\n"},
      {"a named column the file lacks",
       "Date,Amount\n2024-03-01,1\n",
       {"--date", "Datum"},
       "B.csv:1:1: --date Datum: the header row has no such column\n"},
      {"day and month either way round",
       "Date,Amount\n01/02/2024,1\n",
       {},
       "B.csv:2:1: 01/02/2024: the day and the month could be either way round; give "
       "--date-format (%d/%m/%Y or %m/%d/%Y)\n"},
      {"a quote that never ends",
       "Date,Amount\n2024-03-01,\"1\n",
       {},
       "B.csv:2:12: a quoted field that never ends\n"},
      {"more decimals than cents",
       "Date,Amount\n2024-03-01,1.005\n",
       {},
       "B.csv:2:12: 1.005: more than two decimals: the ledger keeps cents\n"},
      // A row of no money has no letter to take: a signed 0 is neither way.
      {"a signed amount of 0",
       "Date,Description,Amount\n2024-03-01,A,1.00\n2024-03-02,Card check,0.00\n"
       "2024-03-03,B,-0\n",
       {},
       "B.csv:3:23: no amount other than 0 in the amount column: rows of no money are passed "
       "over with --skip-row COL=TEXT\n"
       "B.csv:4:14: no amount other than 0 in the amount column: rows of no money are passed "
       "over with --skip-row COL=TEXT\n"},
      {"an amount of 0 beside its direction",
       "Date,Amount,Type\n2024-03-01,5.00,D\n2024-03-02,0.00,D\n",
       {"--direction", "Type"},
       "B.csv:3:12: no amount other than 0 in the amount column: rows of no money are passed "
       "over with --skip-row COL=TEXT\n"},
  };
  const TempFolder folder;
  ASSERT_EQ(
      ImportAndReplay(folder, "Date,Amount\n2024-03-01,1\n", NewLedgerOptions(), "H.LED").status,
      0);
  const LedgerAsFound found = FindLedger(folder, "H.LED");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool continued : {false, true}) {
      std::vector<std::string> options =
          continued ? std::vector<std::string>{"--continue", "H.LED"} : NewLedgerOptions();
      options.insert(options.end(), c.options.begin(), c.options.end());
      folder.WriteFile("B.csv", c.bank);
      options.push_back("B.csv");
      const RunOutcome outcome = ImportProgram(options, folder.Path());
      EXPECT_EQ(outcome.status, 2);
      EXPECT_EQ(outcome.output, "");
      EXPECT_EQ(outcome.errors, c.errors);
    }
  }
  ExpectLedgerAsFound(folder, "H.LED", found);
}

// The limit is tried from both sides: exactly 487 entries at once, one row too many, and a ledger
// of 480 continued past the limit and then exactly up to it.
TEST(ImportProgram, ALedgerFullTo487EntriesAndRowsThatWouldNotFit) {
  const TempFolder folder;
  RunOutcome replay;
  const RunOutcome imported =
      ImportAndReplay(folder, ManyRows(487), NewLedgerOptions(), "FULL.LED", &replay);
  ASSERT_EQ(imported.status, 0) << imported.errors;
  // The 487th entry writes the ledger at once: no WRITE follows it.
  EXPECT_EQ(imported.output.find("WRITE"), std::string::npos);
  EXPECT_EQ(replay.status, 0) << replay.errors;
  const std::string full = folder.ReadFile("FULL.LED");
  // The 12 lines besides the entries are nine of header, then two blank ones and TOTALS.
  EXPECT_EQ(Occurrences(full, "\r\n"), 487 + 12);
  // ManyRows counts from 0, so the 487th row is ROW486: 486 % 28 + 1 is day 11, 486 / 28 % 12 + 1
  // is month 6, and 486 / 336 adds one year to 2000.
  EXPECT_NE(full.find(".     06/11/01    DROW486"), std::string::npos);

  folder.WriteFile("B.csv", ManyRows(488));
  const RunOutcome tooMany = ImportProgram(
      [] {
        std::vector<std::string> o = NewLedgerOptions();
        o.push_back("B.csv");
        return o;
      }(),
      folder.Path());
  EXPECT_EQ(tooMany.status, 2);
  EXPECT_EQ(tooMany.output, "");
  EXPECT_EQ(tooMany.errors,
            "B.csv:489:1: the ledger holds 487 entries and has 0: 487 of the 488 rows fit, this "
            "row (06/12/01) and the 0 after it do not\n");

  // A ledger of 480 entries takes 7 more of 9.
  ASSERT_EQ(ImportAndReplay(folder, ManyRows(480), NewLedgerOptions(), "OLD.LED").status, 0);
  folder.WriteFile("B.csv", ManyRows(9, 480));
  const RunOutcome nine = ImportProgram({"--continue", "OLD.LED", "B.csv"}, folder.Path());
  EXPECT_EQ(nine.status, 2);
  EXPECT_EQ(nine.output, "");
  EXPECT_EQ(nine.errors,
            "B.csv:9:1: the ledger holds 487 entries and has 480: 7 of the 9 rows fit, this row "
            "(06/12/01) and the 1 after it do not\n");
  folder.WriteFile("B.csv", ManyRows(7, 480));
  // The refused import of nine rows was never replayed, so OLD.LED still has 480 entries. Starting
  // at row 480 makes the continued ledger hold rows 0 to 486, the same as FULL.LED, which the
  // comparison below needs.
  const RunOutcome seven =
      ImportAndReplay(folder, ManyRows(7, 480), {"--continue", "OLD.LED"}, "OLD.LED", &replay);
  ASSERT_EQ(seven.status, 0) << seven.errors;
  EXPECT_EQ(replay.status, 0);
  // Continued to the last entry, it has the entries and TOTALS of the ledger
  // imported at once; only its header lines are kept at 80 characters.
  const std::string continued = folder.ReadFile("OLD.LED");
  // The date of row 0, the first entry in both ledgers; comparing from there on leaves the header
  // lines out.
  const std::string entriesOf = ".     01/01/00";
  ASSERT_NE(continued.find(entriesOf), std::string::npos);
  EXPECT_EQ(continued.substr(continued.find(entriesOf)), full.substr(full.find(entriesOf)));
  EXPECT_EQ(Occurrences(folder.ReadFile("OLD.LED"), "\r\n"), 487 + 12);
}

TEST(ImportProgram, WrongCommandLinesGetOneLineAndTheUsage) {
  struct Row {
    std::vector<std::string> arguments;
    std::string message;
  };
  const Row rows[] = {
      {{"B.csv"}, "--new or --continue LEDGER"},
      {{"--new", "--continue", "H.LED", "B.csv"}, "--new or --continue LEDGER"},
      {{"--continue", "H.LED"}, "no bank file named"},
      {{"--continue", "H.LED", "--account-id", "X", "B.csv"},
       "the header options are for --new only"},
      {{"--new", "--account-name", "A", "--account-id", "B", "--opening-date", "03/01/24", "B.csv"},
       "--new needs --beginning-balance"},
      {{"--new", "--all", "B.csv"},
       "--all keeps rows a continued ledger has: with --continue only"},
      {{"--new", "--days", "2", "B.csv"},
       "--days finds the rows a continued ledger has: with --continue only"},
      // Once silently ignored: --all matches no row.
      {{"--continue", "H.LED", "--all", "--days", "2", "B.csv"},
       "--days finds the rows the ledger has, which --all keeps: not both"},
      {{"--continue", "H.LED", "--days", "367", "B.csv"},
       "--days takes a number of days from 0 to 366, not 367"},
      {{"--continue", "H.LED", "--days=-1", "B.csv"},
       "--days takes a number of days from 0 to 366, not -1"},
      {{"--account-name", "TWENTY-ONE CHARACTERS", "B.csv"},
       "--account-name TWENTY-ONE CHARACTERS: at most 20 bytes, and this is 21"},
      // Eleven letters of two bytes each: the field counts bytes, and says so.
      {{"--account-name", "ÉÉÉÉÉÉÉÉÉÉÉ", "B.csv"},
       "--account-name ÉÉÉÉÉÉÉÉÉÉÉ: at most 20 bytes, and this is 22"},
      {{"--continue", "H.LED", "--direction", "Type", "--debit", "Out", "B.csv"},
       "--direction goes with an --amount column, not with --debit or --credit"},
      {{"--continue", "H.LED", "--debit-mark", "Af", "B.csv"},
       "--debit-mark and --credit-mark name the marks of the --direction column: give it"},
      // Matched without case and blanks around: once every such row a debit.
      {{"--continue", "H.LED", "--direction", "Type", "--debit-mark", "Out", "--credit-mark",
        " out", "B.csv"},
       "--debit-mark Out and --credit-mark  out are one mark: each names its own word"},
      {{"--no-header=yes", "B.csv"}, "--no-header takes no value"},
      {{"--opening-date", "2024-03-01", "B.csv"},
       "--opening-date takes a date as MM/DD/YY, not 2024-03-01"},
      {{"--opening-date", "02/30/24", "B.csv"},
       "--opening-date takes a date as MM/DD/YY, not 02/30/24"},
      {{"--delimiter", "\"", "B.csv"},
       "--delimiter takes one character other than a quote or a line end, or tab"},
      {{"--skip", "x", "B.csv"}, "--skip takes a number of lines from 0 to 9999, not x"},
      {{"--date-format", "%d/%m", "B.csv"},
       "--date-format %d/%m: it must give the day, the month and the year once each"},
      {{"--date", "0", "B.csv"}, "--date 0: a column number runs from 1 to 9999"},
      {{"--decimal-comma=yes", "B.csv"}, "--decimal-comma takes no value"},
      {{"--continue", "H.LED", "--amount", "2", "--debit", "3", "B.csv"},
       "--amount, or --debit and --credit: not both"},
      {{"--continue", "H.LED", "B.csv", "C.csv"}, "one bank file at a time: C.csv"},
      {{"--new", "--account-name", "A", "--account-id", "B", "--opening-date", "03/01/24",
        "--beginning-balance", "-5", "B.csv"},
       "--beginning-balance -5: an amount of 0 or more"},
      {{"--new", "--account-name", "A", "--account-id", "B", "--opening-date", "03/01/24",
        "--beginning-balance", " ", "B.csv"},
       "--beginning-balance  : no number"},
      // A ledger where the bank's file belongs, the names swapped or not.
      {{"--continue", "S.csv", "H.LED"},
       "H.LED is a ledger, not a bank's file: the ledger comes after --continue"},
      {{"--continue", "H.LED", "H.LED"}, "H.LED is a ledger, not a bank's file"},
      // And the reverse: once the old road's refusal of its first line.
      {{"--continue", "S.csv", "S.csv"},
       "S.csv is a bank's file, not a ledger: --continue names the ledger the rows go into"},
      // The ledger's name is never the next option, which then left the
      // ledger to be told as a second bank file.
      {{"--continue", "--through", "01/31/25", "H.LED", "S.csv"},
       "--continue needs a value, not the option --through that follows it (a value that "
       "begins with -- is written --continue=--through)"},
      {{"--continue", "H.LED", "--days", "3", "--days", "5", "S.csv"},
       "--days given twice, as 3 and as 5: give it once"},
      {{"--", "--continue", "H.LED", "S.csv"},
       "one bank file at a time: H.LED (after --, --continue is a name, not an option)"},
      {{"--continue", "H.LED", "--continue", "S.csv", "S.csv"},
       "--continue given twice, as H.LED and as S.csv: give it once"},
  };
  const TempFolder folder;
  folder.WriteFile("H.LED", ThreeRowLedger);
  folder.WriteFile("S.csv", "Date,Amount\n2024-03-01,1\n");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.message);
    const RunOutcome outcome = ImportProgram(row.arguments, folder.Path());
    EXPECT_EQ(outcome.status, 64);
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(outcome.errors.substr(0, outcome.errors.find('\n')),
              "tarvelonix-import: " + row.message);
    EXPECT_NE(outcome.errors.find("\nusage: tarvelonix-import "), std::string::npos);
  }
}

TEST(ImportProgram, FilesThatCannotBeReadAreRefused) {
  const TempFolder folder;
  folder.WriteFile("H.LED", "not a ledger\r\n");
  // A code column, so that no warning about codes stands before the refusals.
  folder.WriteFile("B.csv", "Date,Description,Amount\n2024-03-01,Shop,1\n");
  ASSERT_EQ(::mkdir(folder.PathOf("DIR").c_str(), 0700), 0);
  // A ledger whose cleared list is no list, and one whose list is a folder.
  folder.WriteFile("L.LED", ThreeRowLedger);
  folder.WriteFile("L.LED.cleared", "03/01/24 CSalary 1250.00\n");
  folder.WriteFile("M.LED", ThreeRowLedger);
  ASSERT_EQ(::mkdir(folder.PathOf("M.LED.cleared").c_str(), 0700), 0);
  struct Case {
    std::vector<std::string> arguments;
    std::string errors;
  };
  const Case cases[] = {
      {{"--continue", "L.LED", "B.csv"},
       "L.LED.cleared:1: not a line of a cleared entry (DATE  CODE  AMOUNT  cleared DATE)\n"},
      {{"--continue", "M.LED", "B.csv"},
       "tarvelonix-import: M.LED.cleared: cannot read: no regular file\n"},
      {{"--continue", "H.LED", "NONE.csv"},
       "tarvelonix-import: NONE.csv: cannot open: file not found\n"},
      {{"--continue", "H.LED", "DIR"}, "tarvelonix-import: DIR: not a regular file\n"},
      {{"--continue", "H.LED", "B.csv"},
       "Error found in file.\nNon-numerical character.\nCheck file and correct.\n"},
      {{"--continue", "NONE.LED", "B.csv"},
       "tarvelonix-import: NONE.LED: cannot open: file not found\n"},
      {{"--continue", "-", "B.csv"},
       "tarvelonix-import: -: cannot open: file not found (a ledger is read from its file, never "
       "the standard input: give its name)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.errors);
    const RunOutcome outcome = ImportProgram(c.arguments, folder.Path());
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(outcome.errors, c.errors);
  }
}

}  // namespace
}  // namespace tarvelonix::testing
