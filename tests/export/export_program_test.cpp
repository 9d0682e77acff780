// The built tarvelonix-export: its command line, the fixtures byte for byte,
// the refusals it shares with the dialogue, and a ledger left exactly as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "export/export_support.h"
#include "support/program_session.h"
#include "support/temp_folder.h"

namespace tarvelonix::testing {
namespace {

// Runs the built exporter as a child process, and in one test its entry point in this process,
// then compares exit status, standard output and standard error with expected values. The tests
// tell three failures apart by status: 64 for a command line it cannot take, 2 for a ledger it
// refuses, 1 for output it cannot write. A refused run must leave standard output empty, so no
// partial export can pass for a whole one. Tests write their ledgers into a fresh temporary
// folder, mostly as variations on one household ledger, and expected CSV text comes largely from
// fixtures.
const std::string UsageLines =
    "usage: tarvelonix-export [--format csv|journal] [--account NAME] LEDGER...\n"
    "       tarvelonix-export --format answers [--carry [--from DATE]]\n"
    "                         [--through DATE] LEDGER\n"
    "       tarvelonix-export --help | --version\n";

// The rows that use this text try a name from each position: Income:Unknown itself, Expenses one
// level above Expenses:Unknown, and Income:Unknown:Bank one level below Income:Unknown.
const std::string SharedBranchFault =
    "the journal's other side is Equity:Opening Balances, Income:Unknown and Expenses:Unknown, "
    "and an account that is one of them, or above or below one, would have its balance added "
    "to it";

TEST(ExportProgram, WrongCommandLinesGetOneLineAndTheUsage) {
  struct Row {
    std::vector<std::string> arguments;
    std::string message;
  };
  // The rows from 01/05/00 to 12/31/99 depend on the century given to two-digit years: 00 is 2000
  // and 99 is 1999, so the first day is the later one. With both years in one century the dates
  // would be in order and the refusal would not come. Literals such as "\xa0" "Bank" are split
  // because B and a are hexadecimal digits and would otherwise be taken into the escape before
  // them.
  const Row rows[] = {
      {{}, "no ledger named"},
      {{"--format", "csv"}, "no ledger named"},
      {{"--bogus", "H.LED"}, "unknown option --bogus"},
      {{"-f", "journal", "H.LED"}, "unknown option -f"},
      {{"H.LED", "--format"}, "--format needs a value"},
      {{"--format", "xml", "H.LED"}, "--format takes csv, journal or answers, not xml"},
      {{"--format=", "H.LED"}, "--format takes csv, journal or answers, not "},
      {{"--format", "answers", "H.LED", "I.LED"}, "the answers are of one ledger at a time: I.LED"},
      {{"--carry", "H.LED"}, "--carry goes with --format answers"},
      {{"--through", "01/12/89", "--format", "journal", "H.LED"},
       "--through goes with --format answers"},
      {{"--format", "answers", "--from", "01/12/89", "H.LED"}, "--from goes with --carry"},
      {{"--format", "answers", "--carry=yes", "H.LED"}, "--carry takes no value"},
      // Once silently ignored: the CSV and the answers have no account.
      {{"--account", "Assets:Bank", "H.LED"},
       "--account names the journal's account: it goes with --format journal"},
      {{"--format", "answers", "--account", "Assets:Bank", "H.LED"},
       "--account names the journal's account: it goes with --format journal"},
      {{"--format", "answers", "--carry", "--through", "01/12/89", "H.LED"},
       "--through with --carry needs --from"},
      // The same rule as the bank's readers: no day between them is a slip.
      {{"--format", "answers", "--carry", "--from", "01/05/89", "--through", "01/01/89", "H.LED"},
       "--from is after --through: no day lies between them (given the other way round?)"},
      {{"--format", "answers", "--carry", "--from", "01/05/00", "--through", "12/31/99", "H.LED"},
       "--from is after --through: no day lies between them (given the other way round?)"},
      {{"--format", "answers", "--carry", "--from", "02/30/89", "H.LED"},
       "--from 02/30/89: no day of the calendar (MM/DD/YY)"},
      // A day of the calendar in another form: told as the form.
      {{"--format", "answers", "--through", "1/2/1989", "H.LED"},
       "--through 1/2/1989: a date is written MM/DD/YY, the year in two digits"},
      {{"--format", "answers", "--through", "1989-01-02", "H.LED"},
       "--through 1989-01-02: a date is written MM/DD/YY, the year in two digits"},
      {{"--format", "answers", "--through", "", "H.LED"},
       "--through : a date is written MM/DD/YY, the year in two digits"},
      {{"--account", "", "H.LED"}, "--account : an account name cannot be empty"},
      {{"--account", "Assets:My  Bank", "H.LED"},
       "--account Assets:My  Bank: two blanks in a row would end the account name"},
      {{"--account", "A;B", "H.LED"}, "--account A;B: a \";\" would begin a comment"},
      {{"--account", "(Assets)", "H.LED"},
       "--account (Assets): an account name in brackets is a virtual posting"},
      {{"--account", "*Assets", "H.LED"},
       "--account *Assets: a \"*\" or \"!\" first would mark the posting, not name it"},
      {{"--account", "!Assets", "H.LED"},
       "--account !Assets: a \"*\" or \"!\" first would mark the posting, not name it"},
      {{"--account", " Assets", "H.LED"},
       "--account  Assets: an account name cannot begin or end with a blank"},
      {{""}, "an empty name is no ledger"},
      // The accounts of the other side, and those above or below them in the
      // tree: the readers' reports would add the two balances together.
      {{"--account", "Income:Unknown", "H.LED"}, "--account Income:Unknown: " + SharedBranchFault},
      {{"--account", "Equity:Opening Balances", "H.LED"},
       "--account Equity:Opening Balances: " + SharedBranchFault},
      {{"--account", "Expenses", "H.LED"}, "--account Expenses: " + SharedBranchFault},
      {{"--account", "Income:Unknown:Bank", "H.LED"},
       "--account Income:Unknown:Bank: " + SharedBranchFault},
      // Given twice, or followed by an option where its value belongs: once
      // the last value counted, or the option became the value and its own
      // value a ledger's name.
      {{"--format", "csv", "--format", "journal", "H.LED"},
       "--format given twice, as csv and as journal: give it once"},
      {{"--account", "--carry", "H.LED"},
       "--account needs a value, not the option --carry that follows it (a value that begins "
       "with -- is written --account=--carry)"},
      {{"--account", "--", "H.LED"}, "--account needs a value before --"},
      // Shown, not acted on: the fault stays one line.
      {{"--account", "A\tB", "H.LED"},
       "--account A\\tB: an account name must be UTF-8 text without control characters"},
      {{"--account", "A\nB\x1b[31m", "H.LED"},
       "--account A\\nB\\x1b[31m: an account name must be UTF-8 text without control "
       "characters"},
      // A no-break space and an ideographic space: hledger takes either for a blank.
      {{"--account",
        "Assets:My\xc2\xa0\xc2\xa0"
        "Bank",
        "H.LED"},
       "--account Assets:My\xc2\xa0\xc2\xa0"
       "Bank: a space other than the blank is read as a blank"},
      {{"--account",
        "Assets:\xe3\x80\x80"
        "Bank",
        "H.LED"},
       "--account Assets:\xe3\x80\x80"
       "Bank: a space other than the blank is read as a blank"},
  };
  // H.LED is a good ledger, so a row that names it can fail only for its command line. I.LED is
  // never created: the row with two ledgers must be refused for their number before either name is
  // looked up.
  TempFolder folder;
  folder.WriteFile("H.LED", CrLfLines(HouseholdLedgerLines()));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.message);
    const RunOutcome run = ExportProgram(row.arguments, folder.Path());
    // 64 is the conventional EX_USAGE status, which lets a calling script tell a mistyped command
    // from a refused ledger, which gives 2.
    EXPECT_EQ(run.status, 64);
    EXPECT_EQ(run.output, "");
    // The whole of standard error is compared, so a second message, a missing usage text or a raw
    // control character from an argument fails the row.
    EXPECT_EQ(run.errors, "tarvelonix-export: " + row.message + "\n" + UsageLines);
  }
}

