// The journal: where its opening transaction stands, which dates refuse it,
// how an entry's code and the account are written.
#include <gtest/gtest.h>

#include "export/export_support.h"
#include "support/program_session.h"
#include "support/temp_folder.h"

namespace tarvelonix::testing {
namespace {

// Exports small ledgers as journals in this process and checks the text: the day of the opening
// transaction, the dates that refuse the export, and how codes and account names are written.
// Ledgers are the household one or its header with chosen entries, and WithOpeningDate changes the
// date in that header. Transactions reduces a journal to its transaction and posting lines, so
// that tests can pick them by position. The last test also asks hledger, where it is installed, to
// confirm why certain account names are refused.
std::string WithOpeningDate(std::string ledger, const std::string& date) {
  const std::string label = "OPENING DATE:  ";
  // Exactly eight characters are overwritten, so shorter dates come padded with blanks, as in
  // "1/2/89  ", and the rest of the line does not move. The ledger must contain the label.
  ledger.replace(ledger.find(label) + label.size(), 8, date);
  return ledger;
}

// The transaction lines of a journal: its first line and its postings, comments
// and blank lines left out.
std::vector<std::string> Transactions(const std::string& journal) {
  // With three lines to a transaction, the opening one takes indices 0 to 2 and the first entry 3
  // to 5. The tests below rely on this: 3 is the first entry's date and code, and 7 is the first
  // posting of the second entry.
  std::vector<std::string> kept;
  for (const std::string& line : LinesOf(journal)) {
    if (!line.empty() && line[0] != ';') kept.push_back(line);
  }
  return kept;
}

TEST(JournalWriter, HouseholdLedgerInFull) {
  TempFolder folder;
  folder.WriteFile("H.LED", CrLfLines(HouseholdLedgerLines()));
  const RunOutcome run = ExportInProcess({"--format", "journal", "H.LED"});
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  // Each transaction has two postings that cancel out, the positive one first, so a debit begins
  // with Expenses:Unknown and a credit with Assets:Checking. The four amounts for Assets:Checking,
  // 500.00, -45.50, 1250.00 and -304.75, add up to the 1399.75 named in the comment lines.
  EXPECT_EQ(run.output,
            "; Exported by tarvelonix-export from a TARVELONIX ledger.\n"
            "; Account name: HOUSEHOLD ACCOUNT\n"
            "; Account I.D.: ACCT 1001\n"
            "; The ledger's own final balance: 1399.75\n"
            "; The ledger keeps its balances as single-precision running sums; the\n"
            "; amounts below are those the ledger shows, and their exact sum may differ\n"
            "; from the ledger's balance by some cents, so no balance is asserted.\n"
            "\n"
            "1989-01-02 Opening balance\n"
            "    Assets:Checking                  500.00\n"
            "    Equity:Opening Balances         -500.00\n"
            "\n"
            "1989-01-05 D1001\n"
            "    Expenses:Unknown                  45.50\n"
            "    Assets:Checking                  -45.50\n"
            "\n"
            "1989-01-09 CDEP1\n"
            "    Assets:Checking                 1250.00\n"
            "    Income:Unknown                 -1250.00\n"
            "\n"
            "1989-01-12 D1002\n"
            "    Expenses:Unknown                 304.75\n"
            "    Assets:Checking                 -304.75\n");
}

TEST(JournalWriter, OpeningDateIsReadAsTheDateQuestionWould) {
  struct Row {
    const char* why;
    std::string openingDate;  // the eight characters of line 3
    std::string openingDay;
  };
  // The field holds eight characters, so 01/02/1989 is stored as 01/02/19 and its last two digits
  // are read as the year 2019. Where no calendar date can be read, the opening takes the day of
  // the first entry, 01/05/89, and the export still succeeds.
  const Row rows[] = {
      {"as the program shows it", "01/02/89", "1989-01-02"},
      {"one-digit fields", "1/2/89  ", "1989-01-02"},
      {"another separator", "1-2-89  ", "1989-01-02"},
      {"blanks as separators", "1 2 89  ", "1989-01-02"},
      {"a four-digit year was cut to its first two digits", "01/02/19", "2019-01-02"},
      {"no date: the first entry's day", "no date!", "1989-01-05"},
      {"well formed but no calendar date: the first entry's day", "02/30/89", "1989-01-05"},
      {"blank: the first entry's day", "        ", "1989-01-05"},
  };
  TempFolder folder;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    folder.WriteFile("O.LED", WithOpeningDate(CrLfLines(HouseholdLedgerLines()), row.openingDate));
    const RunOutcome run = ExportInProcess({"--format=journal", "O.LED"});
    ASSERT_EQ(run.status, 0) << run.errors;
    ASSERT_FALSE(Transactions(run.output).empty());
    EXPECT_EQ(Transactions(run.output)[0], row.openingDay + " Opening balance");
  }
}

TEST(JournalWriter, DateThatIsNoCalendarDateRefusesTheWholeJournal) {
  struct Row {
    const char* why;
    std::string ledger;
    std::string message;
  };
  const std::string good = EntryLineText("01/05/89", "D1001  ", "       .00", "     45.50");
  const Row rows[] = {
      {"the second entry",
       LedgerWithEntries({good, EntryLineText("02/30/89", "C      ", "      1.00", "       .00")}),
       "D.LED:11: date 02/30/89 is not a calendar date."},
      {"an entry date in another shape",
       LedgerWithEntries({EntryLineText("1/5/89  ", "C      ", "      1.00", "       .00")}),
       "D.LED:10: date 1/5/89 is not a calendar date."},
      {"the first entry, when the opening date is none either",
       WithOpeningDate(
           LedgerWithEntries({EntryLineText("13/05/89", "C      ", "      1.00", "       .00")}),
           "no date!"),
       "D.LED:10: date 13/05/89 is not a calendar date."},
      {"no entries and no opening date", WithOpeningDate(LedgerWithEntries({}), "no date!"),
       "D.LED:3: date no date! is not a calendar date."},
  };
  TempFolder folder;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    folder.WriteFile("D.LED", row.ledger);
    const RunOutcome journal = ExportInProcess({"--format", "journal", "D.LED"});
    EXPECT_EQ(journal.status, 2);
    // A good entry before the bad one must not show up either: the dates have to be settled before
    // the first line of output is written.
    EXPECT_EQ(journal.output, "");
    EXPECT_EQ(journal.errors, row.message + "\n");
    // The CSV has room for such a date.
    EXPECT_EQ(ExportInProcess({"D.LED"}).status, 0);
  }
}

