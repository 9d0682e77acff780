// The built tarvelonix-import and tarvelonix-reconcile on a decade's
// download and more: half a million rows, of which --from and --through take
// one month, replayed into a ledger that holds exactly that month; and the
// files too long to read refused with what to do.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bank/bank_amount.h"
#include "bank/bank_limits.h"
#include "import/import_support.h"
#include "text/amount_text.h"
#include "text/ledger_format.h"

namespace tarvelonix::testing {
namespace {

constexpr int RowsADay = 14;

struct Day {
  int year = 1969;
  int month = 1;
  int day = 1;
};

int DaysIn(int month, int year) {
  constexpr int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : Days[month - 1];
}

void Next(Day& date) {
  if (++date.day <= DaysIn(date.month, date.year)) return;
  date.day = 1;
  if (++date.month <= 12) return;
  date.month = 1;
  ++date.year;
}

struct Row {
  Day date;
  char letter = 'D';
  long cents = 0;
};

// `count` rows from 1 January 1969 on, RowsADay a day: debits and every
// fifth row a credit, each described by its number. The rows of `month` of
// `year` are kept in `chosen`.
std::string LongDownload(int count, int year, int month, std::vector<Row>& chosen) {
  std::string bank = "Date,Description,Amount\n";
  bank.reserve(static_cast<std::size_t>(count) * 32);
  Day date;
  char line[96];
  for (int i = 0; i < count; ++i) {
    if (i > 0 && i % RowsADay == 0) Next(date);
    const Row row{date, i % 5 == 0 ? 'C' : 'D', (i % 997 + 1) * 37L % 50000 + 1};
    std::snprintf(line, sizeof line, "%04d-%02d-%02d,ROW%d,%s%ld.%02ld\n", date.year, date.month,
                  date.day, i, row.letter == 'D' ? "-" : "", row.cents / 100, row.cents % 100);
    bank += line;
    if (date.year == year && date.month == month) chosen.push_back(row);
  }
  return bank;
}

// The ledger's entry lines, each as its date and amount.
void ExpectLedgerHolds(const std::string& ledger, const std::vector<Row>& rows) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < ledger.size();) {
    const std::size_t end = ledger.find("\r\n", at);
    lines.push_back(ledger.substr(at, end - at));
    if (end == std::string::npos) break;
    at = end + 2;
  }
  // The header's nine lines, the entries, then two blank lines and the totals.
  ASSERT_EQ(lines.size(), rows.size() + 9 + 3);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE("entry " + std::to_string(i + 1));
    std::string line = lines[i + 9];
    line.resize(LineWidth, ' ');
    char date[16];
    std::snprintf(date, sizeof date, "%02d/%02d/%02d", rows[i].date.month, rows[i].date.day,
                  rows[i].date.year % 100);
    EXPECT_EQ(line.substr(EntryDateColumn - 1, EntryDateWidth), date);
    EXPECT_EQ(line[EntryCodeColumn - 1], rows[i].letter);
    const std::size_t column = rows[i].letter == 'C' ? CreditColumn : DebitColumn;
    const ParsedAmount amount = ParseAmount(line.substr(column - 1, AmountFieldWidth));
    EXPECT_EQ(amount.fault, AmountFault::None);
    EXPECT_EQ(amount.value, HeldAmount(rows[i].cents));
  }
}