TEST(ExportProgram, HelpAndVersionGoToStandardOutput) {
  TempFolder folder;
  const RunOutcome help = ExportProgram({"--help"}, folder.Path());
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.errors, "");
  // rfind with position 0 can match only at the very start, so this asks that the help begin with
  // the usage lines and leaves what follows them free.
  EXPECT_EQ(help.output.rfind(UsageLines, 0), 0u);
  EXPECT_NE(help.output.find("tarvelonix-export(1)"), std::string::npos);
  // The extra argument would be a missing ledger in an ordinary run; --version must answer and
  // succeed without looking at it.
  const RunOutcome version = ExportProgram({"--version", "whatever"}, folder.Path());
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output, "tarvelonix-export " TARVELONIX_VERSION "\n");
  // After "--" a name is a name, however it looks.
  folder.WriteFile("--help", CrLfLines(HouseholdLedgerLines()));
  // The file really is called --help. Without the leading "--" the same word would print the help
  // and also end with status 0, so the CSV comparison is what tells the two apart.
  const RunOutcome named = ExportProgram({"--", "--help"}, folder.Path());
  EXPECT_EQ(named.status, 0) << named.errors;
  EXPECT_EQ(named.output, Fixture("household.csv"));
}

TEST(ExportProgram, FixturesExportByteForByte) {
  struct Row {
    const char* name;
    std::string ledger;
    std::string csv;
  };
  const Row rows[] = {
      {"household", CrLfLines(HouseholdLedgerLines()), Fixture("household.csv")},
      {"487 entries", Fixture("long.LED"), Fixture("long.csv")},
  };
  TempFolder folder;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Fixture returns an empty string when its file cannot be opened. Stopping here reports a
    // missing fixture as such, not as a puzzling refusal of an empty ledger.
    ASSERT_FALSE(row.ledger.empty());
    folder.WriteFile("F.LED", row.ledger);
    // Three ways to ask for the same bytes: CSV as the default format, CSV by name, and the ledger
    // by its full path. The output must not depend on which is used.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"F.LED"}, std::vector<std::string>{"--format", "csv", "F.LED"},
          std::vector<std::string>{folder.PathOf("F.LED")}}) {
      const RunOutcome run = ExportProgram(arguments, folder.Path());
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.errors, "");
      EXPECT_EQ(run.output, row.csv);
    }
  }
}

