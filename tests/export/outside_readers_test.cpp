// The exports read by the programs they are for: the journal by hledger and
// ledger, the CSV by Python's csv module. Each test is skipped where its
// reader is not installed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <utility>

#include "export/export_support.h"
#include "support/program_session.h"
#include "support/temp_folder.h"

namespace tarvelonix::testing {
namespace {

struct Ledgers {
  const char* name;
  std::string bytes;
};

std::vector<Ledgers> Fixtures() {
  // Texts a journal reader could stumble on: control characters, bytes that
  // are no UTF-8, a semicolon, a tab, quotes and commas.
  std::string hostile = LedgerWithEntries(
      {EntryLineText("01/05/89", "C\x01;\xe9,\" ", "      1.00", "       .00", "    501.00"),
       EntryLineText("02/29/00", "D\t\"x\"\x7f ", "       .00", "    501.50", "      -.50"),
       EntryLineText("12/31/68", "CÉTÉ ", "       .50", "       .00", "       .00"),
       EntryLineText("12/31/68", "D|x (1)", "       .00", "       .25", "      -.25"),
       EntryLineText("12/31/68", "D1\xc2\xa0\xc2\xa0 ", "       .00", "       .25", "      -.50")});
  hostile.replace(hostile.find("HOUSEHOLD"), 9, "H\xffUSE;H\x01D");
  return {{"household", CrLfLines(HouseholdLedgerLines())},
          {"487 entries", Fixture("long.LED")},
          {"hostile texts", hostile}};
}

// A plain decimal with two places as a number of cents.
std::int64_t Cents(const std::string& text) {
  const bool negative = !text.empty() && text[0] == '-';
  const std::string digits = text.substr(negative ? 1 : 0);
  const std::size_t point = digits.find('.');
  std::int64_t cents = std::stoll(digits.substr(0, point)) * 100;
  if (point != std::string::npos) {
    std::string decimals = digits.substr(point + 1);
    decimals.resize(2, '0');
    cents += std::stoll(decimals);
  }
  return negative ? -cents : cents;
}

// The exact decimal sum the account must show: the beginning balance of line 5
// and every credit less every debit of the CSV export.
std::int64_t ExactBalance(const std::string& ledger, const std::string& csv) {
  std::string beginning = LinesOf(ledger).at(4).substr(57, 10);
  beginning = beginning.substr(beginning.find_first_not_of(' '));
  if (beginning[0] == '.') beginning = "0" + beginning;
  std::int64_t cents = Cents(beginning);
  const std::vector<std::string> rows = LinesOf(csv);
  for (std::size_t i = 1; i < rows.size(); ++i) {
    // credit and debit are the fourth and fifth fields from the end's side:
    // ...,credit,debit,balance, and neither holds a comma.
    const std::string& row = rows[i];
    const std::size_t balanceAt = row.rfind(',');
    const std::size_t debitAt = row.rfind(',', balanceAt - 1);
    const std::size_t creditAt = row.rfind(',', debitAt - 1);
    const std::string credit = row.substr(creditAt + 1, debitAt - creditAt - 1);
    const std::string debit = row.substr(debitAt + 1, balanceAt - debitAt - 1);
    if (!credit.empty()) cents += Cents(credit);
    if (!debit.empty()) cents -= Cents(debit);
  }
  return cents;
}

// The amount a balance report prints on the line of the account.
std::string ReportedBalance(const std::string& report, const std::string& account) {
  for (const std::string& line : LinesOf(report)) {
    const std::size_t at = line.find("  " + account);
    if (at != std::string::npos && line.size() == at + 2 + account.size()) {
      const std::size_t first = line.find_first_not_of(' ');
      return line.substr(first, at - first);
    }
  }
  return "(no line for " + account + ")";
}

// An outside reader installed here: its name, and the command that runs a
// report of it on J.journal (hledger in a UTF-8 locale, which it needs for
// text outside ASCII).
struct Reader {
  std::string tool;
  std::vector<std::string> command;
};

std::vector<Reader> InstalledReaders(const std::vector<std::string>& report) {
  std::vector<Reader> found;
  for (const std::string tool : {"ledger", "hledger"}) {
    if (!CommandSucceeds({tool, "--version"})) continue;
    Reader reader{tool, tool == "ledger"
                            ? std::vector<std::string>{"ledger", "--no-pager"}
                            : std::vector<std::string>{"env", "LC_ALL=C.UTF-8", "hledger"}};
    reader.command.insert(reader.command.end(), {"-f", "J.journal"});
    reader.command.insert(reader.command.end(), report.begin(), report.end());
    found.push_back(reader);
  }
  return found;
}

TEST(OutsideReaders, HledgerAndLedgerReadTheJournalWithoutAWordAndAgreeWithTheExactSum) {
  const std::vector<Reader> readers = InstalledReaders({"balance", "--flat", "--empty"});
  if (readers.empty()) GTEST_SKIP() << "neither hledger nor ledger is installed";
  for (const auto& [tool, reader] : readers) {
    SCOPED_TRACE(tool);
    for (const Ledgers& ledger : Fixtures()) {
      // The last begins as the other side's account does, but is none of its
      // branch: the readers keep the two apart.
      for (const std::string account :
           {"Assets:Checking", "Assets:Bank:Joint Account", "Expenses:Unknown Bank"}) {
        SCOPED_TRACE(std::string(ledger.name) + ", " + account);
        TempFolder folder;
        folder.WriteFile("L.LED", ledger.bytes);
        const RunOutcome journal =
            ExportProgram({"--format", "journal", "--account", account, "L.LED"}, folder.Path());
        ASSERT_EQ(journal.status, 0) << journal.errors;
        folder.WriteFile("J.journal", journal.output);
        const RunOutcome csv = ExportProgram({"L.LED"}, folder.Path());
        ASSERT_EQ(csv.status, 0) << csv.errors;

        const RunOutcome report = RunCommand(reader, "", folder.Path());
        EXPECT_EQ(report.status, 0);
        EXPECT_EQ(report.errors, "");
        const std::string shown = ReportedBalance(report.output, account);
        EXPECT_EQ(Cents(shown), ExactBalance(ledger.bytes, csv.output)) << report.output;
      }
    }
  }
}

// Each transaction's description is its payee, whole: no character of a code
// ends it or turns the rest into a note.
TEST(OutsideReaders, HledgerAndLedgerTakeEachDescriptionWholeAsThePayee) {
  const std::vector<Reader> readers = InstalledReaders({"payees"});
  if (readers.empty()) GTEST_SKIP() << "neither hledger nor ledger is installed";
  for (const auto& [tool, reader] : readers) {
    SCOPED_TRACE(tool);
    for (const Ledgers& ledger : Fixtures()) {
      SCOPED_TRACE(ledger.name);
      TempFolder folder;
      folder.WriteFile("L.LED", ledger.bytes);
      const RunOutcome journal = ExportProgram({"--format", "journal", "L.LED"}, folder.Path());
      ASSERT_EQ(journal.status, 0) << journal.errors;
      folder.WriteFile("J.journal", journal.output);
      // The text after the date of every transaction's first line.
      std::set<std::string> descriptions;
      for (const std::string& line : LinesOf(journal.output)) {
        if (line.size() > 11 && line[4] == '-' && line[7] == '-' && line[10] == ' ')
          descriptions.insert(line.substr(11));
      }
      ASSERT_GT(descriptions.size(), 1u);
      const RunOutcome report = RunCommand(reader, "", folder.Path());
      EXPECT_EQ(report.status, 0);
      EXPECT_EQ(report.errors, "");
      const std::vector<std::string> lines = LinesOf(report.output);
      EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()), descriptions);
    }
  }
}

