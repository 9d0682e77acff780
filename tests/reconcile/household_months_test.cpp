// Three months of one household account, as a person keeps it: the checks
// typed as they are written, each month's download imported with --continue
// (the downloads overlap by a few days), then reconciled with --record. The
// checks clear from 3 to 20 days late, a pending card payment is booked two
// days later than it first showed, a deposit is in transit at a month's end,
// and March's statement has a fee nobody entered.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "import/import_support.h"
#include "support/program_session.h"

namespace tarvelonix::testing {
namespace {

struct BankLine {
  const char* date;  // YYYY-MM-DD
  const char* description;
  const char* check;
  long cents;  // money out negative
};

// A download with the bank's running balance, from `opening` on.
std::string Download(long opening, const std::vector<BankLine>& lines) {
  std::string csv = "Date,Description,Check number,Amount,Balance\n";
  long balance = opening;
  for (const BankLine& line : lines) {
    balance += line.cents;
    char row[160];
    const long magnitude = line.cents < 0 ? -line.cents : line.cents;
    std::snprintf(row, sizeof row, "%s,%s,%s,%s%ld.%02ld,%ld.%02ld\n", line.date, line.description,
                  line.check, line.cents < 0 ? "-" : "", magnitude / 100, magnitude % 100,
                  balance / 100, balance % 100);
    csv += row;
  }
  return csv;
}

// The checks and the deposit, typed into the ledger as they are written.
std::string Typed(const std::vector<std::string>& entries, bool first) {
  std::string typed = first ? "NEW\n\nHOUSEHOLD\nACCT 1001\n01/01/25\n1000\n" : "OLD\n\n";
  for (const std::string& entry : entries) typed += entry + "\n";
  return typed + "WRITE\n";
}

const std::string January = Download(100000, {{"2025-01-02", "Salary", "", 200000},
                                              {"2025-01-06", "Check", "101", -4510},
                                              {"2025-01-15", "Card GROCER", "", -8235},
                                              {"2025-01-22", "Check", "102", -12000},
                                              {"2025-01-31", "Service fee", "", -500},
                                              {"2025-01-31", "Card BOOKSHOP pending", "", -2399}});
// From 01/29: the fee again, and the card payment now booked on 02/02 (the
// bank's balance before the fee leaves the payment out: it was pending).
const std::string February = Download(275255, {{"2025-01-31", "Service fee", "", -500},
                                               {"2025-02-02", "Card BOOKSHOP", "", -2399},
                                               {"2025-02-03", "Salary", "", 200000},
                                               {"2025-02-05", "Check", "103", -7500},
                                               {"2025-02-10", "Check", "105", -20000},
                                               {"2025-02-11", "Check", "104", -6000},
                                               {"2025-02-28", "Service fee", "", -500}});
// The deposit of 02/27 booked five days later, on 03/04.
const std::vector<BankLine> MarchLines = {{"2025-02-28", "Service fee", "", -500},
                                          {"2025-03-03", "Salary", "", 200000},
                                          {"2025-03-04", "Deposit", "", 30000},
                                          {"2025-03-25", "Check", "106", -5000},
                                          {"2025-03-31", "Service fee", "", -500}};
// March's statement: a wire fee on the last day nobody entered.
const std::string March = Download(438856, [] {
  std::vector<BankLine> lines = MarchLines;
  lines.push_back({"2025-03-31", "Wire fee", "", -1500});
  return lines;
}());

// The lines of `text` that begin with `start`.
std::vector<std::string> LinesFrom(const std::string& text, const std::string& start) {
  std::vector<std::string> found;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    if (line.rfind(start, 0) == 0) found.push_back(line);
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return found;
}

class HouseholdMonths : public ::testing::Test {
 protected:
  // Imports `bank` with --continue and replays the answers: the notes.
  std::string ImportMonth(const std::string& name, const std::string& bank) {
    folder_.WriteFile(name, bank);
    const RunOutcome imported = ImportProgram({"--continue", "H.LED", name}, folder_.Path());
    EXPECT_EQ(imported.status, 0) << imported.errors;
    const RunOutcome replayed = RunProgram(imported.output, folder_.Path(), {"H.LED"});
    EXPECT_EQ(replayed.status, 0) << replayed.errors;
    return imported.errors;
  }
  RunOutcome Reconcile(const std::string& name, bool record = true) {
    std::vector<std::string> arguments = {"H.LED", name};
    if (record) arguments.insert(arguments.begin(), "--record");
    return ReconcileProgram(arguments, folder_.Path());
  }
  void Write(const std::vector<std::string>& entries, bool first = false) {
    const RunOutcome typed = RunProgram(Typed(entries, first), folder_.Path(), {"H.LED"});
    ASSERT_EQ(typed.status, 0) << typed.errors;
  }