// The message lines the dialogue showed on the old road, between the file name
// and the closing notice, without their indent.
std::string DialogueRefusal(const std::string& console) {
  // The search starts from the prompt for the file name because the refusal is printed after it;
  // the prompts and banner before it are left out.
  const std::string after = "Enter file name.\r\n";
  const std::size_t from = console.find(after);
  const std::size_t notice = console.find("OTHER VERSIONS OF TARVELONIX");
  // This text is not empty, so it passes the caller's check for an empty result, but it then
  // differs from the exporter's errors and shows in the failure message what went wrong.
  if (from == std::string::npos || notice == std::string::npos) return "(no refusal shown)";
  // Searching backwards from the notice finds the end of the line before it, so an indent in front
  // of the notice on its own line is not taken for part of the refusal.
  const std::size_t to = console.rfind("\r\n", notice);
  std::string lines;
  for (const std::string& line :
       LinesOf(console.substr(from + after.size(), to - from - after.size()))) {
    // Only lines indented by these ten blanks are message lines. Blank lines and other console
    // text are dropped, and the CR LF ends become "\n", the form in which the exporter writes the
    // same lines.
    const std::string_view indent = "          ";
    if (line.rfind(indent, 0) == 0) lines += line.substr(indent.size()) + "\n";
  }
  return lines;
}