TEST(JournalWriter, CodesAndNamesAreTextTheReadersTake) {
  struct Row {
    const char* why;
    std::string code;  // seven characters
    std::string description;
  };
  // Replacement goes by character, not by byte: a no-break space is two bytes and an ideographic
  // space three, yet each becomes one "?". A lone byte that is no UTF-8 also becomes one. The
  // codes are seven bytes long, not seven characters, so "CÉTÉ" needs only one blank to fill the
  // field.
  const Row rows[] = {
      {"a semicolon would begin a comment", "C1;2   ", "C1?2"},
      {"a bar would end hledger's payee and begin a note", "C1|2   ", "C1?2"},
      {"a control character", "C\x01\x7f    ", "C??"},
      {"a byte that is no UTF-8", "C\xe9t\xe9  ", "C?t?"},
      {"UTF-8 stays", "CÉTÉ ", "CÉTÉ"},
      // hledger drops any space character at the end of a description.
      {"a no-break space at the end", "C1\xc2\xa0   ", "C1?"},
      {"two ideographic spaces at the end", "C\xe3\x80\x80\xe3\x80\x80", "C??"},
      {"a no-break space inside stays",
       "C\xc2\xa0"
       "1   ",
       "C\xc2\xa0"
       "1"},
      {"a UTF-8 character cut at the seventh byte", "C12345\xc3", "C12345?"},
  };
  TempFolder folder;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    folder.WriteFile(
        "C.LED",
        LedgerWithEntries({EntryLineText("01/05/89", row.code, "      1.00", "       .00")}));
    const RunOutcome run = ExportInProcess({"--format", "journal", "C.LED"});
    ASSERT_EQ(run.status, 0) << run.errors;
    // Index 3 is the first line after the opening transaction. The blanks that pad the code must
    // be gone, since the whole line is compared.
    EXPECT_EQ(Transactions(run.output).at(3), "1989-01-05 " + row.description);
  }
}