TEST(LongDownload, HalfAMillionRowsImportAndReconcileOneMonth) {
  const TempFolder folder;
  std::vector<Row> march;
  const std::string bank = LongDownload(MaxBankFileRows, 2024, 3, march);
  ASSERT_EQ(march.size(), 31U * RowsADay);
  std::vector<std::string> options = NewLedgerOptions();
  options.insert(options.end(), {"--from", "2024-03-01", "--through", "2024-03-31"});
  RunOutcome replay;
  const RunOutcome imported = ImportAndReplay(folder, bank, options, "H.LED", &replay);
  ASSERT_EQ(imported.status, 0) << imported.errors;
  EXPECT_EQ(imported.errors, "B.csv: passed over " +
                                 std::to_string(MaxBankFileRows - static_cast<int>(march.size())) +
                                 " rows dated outside --from and --through\n");
  ASSERT_EQ(replay.status, 0) << replay.errors;
  ExpectLedgerHolds(folder.ReadFile("H.LED"), march);

  // The reconcile reads the same download for the same days, and finds
  // every row an entry.
  const RunOutcome reconciled = ReconcileProgram(
      {"--from", "2024-03-01", "--through", "2024-03-31", "H.LED", "B.csv"}, folder.Path());
  EXPECT_EQ(reconciled.status, 0) << reconciled.output << reconciled.errors;
  EXPECT_NE(reconciled.output.find("matched: " + std::to_string(march.size())), std::string::npos)
      << reconciled.output;

  // April too: its rows are lacking, and the import command the report
  // shows takes the same days of the download.
  const RunOutcome twoMonths = ReconcileProgram(
      {"--from", "2024-03-01", "--through", "2024-04-30", "H.LED", "B.csv"}, folder.Path());
  EXPECT_EQ(twoMonths.status, 1) << twoMonths.errors;
  EXPECT_NE(twoMonths.output.find("on the statement, not in the ledger: " +
                                  std::to_string(30 * RowsADay)),
            std::string::npos)
      << twoMonths.output;
  EXPECT_NE(twoMonths.output.find("tarvelonix-import --continue H.LED --from 2024-03-01 "
                                  "--through 2024-04-30 B.csv"),
            std::string::npos)
      << twoMonths.output;

  // Without the days, the rows do not fit the tables, and the cure is named.
  const RunOutcome whole =
      ImportProgram({"--new", "--account-name", "H", "--account-id", "1", "--opening-date",
                     "03/01/24", "--beginning-balance", "100", "B.csv"},
                    folder.Path());
  EXPECT_EQ(whole.status, 2);
  EXPECT_EQ(whole.errors,
            "B.csv:1002:1: more than 1000 rows: choose the days to read with --from and "
            "--through\n");
  const RunOutcome unbounded = ReconcileProgram({"H.LED", "B.csv"}, folder.Path());
  EXPECT_EQ(unbounded.status, 2);
  EXPECT_EQ(unbounded.errors,
            "B.csv:1002:1: more than 1000 rows: choose the days to read with --from and "
            "--through\n");
  const RunOutcome tooMany = ImportProgram(
      {"--new", "--account-name", "H", "--account-id", "1", "--opening-date", "03/01/24",
       "--beginning-balance", "100", "--from", "2024-01-01", "--through", "2024-12-31", "B.csv"},
      folder.Path());
  EXPECT_EQ(tooMany.status, 2);
  EXPECT_EQ(tooMany.errors.substr(0, tooMany.errors.find('\n')),
            // 20088 days from 1969 to 2024, then the 1001st row of 2024.
            "B.csv:" + std::to_string(1 + 20088 * RowsADay + 1001) +
                ":1: more than 1000 rows dated from --from through --through: choose fewer days");
}

TEST(LongDownload, AFileBeyondTheLimitsIsRefusedWithTheCure) {
  const TempFolder folder;
  std::vector<Row> none;
  folder.WriteFile("B.csv", LongDownload(MaxBankFileRows + 1, 0, 0, none));
  const std::vector<std::string> days = {"--from", "2024-03-01", "--through", "2024-03-31"};
  std::vector<std::string> import = NewLedgerOptions();
  import.insert(import.end(), days.begin(), days.end());
  import.push_back("B.csv");
  std::vector<std::string> reconcile = days;
  reconcile.insert(reconcile.end(), {"H.LED", "B.csv"});
  const RunOutcome created =
      RunProgram("NEW\n\nH\n1\n03/01/24\n100\nWRITE\n", folder.Path(), {"--replay", "H.LED"});
  ASSERT_EQ(created.status, 0) << created.errors;

  const std::string tooManyRows = "B.csv:" + std::to_string(MaxBankFileRows + 2) +
                                  ":1: more than 500000 rows, more than a bank file is read: "
                                  "download fewer months at a time\n";
  const RunOutcome rows = ImportProgram(import, folder.Path());
  EXPECT_EQ(rows.status, 2);
  EXPECT_EQ(rows.errors, tooManyRows);
  const RunOutcome reconciledRows = ReconcileProgram(reconcile, folder.Path());
  EXPECT_EQ(reconciledRows.status, 2);
  EXPECT_EQ(reconciledRows.errors, tooManyRows);

  // One byte more than a file may have, as a file (refused before it is
  // read: the file is sparse) and as a pipe (refused as the bytes come).
  ASSERT_EQ(::truncate(folder.PathOf("B.csv").c_str(), MaxBankFileBytes + 1), 0);
  const std::string larger =
      "larger than 67108864 bytes, more than a bank file is read: "
      "download fewer months at a time\n";
  const RunOutcome bytes = ImportProgram(import, folder.Path());
  EXPECT_EQ(bytes.status, 2);
  EXPECT_EQ(bytes.errors, "tarvelonix-import: B.csv: " + larger);
  const RunOutcome reconciledBytes = ReconcileProgram(reconcile, folder.Path());
  EXPECT_EQ(reconciledBytes.status, 2);
  EXPECT_EQ(reconciledBytes.errors, "tarvelonix-reconcile: B.csv: " + larger);

  // Rows of 250 bytes: the bytes run out before the rows do.
  const std::string long_row = "2024-01-01," + std::string(230, 'x') + ",-1.00";
  const std::string piped = "{ echo Date,Description,Amount; yes " + long_row + "; } | head -c " +
                            std::to_string(MaxBankFileBytes + 1) + " | " + TARVELONIX_IMPORT_BINARY;
  std::string command = piped;
  for (std::size_t i = 0; i + 1 < import.size(); ++i) command += " '" + import[i] + "'";
  const RunOutcome fromPipe = RunCommand({"sh", "-c", command + " -"}, "", folder.Path());
  EXPECT_EQ(fromPipe.status, 2);
  EXPECT_EQ(fromPipe.errors, "tarvelonix-import: -: " + larger);
}

}  // namespace
}  // namespace tarvelonix::testing