TEST(ExportProgram, EveryRefusalOfTheOldRoadIsTheExportsToo) {
  struct Row {
    const char* why;
    std::string bytes;
  };
  // Each variant copies the good ledger and spoils one thing, so a refusal can be put down to that
  // change. Indices count from 0: 4 is the beginning balance, 9 the first entry and 10 the second.
  std::vector<std::string> household = HouseholdLedgerLines();
  std::vector<std::string> lowerCode = household;
  lowerCode[10] = EntryLineText("01/09/89", "cDEP1  ", "   1250.00", "       .00");
  std::vector<std::string> blankLine = household;
  blankLine.insert(blankLine.begin() + 10, "");
  std::vector<std::string> badBalance = household;
  // The amount field starts at column 57 and is ten characters wide. The replacement has the same
  // width, so the line keeps its length and only the minus sign is new.
  badBalance[4].replace(57, 10, "   -500.00");
  std::vector<std::string> noTotals(household.begin(), household.end() - 1);
  std::vector<std::string> twoPoints = household;
  twoPoints[9] = EntryLineText("01/05/89", "D1001  ", "       .00", "  12.34.56");
  std::vector<std::string> asterisks = household;
  asterisks[10] = EntryLineText("01/09/89", "CDEP1  ", "**********", "       .00");
  std::vector<std::string> tooLong = household;
  // Separator lines pad the household ledger to 501 lines; they land after TOTALS, so the entries
  // and header stay as they were.
  tooLong.resize(501, ". ");
  std::vector<std::string> emptyLineAfter = household;
  emptyLineAfter.push_back("");
  // The binary row gives its length of 6 explicitly because its third byte is NUL, at which a
  // string built from the bare literal would end.
  const Row rows[] = {
      {"a lower-case code", CrLfLines(lowerCode)},
      {"a blank line among the entries", CrLfLines(blankLine)},
      {"a minus in the beginning balance", CrLfLines(badBalance)},
      {"no TOTALS line", CrLfLines(noTotals)},
      {"two points in an amount", CrLfLines(twoPoints)},
      {"asterisks in an amount", CrLfLines(asterisks)},
      {"501 lines", CrLfLines(tooLong)},
      {"an empty line after TOTALS", CrLfLines(emptyLineAfter)},
      {"eleven lines",
       CrLfLines(std::vector<std::string>(household.begin(), household.begin() + 11))},
      {"four lines", CrLfLines(std::vector<std::string>(household.begin(), household.begin() + 4))},
      {"empty", ""},
      {"binary", std::string("\x01\xff\x00\x7f\x1a\x1a", 6)},
  };
  TempFolder folder;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    folder.WriteFile("BAD.LED", row.bytes);
    // The dialogue is run on the same bytes to obtain the expected text, so no wording is copied
    // into this test and both programs have to change together.
    const RunOutcome dialogue = RunProgram(Typed({"OLD", "BAD.LED"}), folder.Path());
    const std::string lines = DialogueRefusal(dialogue.output);
    // An empty result means the dialogue showed no indented message at all, and comparing the
    // exporter with that would prove nothing, so the test stops.
    ASSERT_NE(lines, "");
    for (const char* format : {"csv", "journal"}) {
      SCOPED_TRACE(format);
      const RunOutcome run = ExportProgram({"--format", format, "BAD.LED"}, folder.Path());
      EXPECT_EQ(run.status, 2);
      EXPECT_EQ(run.output, "");
      EXPECT_EQ(run.errors, lines);
    }
    // Checked after the dialogue and both exports have run: a refused ledger must keep every byte,
    // including one with no valid content.
    EXPECT_EQ(folder.ReadFile("BAD.LED"), row.bytes);
  }
}