// A year's ledger cut in two and carried on, exported as one journal: the
// readers count the carried balance once, and give the exact sum over both.
TEST(OutsideReaders, TwoLedgersOfOneAccountMakeOneJournalWithOneOpening) {
  using namespace std::chrono;
  TempFolder folder;
  ASSERT_EQ(RunProgram(HouseholdYearAnswers(487, 2025y / January / 2), folder.Path(), {"FULL.LED"})
                .status,
            0);
  for (const auto& [part, options] :
       {std::pair<std::string, std::vector<std::string>>{"A.LED", {"--through", "06/30/25"}},
        {"B.LED", {"--carry", "--from", "07/01/25"}}}) {
    std::vector<std::string> arguments = {"--format", "answers"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back("FULL.LED");
    const RunOutcome answers = ExportProgram(arguments, folder.Path());
    ASSERT_EQ(answers.status, 0) << answers.errors;
    ASSERT_EQ(RunProgram(answers.output, folder.Path(), {part}).status, 0);
  }
  const RunOutcome journal =
      ExportProgram({"--format", "journal", "A.LED", "B.LED"}, folder.Path());
  ASSERT_EQ(journal.status, 0) << journal.errors;
  EXPECT_EQ(journal.errors, "");
  std::size_t openings = 0;
  for (std::size_t at = journal.output.find(" Opening balance\n"); at != std::string::npos;
       at = journal.output.find(" Opening balance\n", at + 1)) {
    ++openings;
  }
  EXPECT_EQ(openings, 1u);
  folder.WriteFile("J.journal", journal.output);
  const RunOutcome csv = ExportProgram({"A.LED", "B.LED"}, folder.Path());
  ASSERT_EQ(csv.status, 0) << csv.errors;
  ASSERT_EQ(LinesOf(csv.output).size(), 488u);
  // The first ledger's beginning balance and every amount of both.
  const std::int64_t exact = ExactBalance(folder.ReadFile("A.LED"), csv.output);
  // The full ledger's own journal has the same sum: nothing was lost or doubled.
  const RunOutcome whole = ExportProgram({"FULL.LED"}, folder.Path());
  ASSERT_EQ(whole.status, 0);
  EXPECT_EQ(exact, ExactBalance(folder.ReadFile("FULL.LED"), whole.output));

  const std::vector<Reader> readers = InstalledReaders({"balance", "--flat"});
  if (readers.empty()) GTEST_SKIP() << "neither hledger nor ledger is installed";
  for (const auto& [tool, reader] : readers) {
    SCOPED_TRACE(tool);
    const RunOutcome report = RunCommand(reader, "", folder.Path());
    EXPECT_EQ(report.status, 0);
    EXPECT_EQ(report.errors, "");
    EXPECT_EQ(Cents(ReportedBalance(report.output, "Assets:Checking")), exact) << report.output;
  }
}

TEST(OutsideReaders, PythonsCsvModuleReadsTheRowsBack) {
  if (!CommandSucceeds({"python3", "-c", "import csv"})) {
    GTEST_SKIP() << "python3 with its csv module is not installed";
  }
  // Fields joined by US, rows by RS: characters no ledger field here holds.
  const std::string reader =
      "import csv, sys\n"
      "with open(sys.argv[1], newline='', encoding='utf-8', errors='surrogateescape') as f:\n"
      "    rows = list(csv.reader(f, strict=True))\n"
      "text = '\\x1e'.join('\\x1f'.join(r) for r in rows)\n"
      "sys.stdout.buffer.write(text.encode('utf-8', 'surrogateescape'))\n";
  for (const Ledgers& ledger : Fixtures()) {
    SCOPED_TRACE(ledger.name);
    TempFolder folder;
    folder.WriteFile("L.LED", ledger.bytes);
    const RunOutcome csv = ExportProgram({"L.LED"}, folder.Path());
    ASSERT_EQ(csv.status, 0) << csv.errors;
    folder.WriteFile("L.csv", csv.output);
    const RunOutcome read = RunCommand({"python3", "-c", reader, "L.csv"}, "", folder.Path());
    ASSERT_EQ(read.status, 0) << read.errors;

    // Row by row, the fields the ledger's own columns hold.
    std::vector<std::string> rows;
    for (std::size_t from = 0;;) {
      const std::size_t end = read.output.find('\x1e', from);
      rows.push_back(read.output.substr(from, end - from));
      if (end == std::string::npos) break;
      from = end + 1;
    }
    const std::vector<std::string> lines = LinesOf(ledger.bytes);
    ASSERT_EQ(rows.size(), lines.size() - 12 + 1);
    EXPECT_EQ(rows[0],
              "date\x1fiso_date\x1f"
              "code\x1f"
              "credit\x1f"
              "debit\x1f"
              "balance");
    for (std::size_t k = 1; k < rows.size(); ++k) {
      SCOPED_TRACE(k);
      const std::string line = lines[k + 8] + std::string(80, ' ');
      const auto field = [&line](std::size_t column, std::size_t width) {
        std::string text = line.substr(column - 1, width);
        text.erase(text.find_last_not_of(' ') + 1);
        text.erase(0, text.find_first_not_of(' '));
        return text;
      };
      const auto plain = [](std::string amount) {
        return amount[0] == '.'                       ? "0" + amount
               : amount[0] == '-' && amount[1] == '.' ? "-0" + amount.substr(1)
                                                      : amount;
      };
      const bool credit = line[18] == 'C';
      std::vector<std::string> fields;
      for (std::size_t from = 0;;) {
        const std::size_t end = rows[k].find('\x1f', from);
        fields.push_back(rows[k].substr(from, end - from));
        if (end == std::string::npos) break;
        from = end + 1;
      }
      ASSERT_EQ(fields.size(), 6u);
      EXPECT_EQ(fields[0], field(7, 8));
      EXPECT_EQ(fields[2], field(19, 7));
      EXPECT_EQ(fields[3], credit ? plain(field(30, 10)) : "");
      EXPECT_EQ(fields[4], credit ? "" : plain(field(44, 10)));
      EXPECT_EQ(fields[5], plain(field(58, 10)));
    }
  }
}

}  // namespace
}  // namespace tarvelonix::testing