  TempFolder folder_;
};

TEST_F(HouseholdMonths, EachMonthImportsOnlyWhatIsNewAndReconciles) {
  Write({"01/03/25", "D101", "45.10", "01/10/25", "D102", "120", "01/20/25", "D103", "75",
         "01/28/25", "D104", "60"},
        true);
  ::chmod(folder_.PathOf("H.LED").c_str(), 0640);

  // January: the two checks that cleared are left out; salary, card
  // payments and the fee are new.
  EXPECT_EQ(ImportMonth("jan.csv", January),
            "tarvelonix-import: jan.csv:3: 01/06/25 D 45.10: left out: the ledger has it on line "
            "10, 3 days earlier\n"
            "tarvelonix-import: jan.csv:5: 01/22/25 D 120.00: left out: the ledger has it on line "
            "11, 12 days earlier\n"
            "tarvelonix-import: 2 rows left out, 4 to enter\n");
  RunOutcome report = Reconcile("jan.csv");
  EXPECT_EQ(report.status, 0) << report.output << report.errors;
  EXPECT_EQ(report.errors, "");
  EXPECT_EQ(LinesFrom(report.output, "in the ledger"),
            std::vector<std::string>{"in the ledger, not on the statement: 2"});
  EXPECT_EQ(LinesFrom(report.output, "  line "),
            (std::vector<std::string>{"  line  12  01/20/25  D103           75.00",
                                      "  line  13  01/28/25  D104           60.00"}));
  EXPECT_EQ(LinesFrom(report.output, "reconciled"), std::vector<std::string>{"reconciled"});
  struct stat cleared {};
  ASSERT_EQ(::stat(folder_.PathOf("H.LED.cleared").c_str(), &cleared), 0);
  EXPECT_EQ(cleared.st_mode & 0777, 0640u);
  const std::string januaryList = folder_.ReadFile("H.LED.cleared");
  EXPECT_EQ(LinesFrom(januaryList, "01/03/25"),
            std::vector<std::string>{"01/03/25  D101          45.10  cleared 01/06/25"});
  EXPECT_EQ(LinesFrom(januaryList, "# reconciled from "),
            std::vector<std::string>{"# reconciled from 12/30/24"});

  // February: the download repeats the fee and books the card payment two
  // days later; both are in the ledger already.
  Write({"02/08/25", "D105", "200", "02/27/25", "CDEP2", "300"});
  EXPECT_EQ(ImportMonth("feb.csv", February),
            "tarvelonix-import: feb.csv:2: 01/31/25 D 5.00: left out: the ledger has it on line "
            "16, the same day\n"
            "tarvelonix-import: feb.csv:3: 02/02/25 D 23.99: left out: the ledger has it on line "
            "17, 2 days earlier\n"
            "tarvelonix-import: feb.csv:5: 02/05/25 D 75.00: left out: the ledger has it on line "
            "12, 16 days earlier\n"
            "tarvelonix-import: feb.csv:6: 02/10/25 D 200.00: left out: the ledger has it on line "
            "18, 2 days earlier\n"
            "tarvelonix-import: feb.csv:7: 02/11/25 D 60.00: left out: the ledger has it on line "
            "13, 14 days earlier\n"
            "tarvelonix-import: 5 rows left out, 2 to enter\n");
  // As CSV: the rows cleared before as a list of their own, never among the
  // rows the ledger lacks.
  const RunOutcome csv = ReconcileProgram({"--format", "csv", "H.LED", "feb.csv"}, folder_.Path());
  EXPECT_EQ(LinesFrom(csv.output, "cleared before,"),
            (std::vector<std::string>{"cleared before,16,01/31/25,2,01/31/25,DServic,,5.00\r",
                                      "cleared before,17,01/31/25,3,02/02/25,DCard B,,23.99\r"}));
  EXPECT_EQ(LinesFrom(csv.output, "statement only"), std::vector<std::string>{});

  report = Reconcile("feb.csv");
  EXPECT_EQ(report.status, 0) << report.output << report.errors;
  EXPECT_EQ(report.output.substr(0, report.output.find('\n')),
            "cleared before: 6 entries, read from H.LED.cleared");
  EXPECT_EQ(LinesFrom(report.output, "recorded"),
            std::vector<std::string>{"recorded as cleared before: 2"});
  EXPECT_EQ(LinesFrom(report.output, "matched"), std::vector<std::string>{"matched: 5"});
  // Nothing twice: the January checks are matched, not outstanding, and the
  // repeated rows are not missing; only the deposit in transit is outstanding.
  EXPECT_EQ(LinesFrom(report.output, "  line "),
            (std::vector<std::string>{"  line   2  01/31/25  DServic         5.00  ledger line 16",
                                      "  line   3  02/02/25  DCard B        23.99  ledger line 17",
                                      "  line  19  02/27/25  CDEP2         300.00"}));
  EXPECT_EQ(LinesFrom(report.output, "on the statement, not"),
            std::vector<std::string>{"on the statement, not in the ledger: 0"});
  EXPECT_EQ(LinesFrom(report.output, "reconciled"), std::vector<std::string>{"reconciled"});

  // March: imported from a download made on the last day, before the bank
  // booked a wire fee that the statement then has and nobody entered.
  Write({"03/05/25", "D106", "50"});
  EXPECT_EQ(ImportMonth("early.csv", Download(438856, MarchLines)),
            "tarvelonix-import: early.csv:2: 02/28/25 D 5.00: left out: the ledger has it on "
            "line 21, the same day\n"
            "tarvelonix-import: early.csv:4: 03/04/25 C 300.00: left out: the ledger has it on "
            "line 19, 5 days earlier\n"
            "tarvelonix-import: early.csv:5: 03/25/25 D 50.00: left out: the ledger has it on "
            "line 22, 20 days earlier\n"
            "tarvelonix-import: 3 rows left out, 2 to enter\n");
  folder_.WriteFile("mar.csv", March);
  report = Reconcile("mar.csv");
  EXPECT_EQ(report.status, 1) << report.output;
  const std::string command =
      "tarvelonix-import --continue H.LED mar.csv > answers.txt && tarvelonix --replay H.LED < "
      "answers.txt";
  EXPECT_EQ(LinesFrom(report.output, "to enter"),
            std::vector<std::string>{"to enter the 1 row the ledger lacks: " + command});
  EXPECT_EQ(LinesFrom(report.output, "difference"), std::vector<std::string>{"difference -15.00"});

  // The command as the report gives it enters the fee alone; then March
  // reconciles, and the statement imported again adds nothing.
  const std::string programs = std::string(TARVELONIX_IMPORT_BINARY);
  const RunOutcome entered = RunCommand(
      {"bash", "-c",
       "PATH=" + programs.substr(0, programs.rfind('/')) + ":$PATH; " + command + " >/dev/null"},
      "", folder_.Path());
  ASSERT_EQ(entered.status, 0) << entered.errors;
  EXPECT_EQ(LinesFrom(entered.errors, "tarvelonix-import: 5"),
            std::vector<std::string>{"tarvelonix-import: 5 rows left out, 1 to enter"});
  report = Reconcile("mar.csv");
  EXPECT_EQ(report.status, 0) << report.output;
  EXPECT_EQ(LinesFrom(report.output, "reconciled"), std::vector<std::string>{"reconciled"});
  const std::string again = ImportMonth("mar.csv", March);
  EXPECT_EQ(again.substr(again.rfind("tarvelonix-import: ")),
            "tarvelonix-import: 6 rows left out, 0 to enter\n");
}

// A check written in January and still outstanding when February's download
// is continued: the bank's balance lacks it, and the cleared list says it is
// outstanding, so the balances agree with the ledger's once it is counted.
// A row that neither download has is still found by the bank's balances.
TEST_F(HouseholdMonths, AContinuedImportCountsTheEntriesStillOutstanding) {
  Write({"01/03/25", "D101", "45.10", "01/20/25", "D103", "75"}, true);
  ImportMonth("jan.csv", Download(100000, {{"2025-01-02", "Salary", "", 200000},
                                           {"2025-01-06", "Check", "101", -4510},
                                           {"2025-01-31", "Service fee", "", -500}}));
  const RunOutcome january = Reconcile("jan.csv");
  ASSERT_EQ(january.status, 0) << january.output << january.errors;

  const std::vector<BankLine> february = {{"2025-01-31", "Service fee", "", -500},
                                          {"2025-02-03", "Salary", "", 200000},
                                          {"2025-02-04", "Card GROCER", "", -1000}};
  struct Case {
    const char* name;
    long opening;  // the bank's balance before the download's first row
    bool all;      // --all: the fee the ledger has entered again
    int status;
    std::string told;  // a line of the error output
  };
  const Case cases[] = {
      {"the balances follow from the ledger's less the check outstanding", 295490, false, 0,
       "tarvelonix-import: 1 row left out, 2 to enter"},
      {"with --all, the fee twice: the balances say so", 295490, true, 2,
       "feb.csv:2: the file's balance on line 2 implies a beginning balance of 2954.90; the "
       "ledger's final balance is 2874.90 (--no-balance-check reads the file without the check)"},
      {"a row of 12.00 on no download", 295490 - 1200, false, 2,
       "feb.csv:3: the file's balance on line 3 implies a beginning balance of 2937.90; the "
       "ledger's final balance less its entries outstanding is 2949.90 (--no-balance-check reads "
       "the "
       "file without the check)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder_.WriteFile("feb.csv", Download(c.opening, february));
    std::vector<std::string> arguments = {"--continue", "H.LED", "feb.csv"};
    if (c.all) arguments.insert(arguments.begin(), "--all");
    const RunOutcome imported = ImportProgram(arguments, folder_.Path());
    EXPECT_EQ(imported.status, c.status) << imported.errors;
    const std::vector<std::string> lines = LinesFrom(imported.errors, "");
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.told), lines.end()) << imported.errors;
    EXPECT_EQ(imported.output.empty(), c.status != 0);
  }
}

// A card payment at the café on the last day of January's statement, and
// another of the same amount two days into February's: February's is a new
// payment the ledger has on its own day, not January's booked later, on the
// import and on the reconcile alike. Before the ledger has it, the reconcile
// names January's entry the row was taken as.
TEST_F(HouseholdMonths, APaymentLikeOneJustClearedIsItsOwnEntry) {
  Write({"01/03/25", "D101", "45.10"}, true);
  ImportMonth("jan.csv", Download(100000, {{"2025-01-02", "Salary", "", 200000},
                                           {"2025-01-06", "Check", "101", -4510},
                                           {"2025-01-30", "Card CAFE", "", -450}}));
  const RunOutcome january = Reconcile("jan.csv");
  ASSERT_EQ(january.status, 0) << january.output << january.errors;

  // Before the ledger has it, the row is taken as January's payment: the
  // balances tell, and the hint names the entry it was taken as.
  const std::string february = Download(
      295040, {{"2025-02-01", "Card CAFE", "", -450}, {"2025-02-03", "Salary", "", 200000}});
  folder_.WriteFile("feb.csv", february);
  Write({"02/03/25", "CSalary", "2000"});
  const RunOutcome lacking = Reconcile("feb.csv", false);
  EXPECT_EQ(lacking.status, 1) << lacking.output;
  EXPECT_EQ(LinesFrom(lacking.output, "  hint: the statement's row"),
            std::vector<std::string>{
                "  hint: the statement's row on line 2 (02/01/25 DCard C 4.50) equals the "
                "difference; it was taken as the entry on line 12, which cleared on 01/30/25: "
                "where it is a new one, enter it by hand, and it is matched with its own entry"});

  Write({"02/01/25", "DCard C", "4.50"});
  EXPECT_EQ(ImportMonth("feb.csv", february),
            "tarvelonix-import: feb.csv:2: 02/01/25 D 4.50: left out: the ledger has it on line "
            "14, the same day\n"
            "tarvelonix-import: feb.csv:3: 02/03/25 C 2000.00: left out: the ledger has it on "
            "line 13, the same day\n"
            "tarvelonix-import: 2 rows left out, 0 to enter\n");
  const RunOutcome recorded = Reconcile("feb.csv");
  EXPECT_EQ(recorded.status, 0) << recorded.output;
  EXPECT_EQ(LinesFrom(recorded.output, "matched"), std::vector<std::string>{"matched: 2"});
  EXPECT_EQ(LinesFrom(recorded.output, "recorded"),
            std::vector<std::string>{"recorded as cleared before: 0"});
  EXPECT_EQ(LinesFrom(recorded.output, "reconciled"), std::vector<std::string>{"reconciled"});
  EXPECT_EQ(LinesFrom(folder_.ReadFile("H.LED.cleared"), "02/01/25"),
            std::vector<std::string>{"02/01/25  DCard C        4.50  cleared 02/01/25"});
}

// Two cash withdrawals of one amount a day apart at January's end; the
// January download was made before the second was booked, and February's
// repeats January's last day with it: the row is the entry of its own day,
// not the one January cleared a day earlier.
TEST_F(HouseholdMonths, ARowOfTheLastDayClearedIsTheEntryOfItsOwnDay) {
  Write({"01/02/25", "CSalary", "2000", "01/30/25", "DATM", "20", "01/31/25", "DATM", "20",
         "01/31/25", "DFee", "5"},
        true);
  folder_.WriteFile("jan.csv", Download(100000, {{"2025-01-02", "Salary", "", 200000},
                                                 {"2025-01-30", "ATM", "", -2000},
                                                 {"2025-01-31", "Fee", "", -500}}));
  const RunOutcome january = Reconcile("jan.csv");
  ASSERT_EQ(january.status, 0) << january.output;
  EXPECT_EQ(ImportMonth("feb.csv", Download(298000, {{"2025-01-31", "Fee", "", -500},
                                                     {"2025-01-31", "ATM", "", -2000},
                                                     {"2025-02-03", "Salary", "", 200000}})),
            "tarvelonix-import: feb.csv:2: 01/31/25 D 5.00: left out: the ledger has it on line "
            "13, the same day\n"
            "tarvelonix-import: feb.csv:3: 01/31/25 D 20.00: left out: the ledger has it on line "
            "12, the same day\n"
            "tarvelonix-import: 2 rows left out, 1 to enter\n");
  const RunOutcome february = Reconcile("feb.csv");
  EXPECT_EQ(february.status, 0) << february.output;
  EXPECT_EQ(LinesFrom(february.output, "  line "),
            std::vector<std::string>{"  line   2  01/31/25  DFee            5.00  ledger line 13"});
  EXPECT_EQ(LinesFrom(folder_.ReadFile("H.LED.cleared"), "01/31/25  DATM"),
            std::vector<std::string>{"01/31/25  DATM          20.00  cleared 01/31/25"});
}

// An entry a statement cleared counts in the ledger's balance on the day the
// bank booked it, as the bank's balance counts it, on every later reconcile:
// a card payment the ledger has two days after the bank booked it at
// January's end, and a check the bank booked after a --through date.
TEST_F(HouseholdMonths, AClearedEntryCountsOnTheDayTheBankBookedIt) {
  Write({"01/02/25", "CSalary", "2000", "02/01/25", "DCard X", "10", "02/05/25", "D105", "200"},
        true);
  folder_.WriteFile("jan.csv", Download(100000, {{"2025-01-02", "Salary", "", 200000},
                                                 {"2025-01-30", "Card X", "", -1000}}));
  ASSERT_EQ(Reconcile("jan.csv").status, 0);
  Write({"01/31/25", "CSalary", "500"});
  folder_.WriteFile("feb.csv", Download(299000, {{"2025-01-31", "Salary", "", 50000},
                                                 {"2025-02-12", "Check", "105", -20000}}));
  ASSERT_EQ(Reconcile("feb.csv").status, 0);

  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string ledger;  // the closing line of the ledger's balance
  };
  const Case cases[] = {
      {"the card payment booked before the statement's last day, dated after it",
       {"--through", "01/31/25", "H.LED", "feb.csv"},
       "  the ledger                      3490.00"},
      {"the check booked after the --through date, dated before it",
       {"--through", "02/10/25", "H.LED", "feb.csv"},
       "  the ledger                      3490.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunOutcome report = ReconcileProgram(c.arguments, folder_.Path());
    EXPECT_EQ(report.status, 0) << report.output;
    EXPECT_EQ(LinesFrom(report.output, "  the ledger  "), std::vector<std::string>{c.ledger});
    EXPECT_EQ(LinesFrom(report.output, "reconciled"), std::vector<std::string>{"reconciled"});
  }
}

// An entry corrected with --replay --replace after January cleared it: its
// list line names no entry any more; the note names the entry still
// outstanding that may be it, with the list's line as it would read, and
// with that line so February reconciles. An entry deleted has no such hint.
TEST_F(HouseholdMonths, AnEntryCorrectedAfterItClearedIsNamedBesideItsNote) {
  struct Case {
    const char* name;
    std::string from;  // an answer of the exported ledger, and what it becomes
    std::string to;
    std::string hint;  // "" for none
    // With the list's line as the hint gives it: a corrected amount the
    // bank did not clear still leaves its difference.
    int correctedStatus;
  };
  const Case cases[] = {
      {"its date", "01/03/25\nD101\n", "01/04/25\nD101\n",
       "  hint: the entry on line 10 (01/04/25 D101 45.10), outstanding, may be it as corrected "
       "since; were it, the list's line 3 would read: 01/04/25  D101          45.10  cleared "
       "01/06/25",
       0},
      {"its amount", "D101\n45.10\n", "D101\n45.01\n",
       "  hint: the entry on line 10 (01/03/25 D101 45.01), outstanding, may be it as corrected "
       "since; were it, the list's line 3 would read: 01/03/25  D101          45.01  cleared "
       "01/06/25",
       1},
      {"deleted", "01/03/25\nD101\n45.10\n", "", "", 0},
  };
  const std::string january = Download(
      100000, {{"2025-01-02", "Salary", "", 200000}, {"2025-01-06", "Check", "101", -4510}});
  const std::string february = Download(295490, {{"2025-02-03", "Salary", "", 200000}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* name : {"H.LED", "H.LED.cleared"}) ::unlink(folder_.PathOf(name).c_str());
    Write({"01/03/25", "D101", "45.10", "01/02/25", "CSalary", "2000"}, true);
    folder_.WriteFile("jan.csv", january);
    ASSERT_EQ(Reconcile("jan.csv").status, 0);
    const RunOutcome exported =
        RunCommand({TARVELONIX_EXPORT_BINARY, "--format", "answers", "H.LED"}, "", folder_.Path());
    ASSERT_EQ(exported.status, 0) << exported.errors;
    std::string answers = exported.output;
    ASSERT_NE(answers.find(c.from), std::string::npos) << answers;
    answers.replace(answers.find(c.from), c.from.size(), c.to);
    ASSERT_EQ(RunProgram(answers, folder_.Path(), {"--replay", "--replace", "H.LED"}).status, 0);
    Write({"02/03/25", "CSalary", "2000"});
    folder_.WriteFile("feb.csv", february);

    const RunOutcome report = Reconcile("feb.csv", false);
    EXPECT_EQ(report.status, 1) << report.output;
    EXPECT_EQ(LinesFrom(report.output, "note: "),
              std::vector<std::string>{"note: H.LED.cleared:3: 01/03/25 D101 45.10 cleared on "
                                       "01/06/25 is no entry of the ledger any more"});
    std::vector<std::string> named;
    for (const std::string& hint : LinesFrom(report.output, "  hint: ")) {
      if (hint.find("may be it") != std::string::npos) named.push_back(hint);
    }
    EXPECT_EQ(named,
              c.hint.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.hint});
    if (c.hint.empty()) continue;
    // The list's line as the hint gives it: February reconciles.
    std::string list = folder_.ReadFile("H.LED.cleared");
    const std::string line = c.hint.substr(c.hint.rfind("would read: ") + 12) + "\n";
    const std::size_t at = list.find("01/03/25  D101");
    ASSERT_NE(at, std::string::npos) << list;
    list.replace(at, line.size(), line);
    folder_.WriteFile("H.LED.cleared", list);
    const RunOutcome corrected = Reconcile("feb.csv", false);
    EXPECT_EQ(corrected.status, c.correctedStatus) << corrected.output;
    EXPECT_EQ(LinesFrom(corrected.output, "note: "), std::vector<std::string>{});
  }
}