TEST(ExportProgram, LedgerTheDialogueHasJustWrittenExports) {
  TempFolder folder;
  // Opening at 10 with a debit of .25 and a credit of 100 gives the running balances 9.75 and
  // 109.75 expected below. The exporter has to read what the dialogue itself writes, not only
  // ledgers built by the test helpers.
  ASSERT_EQ(RunProgram(Typed({"NEW", "N.LED", "NEW ONE", "N1", "3/4/05", "10", "3/5/05", "D7",
                              ".25", "3/6/05", "C8", "100", "WRITE"}),
                       folder.Path())
                .status,
            0);
  RunOutcome csv = ExportProgram({"N.LED"}, folder.Path());
  EXPECT_EQ(csv.status, 0) << csv.errors;
  EXPECT_EQ(csv.output,
            "date,iso_date,code,credit,debit,balance\r\n"
            "03/05/05,2005-03-05,D7,,0.25,9.75\r\n"
            "03/06/05,2005-03-06,C8,100.00,,109.75\r\n");
  // Continued on the old road, its header lines come back at 80 characters.
  ASSERT_EQ(
      RunProgram(Typed({"OLD", "N.LED", "3/7/05", "D9", "9.75", "WRITE"}), folder.Path()).status,
      0);
  csv = ExportProgram({"N.LED"}, folder.Path());
  EXPECT_EQ(csv.status, 0) << csv.errors;
  // 109.75 less 9.75 is 100.00, so the entry added in the second session carries on from the
  // balance stored by the first.
  EXPECT_EQ(LinesOf(csv.output).back(), "03/07/05,2005-03-07,D9,,9.75,100.00");
  const RunOutcome journal = ExportProgram({"--format", "journal", "N.LED"}, folder.Path());
  EXPECT_EQ(journal.status, 0) << journal.errors;
  // The search text has the line end directly after each name, so blanks that pad the rewritten
  // header lines must not reach the journal.
  EXPECT_NE(journal.output.find("; Account name: NEW ONE\n; Account I.D.: N1\n"),
            std::string::npos);
  EXPECT_NE(journal.output.find("\n2005-03-04 Opening balance\n"), std::string::npos);
}

// Several ledgers make one CSV or journal only where each begins with the
// final balance the one before ends with.
TEST(ExportProgram, SeveralLedgersEachCarryingOnTheOneBefore) {
  TempFolder folder;
  folder.WriteFile("H.LED", CrLfLines(HouseholdLedgerLines()));
  // Builds a ledger that could follow the household one: a later opening date, the given beginning
  // balance and a single debit of 99.75. Beginning with 1399.75 it ends at 1300.00. The argument
  // must be ten characters wide to fill the amount field exactly.
  const auto next = [](const std::string& beginning) {
    std::vector<std::string> lines = HouseholdLedgerLines();
    lines[2] = ".     OPENING DATE:  01/12/89";
    lines[4].replace(57, 10, beginning);
    lines.erase(lines.begin() + 10, lines.begin() + 12);
    lines[9] = EntryLineText("01/20/89", "D1003  ", "       .00", "     99.75");
    return CrLfLines(lines);
  };
  folder.WriteFile("N.LED", next("   1399.75"));
  folder.WriteFile("GAP.LED", next("   1400.75"));
  // A hard link gives the ledger a second name for the same inode, so comparing names alone cannot
  // discover that it is listed twice.
  ASSERT_EQ(link(folder.PathOf("H.LED").c_str(), folder.PathOf("SAME.LED").c_str()), 0);
  folder.WriteFile("BAD.LED", "no ledger\r\n");

  // This helper takes no folder, unlike ExportProgram, so the relative names are looked up in the
  // working directory of the test process.
  const RunOutcome csv = ExportInProcess({"H.LED", "N.LED"});
  ASSERT_EQ(csv.status, 0) << csv.errors;
  // The second ledger adds only its entry, with no second header row, and its balance column
  // carries on: 1399.75 less 99.75 is 1300.00.
  EXPECT_EQ(csv.output, Fixture("household.csv") + "01/20/89,1989-01-20,D1003,,99.75,1300.00\r\n");
  const RunOutcome journal = ExportInProcess({"--format", "journal", "H.LED", "N.LED"});
  ASSERT_EQ(journal.status, 0) << journal.errors;
  // After the joining comment the first entry follows at once. A second opening transaction here
  // would add 1399.75 to an account that already holds it.
  EXPECT_NE(journal.output.find("\n; N.LED carries on from here, beginning with 1399.75.\n\n"
                                "1989-01-20 D1003\n"),
            std::string::npos);

  // A date refuses the journal by the ledger it stands in; the CSV has room for it.
  std::string badDay = next("   1399.75");
  // The opening date is 01/12/89, so the first match for 01/20/89 is the entry's own date. The
  // replacement is also eight characters, which keeps the columns in place.
  badDay.replace(badDay.find("01/20/89"), 8, "02/30/89");
  folder.WriteFile("DAY.LED", badDay);
  const RunOutcome day = ExportInProcess({"--format", "journal", "H.LED", "DAY.LED"});
  EXPECT_EQ(day.status, 2);
  EXPECT_EQ(day.output, "");
  EXPECT_EQ(day.errors, "DAY.LED:10: date 02/30/89 is not a calendar date.\n");
  EXPECT_EQ(ExportInProcess({"H.LED", "DAY.LED"}).status, 0);

  struct Row {
    const char* why;
    std::vector<std::string> ledgers;
    std::string message;
  };
  // In the last row SAME.LED also breaks the chain, as it begins with 500.00 after N.LED ends with
  // 1300.00. The expected message is the one about the repeated ledger, so that check must win
  // over the balance check, whose advice to reorder the names would mislead.
  const Row rows[] = {
      {"a gap between them",
       {"H.LED", "GAP.LED"},
       "GAP.LED:5: the beginning balance 1400.75 is not the final balance 1399.75 of H.LED, so "
       "this ledger does not carry that one on; name the ledgers in their order, or find the "
       "entry one of them lacks\n"},
      {"named out of their order",
       {"N.LED", "H.LED"},
       "H.LED:5: the beginning balance 500.00 is not the final balance 1300.00 of N.LED, so this "
       "ledger does not carry that one on; name the ledgers in their order, or find the entry one "
       "of them lacks\n"},
      {"a ledger the program refuses, named among others",
       {"H.LED", "BAD.LED"},
       "tarvelonix-export: BAD.LED: refused, as tarvelonix would refuse it:\n"
       "Error found in file.\nNon-numerical character.\nCheck file and correct.\n"},
      {"one ledger twice, by another name",
       {"H.LED", "N.LED", "SAME.LED"},
       "tarvelonix-export: SAME.LED: the same ledger as H.LED, and its entries would be counted "
       "twice\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    for (const char* format : {"csv", "journal"}) {
      SCOPED_TRACE(format);
      std::vector<std::string> arguments = {"--format", format};
      arguments.insert(arguments.end(), row.ledgers.begin(), row.ledgers.end());
      const RunOutcome run = ExportInProcess(arguments);
      EXPECT_EQ(run.status, 2);
      EXPECT_EQ(run.output, "");
      EXPECT_EQ(run.errors, row.message);
    }
  }
}

