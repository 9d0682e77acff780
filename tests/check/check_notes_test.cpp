// Notes of tarvelonix-check: what the program takes but other readers refuse
// or misread, each at its line, and files that are no ledger told as what
// they are. A note never changes the status.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "check/check_support.h"
#include "support/temp_folder.h"

namespace tarvelonix::testing {
namespace {

// Each row edits a fresh copy of the household ledger, runs the check on it and compares the
// findings in order. The status must stay 0, so an edit has to leave the balances, totals and
// TOTALS date agreeing with each other: a warning would raise the status to 1.
TEST(CheckNotes, EachNoteAtItsLineAndTheStatusAsBefore) {
  struct Row {
    const char* why;
    std::function<void(std::vector<std::string>&)> edit;
    std::vector<std::string> heads;  // every finding's first line, the summary not counted
  };
  const auto dated = [](std::vector<std::string>& l, std::size_t at, const std::string& date) {
    // The date fills columns 7 to 14. The new text must also be eight characters long, or every
    // later column of the line shifts.
    l[at].replace(6, 8, date);
  };
  const Row rows[] = {
      {"no calendar date",
       [&](std::vector<std::string>& l) { dated(l, 9, "31/00/00"); },
       {"H.LED:10:7: note: the date \"31/00/00\" is no calendar date: tarvelonix takes it, but "
        "the journal export refuses the ledger"}},
      {"a four-digit year cut to its first two digits",
       [&](std::vector<std::string>& l) {
         dated(l, 9, "01/05/25");
         dated(l, 10, "01/07/20");
         dated(l, 11, "01/12/25");
         dated(l, 14, "01/12/25");
       },
       {"H.LED:11:7: note: the year of \"01/07/20\" is far from its neighbours' (/25)"}},
      {"a date more than a month before the one above it",
       [&](std::vector<std::string>& l) { dated(l, 9, "03/05/89"); },
       {"H.LED:11:7: note: the date \"01/09/89\" is more than a month before the entry above it"}},
      {"a date a few days before the one above it is no slip",
       [&](std::vector<std::string>& l) { dated(l, 9, "01/20/89"); },
       {}},
      // Read as 500.00, which the balances below agree with; a reader of the
      // line takes it for 50000.
      {"a beginning balance without its point",
       [](std::vector<std::string>& l) { l[4].replace(57, 10, "     50000"); },
       {"H.LED:5:58: note: the beginning balance \"50000\" has no point: its last two digits "
        "are the cents, so it is read as 500.00, and continuing the ledger keeps the line as it "
        "is"}},
      {"credits whose codes read as checks' numbers",
       [](std::vector<std::string>& l) {
         // The code field is seven characters wide from column 19, so a shorter code is padded
         // with blanks.
         l[10].replace(18, 7, "CHK108 ");
         l.insert(l.begin() + 11,
                  {EntryLineText("01/10/89", "CK1001 ", "       .00", "       .00", "   1704.50"),
                   EntryLineText("01/10/89", "CHECK12", "       .00", "       .00", "   1704.50"),
                   EntryLineText("01/10/89", "C#55   ", "       .00", "       .00", "   1704.50"),
                   EntryLineText("01/10/89", "CDEP2  ", "       .00", "       .00", "   1704.50")});
       },
       {"H.LED:11:19: note: the code \"CHK108\" reads as a check's number, yet it begins with C",
        "H.LED:12:19: note: the code \"CK1001\" reads",
        "H.LED:13:19: note: the code \"CHECK12\" reads",
        "H.LED:14:19: note: the code \"C#55\" reads"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    TempFolder folder;
    std::vector<std::string> lines = HouseholdLedgerLines();
    row.edit(lines);
    folder.WriteFile("H.LED", CrLfLines(lines));
    const RunOutcome run = CheckProgram({"H.LED"}, folder.Path());
    EXPECT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> heads = FindingHeads(run.output);
    EXPECT_EQ(heads.size(), row.heads.size()) << run.output;
    // A wrong count above does not end the test, so the shorter list bounds the loop and keeps
    // both indexes in range.
    for (std::size_t i = 0; i < std::min(heads.size(), row.heads.size()); ++i) {
      // Only the beginning is compared, so a row may stop partway through a message, as the later
      // check-number rows do after "reads".
      EXPECT_EQ(heads[i].substr(0, row.heads[i].size()), row.heads[i]);
    }
    // A ledger without findings prints nothing, not even a summary, and back() on an empty list
    // would be undefined.
    if (!row.heads.empty()) {
      EXPECT_EQ(LinesOf(run.output).back(), "tarvelonix-check: 0 errors, 0 warnings, " +
                                                std::to_string(row.heads.size()) +
                                                (row.heads.size() == 1 ? " note" : " notes"));
    }
  }
}

// A file that is no ledger: told as what it is, with one error for the
// status, not a fault on every line; an empty one as empty, at no line.
TEST(CheckNotes, FilesThatAreNoLedgerAreToldAsWhatTheyAre) {
  struct Row {
    const char* why;
    std::string text;
    // The list is complete as to count: a fault told again for each of the 40 CSV rows would fail
    // the test.
    std::vector<std::string> heads;
  };
  std::string csv = "Date,Description,Amount,Balance\r\n";
  for (int row = 1; row <= 40; ++row) {
    csv += "2024-01-" + std::to_string(10 + row % 18) + ",Shop " + std::to_string(row) +
           ",-12.50,1000.00\r\n";
  }
  const std::string journal =
      "2024-01-05 * D1001\n    assets:checking    -45.50\n    expenses\n\n"
      "2024-01-09 * CDEP1\n    assets:checking    1250.00\n    income\n\n"
      "2024-01-12 * D1002\n    assets:checking    -304.75\n    expenses\n";
  const Row rows[] = {
      {"a bank's CSV file",
       csv,
       {"X.LED:10:19: error: the code \"-12.50,\" begins with neither D nor C",
        "X.LED: note: this looks like a bank's CSV file; tarvelonix-import reads those"}},
      {"a journal",
       journal,
       {"X.LED: error: the file ends after line 11: a ledger has at least 12 lines",
        "X.LED: note: this looks like a journal, as the export writes one, rather than a ledger"}},
      {"an empty file",
       "",
       {"X.LED: error: the file is empty: a ledger has at least 12 lines (tarvelonix: "}},
      {"a five-line file whose beginning balance is refused",
       ".     ACCOUNT: A\r\n.     ACCOUNT I.D.: B\r\n.     OPENING DATE:  01/02/89\r\n. \r\n"
       ".                    BEGINNING BALANCE IS:                   5x0.00\r\n",
       {"X.LED:5:63: error: the beginning balance holds 'x', which is no digit",
        "X.LED: error: the file ends after line 5: a ledger has at least 12 lines"}},
      {"a file of four lines",
       "a\r\nb\r\nc\r\nd\r\n",
       {"X.LED: error: the file ends after line 4: a ledger has at least 12 lines"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    TempFolder folder;
    // The text is written as it stands, since each row brings its own line ends: the journal has
    // LF, the others CR LF.
    folder.WriteFile("X.LED", row.text);
    const RunOutcome run = CheckProgram({"X.LED"}, folder.Path());
    EXPECT_EQ(run.status, 2) << run.output;
    const std::vector<std::string> heads = FindingHeads(run.output);
    EXPECT_EQ(heads.size(), row.heads.size()) << run.output;
    for (std::size_t i = 0; i < std::min(heads.size(), row.heads.size()); ++i) {
      EXPECT_EQ(heads[i].substr(0, row.heads[i].size()), row.heads[i]);
    }
    // No line is shown for a finding past the end of the file.
    EXPECT_EQ(run.output.find("\n\n"), std::string::npos) << run.output;
    // At least one finding must also tell the user how to put the matter right.
    EXPECT_NE(run.output.find("\n  mend: "), std::string::npos) << run.output;
  }
}

}  // namespace
}  // namespace tarvelonix::testing