// A check of January cashed in February, reconciled without the list
// January's --record would have kept (a ledger renamed without it, or
// --record begun only in February): the row is told as the entry it is by
// the rule, why that entry is out of play, and no command to enter it, which
// the import would leave out.
TEST_F(HouseholdMonths, ARowThatIsAnEntryOutOfPlayIsToldWhy) {
  Write({"01/03/25", "D101", "45.10", "01/25/25", "D102", "80", "01/02/25", "CSalary", "2000"},
        true);
  folder_.WriteFile("jan.csv", Download(100000, {{"2025-01-02", "Salary", "", 200000},
                                                 {"2025-01-06", "Check", "101", -4510}}));
  ASSERT_EQ(Reconcile("jan.csv", false).status, 0);
  folder_.WriteFile("feb.csv", Download(295490, {{"2025-02-20", "Check", "102", -8000}}));
  const std::string entry =
      "  hint: statement line 2 (02/20/25 D102 80.00) is ledger line 11 (01/25/25 D102 80.00) by "
      "the rule, but that entry is dated before ";
  struct Case {
    const char* name;
    bool record;  // --record on February first: the list begins with February
    bool empty;   // an empty list in its place
    std::string hint;
  };
  const Case cases[] = {
      {"no list", false, false,
       entry + "this statement's days and no H.LED.cleared keeps it in play (--record on each "
               "statement keeps the entries still outstanding); the import leaves the row out"},
      {"a list begun after it", true, false,
       entry +
           "the day H.LED.cleared begins on (its \"# reconciled from\" line); the import leaves "
           "the row out"},
      {"an empty list", false, true,
       entry +
           "this statement's days and H.LED.cleared, without a \"# reconciled from\" line, keeps "
           "no such entry in play; the import leaves the row out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.record) {
      ASSERT_EQ(Reconcile("feb.csv").status, 1);
    }
    if (c.empty) folder_.WriteFile("H.LED.cleared", "");
    const RunOutcome report = Reconcile("feb.csv", false);
    EXPECT_EQ(report.status, 1) << report.output;
    EXPECT_EQ(LinesFrom(report.output, "  hint: statement"), std::vector<std::string>{c.hint});
    EXPECT_EQ(LinesFrom(report.output, "to enter"), std::vector<std::string>{});
    const RunOutcome imported = ImportProgram({"--continue", "H.LED", "feb.csv"}, folder_.Path());
    EXPECT_EQ(imported.status, 0) << imported.errors;
    EXPECT_EQ(LinesFrom(imported.errors, "tarvelonix-import: 1 row"),
              std::vector<std::string>{"tarvelonix-import: 1 row left out, 0 to enter"});
  }
  // With January recorded, February reconciles.
  ::unlink(folder_.PathOf("H.LED.cleared").c_str());
  ASSERT_EQ(Reconcile("jan.csv").status, 0);
  EXPECT_EQ(Reconcile("feb.csv").status, 0);
}

}  // namespace
}  // namespace tarvelonix::testing