TEST(ExportProgram, LedgerKeepsItsBytesAndTimes) {
  TempFolder folder;
  const std::string bytes = Fixture("long.LED");
  folder.WriteFile("L.LED", bytes);
  // An old time for both, so that any read that updated the access time would show.
  const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, folder.PathOf("L.LED").c_str(), old, 0), 0);
  struct stat before {};
  ASSERT_EQ(stat(folder.PathOf("L.LED").c_str(), &before), 0);
  for (const char* format : {"csv", "journal"}) {
    EXPECT_EQ(ExportProgram({"--format", format, "L.LED"}, folder.Path()).status, 0);
  }
  // The second stat must come before ReadFile below, since the test's own read could change the
  // access time it is about to compare.
  struct stat after {};
  ASSERT_EQ(stat(folder.PathOf("L.LED").c_str(), &after), 0);
  EXPECT_EQ(folder.ReadFile("L.LED"), bytes);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  // The change time cannot be set by a program, so it betrays an exporter that let the access time
  // move and then put it back: that call would itself advance this time.
  EXPECT_EQ(after.st_ctim.tv_sec, before.st_ctim.tv_sec);
  EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
  EXPECT_EQ(after.st_atim.tv_sec, before.st_atim.tv_sec);
  // The same inode shows that the file was not replaced by a copy with equal bytes, and the
  // listing after it shows that no temporary or lock file stays behind.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(folder.Listing(), "L.LED\n");
}