TEST(JournalWriter, AccountNamesThePostingsOfTheLedger) {
  TempFolder folder;
  folder.WriteFile("H.LED", CrLfLines(HouseholdLedgerLines()));
  const RunOutcome run =
      ExportInProcess({"--format", "journal", "--account", "Assets:Bank:Joint Account", "H.LED"});
  ASSERT_EQ(run.status, 0) << run.errors;
  const std::vector<std::string> lines = Transactions(run.output);
  // The amounts end two columns further right than with Assets:Checking. Their column follows the
  // longest account name, which is now this one with 25 characters in place of Equity:Opening
  // Balances with 23.
  EXPECT_EQ(lines[1], "    Assets:Bank:Joint Account          500.00");
  EXPECT_EQ(lines[5], "    Assets:Bank:Joint Account          -45.50");
  EXPECT_EQ(lines[7], "    Assets:Bank:Joint Account         1250.00");
}

TEST(JournalWriter, AccountWithAnySpaceButTheBlankIsRefusedAsHledgerReadsItAsABlank) {
  // Every space character besides the blank, written out here on their own:
  // a list shared with the code would lose a character without a word.
  const std::string spaces[] = {"\u00a0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003",
                                "\u2004", "\u2005", "\u2006", "\u2007", "\u2008", "\u2009",
                                "\u200a", "\u202f", "\u205f", "\u3000"};
  TempFolder folder;
  folder.WriteFile("H.LED", CrLfLines(HouseholdLedgerLines()));
  // The journal such an account would get: one of a stand-in name, the name
  // then put in its place.
  const std::string standIn = "Assets:Bank_EUR";
  const RunOutcome journal =
      ExportInProcess({"--format", "journal", "--account", standIn, "H.LED"});
  ASSERT_EQ(journal.status, 0) << journal.errors;
  // The UTF-8 locale lets hledger decode the spaces as characters, and --empty keeps an account in
  // the report even if its balance is zero, so a name missing from it was read differently.
  const std::vector<std::string> hledger = {"env",       "LC_ALL=C.UTF-8", "hledger", "-f",
                                            "J.journal", "balance",        "--flat",  "--empty"};
  const bool hledgerInstalled = CommandSucceeds({"hledger", "--version"});
  // Whether hledger shows a balance for `account` under that very name.
  const auto shownByName = [&](const std::string& account) {
    const RunOutcome report = RunCommand(hledger, "", folder.Path());
    EXPECT_EQ(report.status, 0) << report.errors;
    for (const std::string& line : LinesOf(report.output)) {
      // The report puts the name at the end of the line after two blanks. Including them in the
      // comparison keeps a longer name that merely ends in the same text from matching.
      const std::string end = "  " + account;
      if (line.size() >= end.size() && line.compare(line.size() - end.size(), end.size(), end) == 0)
        return true;
    }
    return false;
  };
  if (hledgerInstalled) {
    folder.WriteFile("J.journal", journal.output);
    // Shows first that the search finds an ordinary name. Without this, the checks below that a
    // name is absent would also pass if the report or the search did not work.
    ASSERT_TRUE(shownByName(standIn));
  }
  for (const std::string& space : spaces) {
    const std::string account = "Assets:Bank" + space + "EUR";
    SCOPED_TRACE(account);
    const RunOutcome run = ExportInProcess({"--format", "journal", "--account", account, "H.LED"});
    EXPECT_EQ(run.status, 64);
    EXPECT_EQ(run.output, "");
    const std::string refusal = "tarvelonix-export: --account " + account +
                                ": a space other than the blank is read as a blank\n";
    // Only the beginning is compared, because the usage text follows the message.
    EXPECT_EQ(run.errors.substr(0, refusal.size()), refusal);
    // The refusal itself is tested on every machine; only the comparison with hledger's own
    // reading needs the program.
    if (!hledgerInstalled) continue;
    std::string named = journal.output;
    // The search resumes after the name just put in, whose length in bytes differs from that of
    // the old one, so no occurrence is skipped or visited twice.
    for (std::size_t at = named.find(standIn); at != std::string::npos;
         at = named.find(standIn, at + account.size()))
      named.replace(at, standIn.size(), account);
    folder.WriteFile("J.journal", named);
    EXPECT_FALSE(shownByName(account));
  }
}

}  // namespace
}  // namespace tarvelonix::testing
