// The CSV of ledgers of one entry each: dates, texts that need quoting, amounts
// in their own column, a balance below zero.
#include "export/csv_writer.h"

#include <gtest/gtest.h>

#include "export/export_support.h"
#include "support/temp_folder.h"

namespace tarvelonix::testing {
namespace {

// Each test writes a small ledger into a temporary folder, exports it in process with no --format
// option, and compares the CSV that comes back. The table test compares the whole output, so a
// wrong row end or an extra line fails as surely as a wrong field. The later tests compare the
// last line where the sums or the width of a balance matter, and a ledger with no entries must
// give this header alone. The tests share only this header text, which carries its own CR LF.
constexpr const char* Header = "date,iso_date,code,credit,debit,balance\r\n";

TEST(CsvWriter, OneEntryBecomesOneRow) {
  // A row holds only the entry line and the CSV text expected for it; the loop adds the header and
  // the row end. The expected balance starts from 500.00, so a debit of 45.50 must give 454.50.
  struct Row {
    const char* why;
    std::string entry;  // the entry line of a ledger beginning at 500.00
    std::string row;    // its CSV row, without the row end
  };
  // The cells are padded to the ledger's column widths: 8 bytes of date, 7 of code, 10 for each
  // amount. Padding counts bytes, so a code with two-byte letters gets fewer blanks. Codes with a
  // NUL need the explicit length 7, because a plain literal would end at the first NUL. A date
  // that is no calendar date leaves iso_date empty but keeps its own text.
  const Row rows[] = {
      {"a debit", EntryLineText("01/05/89", "D1001  ", "       .00", "     45.50"),
       "01/05/89,1989-01-05,D1001,,45.50,454.50"},
      {"a credit, read from its credit column alone",
       EntryLineText("01/09/89", "CDEP1  ", "   1250.00", "   rubbish"),
       "01/09/89,1989-01-09,CDEP1,1250.00,,1750.00"},
      {"an amount below one keeps a 0 before the point",
       EntryLineText("01/09/89", "C      ", "       .50", "       .00"),
       "01/09/89,1989-01-09,C,0.50,,500.50"},
      {"a balance below zero", EntryLineText("01/05/89", "D2     ", "       .00", "    519.75"),
       "01/05/89,1989-01-05,D2,,519.75,-19.75"},
      {"a code with a comma is quoted",
       EntryLineText("01/05/89", "D1,2   ", "       .00", "      1.00"),
       "01/05/89,1989-01-05,\"D1,2\",,1.00,499.00"},
      {"a quote is doubled inside quotes",
       EntryLineText("01/05/89", "C\"Q\"   ", "      1.00", "       .00"),
       "01/05/89,1989-01-05,\"C\"\"Q\"\"\",1.00,,501.00"},
      {"UTF-8 stays as stored", EntryLineText("01/05/89", "CÉTÉ ", "      1.00", "       .00"),
       "01/05/89,1989-01-05,CÉTÉ,1.00,,501.00"},
      {"29 February of a leap year",
       EntryLineText("02/29/00", "C      ", "      1.00", "       .00"),
       "02/29/00,2000-02-29,C,1.00,,501.00"},
      {"68 is the last year of the 2000s",
       EntryLineText("12/31/68", "C      ", "      1.00", "       .00"),
       "12/31/68,2068-12-31,C,1.00,,501.00"},
      {"69 is the first year of the 1900s",
       EntryLineText("01/01/69", "C      ", "      1.00", "       .00"),
       "01/01/69,1969-01-01,C,1.00,,501.00"},
      {"29 February of a common year is no calendar date",
       EntryLineText("02/29/89", "C      ", "      1.00", "       .00"),
       "02/29/89,,C,1.00,,501.00"},
      {"a day the month lacks", EntryLineText("04/31/89", "C      ", "      1.00", "       .00"),
       "04/31/89,,C,1.00,,501.00"},
      {"month 13", EntryLineText("13/01/89", "C      ", "      1.00", "       .00"),
       "13/01/89,,C,1.00,,501.00"},
      {"day 00", EntryLineText("01/00/89", "C      ", "      1.00", "       .00"),
       "01/00/89,,C,1.00,,501.00"},
      {"a date edited into another shape keeps its text, padding cut",
       EntryLineText(" 1-2-89 ", "C      ", "      1.00", "       .00"), " 1-2-89,,C,1.00,,501.00"},
      {"a date with a comma is quoted",
       EntryLineText("1,2,89  ", "C      ", "      1.00", "       .00"),
       "\"1,2,89\",,C,1.00,,501.00"},
      // A NUL would cut the field short for a reader, or make it refuse the file.
      {"a NUL typed into a code is the blank the printout shows",
       EntryLineText("01/05/89", std::string("C\0X\0   ", 7), "      1.00", "       .00"),
       "01/05/89,1989-01-05,C X,1.00,,501.00"},
      {"a NUL in a quoted code too",
       EntryLineText("01/05/89", std::string("C\0,    ", 7), "      1.00", "       .00"),
       "01/05/89,1989-01-05,\"C ,\",1.00,,501.00"},
      {"seven significant digits, as the ledger writes them",
       EntryLineText("01/05/89", "C      ", "1234567.89", "       .00"),
       "01/05/89,1989-01-05,C,1234568.00,,1235068.00"},
  };
  TempFolder folder;
  for (const Row& row : rows) {
    // Every row runs through the same assertions, so this text is what tells which row failed.
    SCOPED_TRACE(row.why);
    folder.WriteFile("ONE.LED", LedgerWithEntries({row.entry}));
    const RunOutcome run = ExportInProcess({"ONE.LED"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.output, Header + row.row + "\r\n");
  }
}

TEST(CsvWriter, BalancesAreTheLedgersSinglePrecisionSums) {
  // 0.10 four hundred times from 100000.00: each single-precision sum rounds,
  // and the ledger shows its balance to seven significant digits.
  std::vector<std::string> entries(
      400, EntryLineText("01/05/89", "C      ", "       .10", "       .00"));
  // The replacement is ten characters for ten, so the amount stays in its column. Near 100000
  // neighbouring floats are 0.0078125 apart, so adding 0.10 really adds 13 such steps, 0.1015625;
  // 400 of them make 40.625.
  std::string ledger = LedgerWithEntries(entries);
  ledger.replace(ledger.find("    500.00"), 10, " 100000.00");
  TempFolder folder;
  folder.WriteFile("SUM.LED", ledger);
  const RunOutcome run = ExportInProcess({"SUM.LED"});
  ASSERT_EQ(run.status, 0) << run.errors;
  const std::vector<std::string> lines = LinesOf(run.output);
  // The header and 400 entries. Stopping here on a wrong count also keeps back() from being called
  // on an empty list.
  ASSERT_EQ(lines.size(), 401u);
  // The running sum is 100040.625 in single precision; the exact sum is 100040.00.
  EXPECT_EQ(lines.back(), "01/05/89,1989-01-05,C,0.10,,100040.60");
}

TEST(CsvWriter, BalanceTheLedgerColumnCannotShowIsStillANumber) {
  // A debit of 9,999,999 from 500 is below what ten characters can show.
  TempFolder folder;
  folder.WriteFile(
      "BIG.LED",
      LedgerWithEntries({EntryLineText("01/05/89", "D      ", "       .00", "9999999.00")}));
  const RunOutcome run = ExportInProcess({"BIG.LED"});
  ASSERT_EQ(run.status, 0) << run.errors;
  // This proves the premise: -9999499.00 takes eleven characters, one more than the column, so the
  // ledger's own format gives asterisks. The CSV must still carry the number.
  EXPECT_EQ(FormatAmount(500.0f - 9999999.0f)[0], '*');
  EXPECT_EQ(LinesOf(run.output).back(), "01/05/89,1989-01-05,D,,9999999.00,-9999499.00");
}

TEST(CsvWriter, LedgerWithoutEntriesIsTheHeaderRowAlone) {
  TempFolder folder;
  folder.WriteFile("NONE.LED", LedgerWithEntries({}));
  const RunOutcome run = ExportInProcess({"NONE.LED"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, Header);
}

}  // namespace
}  // namespace tarvelonix::testing