TEST(ExportProgram, ReadsALedgerAnotherRunHolds) {
  TempFolder folder;
  folder.WriteFile("H.LED", CrLfLines(HouseholdLedgerLines()));
  ProgramSession session(folder.Path());
  session.Type("OLD\r\nH.LED\r\n");
  // The date question comes after the ledger has been read, so waiting for it makes sure that the
  // dialogue is in the middle of its work when the exporter starts.
  ASSERT_TRUE(session.WaitForOutput("Enter date of transaction."));
  const RunOutcome run = ExportProgram({"H.LED"}, folder.Path());
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.output, Fixture("household.csv"));
  // The dialogue still goes on and writes its ledger.
  session.Type("1/15/89\r\nC\r\n20\r\nWRITE\r\n");
  // Finish has to come before the last export, which reads what WRITE left: the credit of 20 takes
  // 1399.75 to 1419.75.
  EXPECT_EQ(session.Finish().status, 0);
  EXPECT_EQ(LinesOf(ExportProgram({"H.LED"}, folder.Path()).output).back(),
            "01/15/89,1989-01-15,C,20.00,,1419.75");
}

TEST(ExportProgram, LedgerThatMayBeReadButIsAnotherUsersExports) {
  // Reading without touching the access time is the owner's right only; any
  // other reader is let in without it.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the ledger another owner";
  bool possible = false;
  std::vector<std::string> command = UnprivilegedWrapper(possible);
  if (!possible) GTEST_SKIP() << "setpriv cannot change users here";
  TempFolder folder;
  // The other user needs search permission on the folder as well as read permission on the ledger;
  // without either, the run would fail for a reason this test is not about.
  ASSERT_EQ(chmod(folder.Path().c_str(), 0755), 0);
  folder.WriteFile("H.LED", CrLfLines(HouseholdLedgerLines()));
  ASSERT_EQ(chmod(folder.PathOf("H.LED").c_str(), 0644), 0);
  // The wrapper's words come first and the exporter follows as the command it starts, so only the
  // exporter runs without root's rights. Empty errors show that it falls back without a warning.
  command.insert(command.end(), {TARVELONIX_EXPORT_BINARY, "H.LED"});
  const RunOutcome run = RunCommand(command, "", folder.Path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(run.output, Fixture("household.csv"));
}

TEST(ExportProgram, NamesThatAreNoLedgerFileAreRefusedAtOnce) {
  TempFolder folder;
  // Opening a pipe for reading normally waits for a writer, and none ever comes here, so an
  // exporter that opened it in the plain way would hang and not refuse.
  ASSERT_EQ(mkfifo(folder.PathOf("PIPE").c_str(), 0600), 0);
  ASSERT_EQ(mkdir(folder.PathOf("FOLDER").c_str(), 0700), 0);
  folder.WriteFile("CON", CrLfLines(HouseholdLedgerLines()));
  struct Row {
    std::string name;
    std::string message;
  };
  // CON exists as a good ledger and PRN does not exist, yet both get the device message: the name
  // decides before the file is looked at. NUL.LED shows that an extension makes no difference.
  // Reading /dev/zero would never reach an end, so it has to be refused by its type.
  const Row rows[] = {
      {"CON", "a device name, not a ledger file"},
      {"NUL.LED", "a device name, not a ledger file"},
      {"PRN", "a device name, not a ledger file"},
      {"PIPE", "not a regular file"},
      {"FOLDER", "not a regular file"},
      {"/dev/null", "not a regular file"},
      {"/dev/zero", "not a regular file"},
      {"MISSING.LED", "cannot open: file not found"},
      {"FOLDER/MISSING.LED", "cannot open: file not found"},
      {"-",
       "cannot open: file not found (a ledger is read from its file, never the standard input: "
       "give its name)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const RunOutcome run = ExportProgram({row.name}, folder.Path());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, "tarvelonix-export: " + row.name + ": " + row.message + "\n");
  }
}

TEST(ExportProgram, OutputThatCannotBeWrittenIsAFailure) {
  TempFolder folder;
  folder.WriteFile("H.LED", CrLfLines(HouseholdLedgerLines()));
  // Writes to /dev/full fail with "no space left", which a program notices only if it checks its
  // writes up to the last flush. The shell is there for the redirection, and exec makes the
  // exporter's status the one returned.
  const RunOutcome run = RunCommand(
      {"sh", "-c", std::string("exec '") + TARVELONIX_EXPORT_BINARY + "' H.LED >/dev/full"}, "",
      folder.Path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors, "tarvelonix-export: standard output: write failed\n");
}

}  // namespace
}  // namespace tarvelonix::testing
