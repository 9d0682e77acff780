// tarvelonix-check on fixtures: every fault by line and column, each silent
// change as a warning on its line, recovery copies, and the ledger untouched.
#include "check/check_program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "check/check_support.h"
#include "support/program_session.h"
#include "support/temp_folder.h"

namespace tarvelonix::testing {
namespace {

// For output whose tail the test cannot foretell, such as the system's reason for a failed open. A
// text shorter than the length comes back whole, so it compares unequal instead of throwing.
std::string StartOf(const std::string& text, std::size_t length) { return text.substr(0, length); }

TEST(CheckProgram, CommandLineHelpAndVersionAsTheExports) {
  TempFolder folder;
  struct Row {
    std::vector<std::string> arguments;
    int status;
    std::string errors;
  };
  const Row rows[] = {
      {{}, 64, "tarvelonix-check: no ledger named\n"},
      {{"--format", "csv"}, 64, "tarvelonix-check: unknown option --format\n"},
      {{"H.LED", ""}, 64, "tarvelonix-check: an empty name is no ledger\n"},
      {{"NONE.LED"}, 2, "tarvelonix-check: NONE.LED: cannot open: "},
      {{"--", "--help"}, 2, "tarvelonix-check: --help: cannot open: "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.errors);
    const RunOutcome run = CheckInProcess(row.arguments);
    EXPECT_EQ(run.status, row.status);
    EXPECT_EQ(StartOf(run.errors, row.errors.size()), row.errors);
    if (row.status == 64) {
      EXPECT_NE(run.errors.find("usage: tarvelonix-check"), std::string::npos);
    }
    EXPECT_EQ(run.output, "");
  }
  const RunOutcome help = CheckProgram({"--help"}, folder.Path());
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(StartOf(help.output, 49), "usage: tarvelonix-check [--quiet] [--] LEDGER...\n");
  EXPECT_NE(help.output.find("Exit status: 0"), std::string::npos);
  const RunOutcome version = CheckProgram({"--version"}, folder.Path());
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output, std::string("tarvelonix-check ") + TARVELONIX_VERSION + "\n");
}

TEST(CheckProgram, SoundLedgersSayNothing) {
  TempFolder folder;
  folder.WriteFile("H.LED", CrLfLines(HouseholdLedgerLines()));
  folder.WriteFile("L.LED", Fixture("long.LED"));
  // LF lines, trailing blanks and a code-26 end mark are no change.
  std::string plain;
  for (const std::string& line : HouseholdLedgerLines()) plain += line + "   \n";
  folder.WriteFile("P.LED", plain + "\x1a");
  const RunOutcome run = CheckInProcess({"H.LED", "P.LED"});
  EXPECT_EQ(run.status, 0) << run.output << run.errors;
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.errors, "");
  // The full ledger, its dates in no order, comes back the same: notes only.
  const RunOutcome full = CheckInProcess({"L.LED"});
  EXPECT_EQ(full.status, 0) << full.output;
  EXPECT_EQ(full.output.find(": warning: "), std::string::npos) << full.output;
  EXPECT_NE(full.output.find("L.LED: note: the ledger is full: it holds 487 entries"),
            std::string::npos)
      << full.output;
  EXPECT_EQ(LinesOf(full.output).back(), "tarvelonix-check: 0 errors, 0 warnings, 5 notes");
}

// Replaces every `from` in `text` by `to`.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The mend of a full ledger, followed as written on the built programs,
// begins the next ledger with the full one's final balance.
TEST(CheckProgram, AFullLedgersMendFollowedBeginsTheNextLedger) {
  using namespace std::chrono;
  TempFolder folder;
  ASSERT_EQ(
      RunProgram(HouseholdYearAnswers(487, 2025y / January / 2), folder.Path(), {"L.LED"}).status,
      0);
  const RunOutcome full = CheckProgram({"L.LED"}, folder.Path());
  const std::vector<std::string> lines = LinesOf(full.output);
  const auto note = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.rfind("L.LED: note: the ledger is full", 0) == 0;
  });
  ASSERT_NE(note, lines.end()) << full.output;
  ASSERT_NE(note + 1, lines.end());
  const std::string lead = "  mend: carry its balance into a new ledger: ";
  ASSERT_EQ(note[1].rfind(lead, 0), 0u) << note[1];
  std::string commands = Replaced(note[1].substr(lead.size()), ", then ", "; ");
  commands = Replaced(commands, "tarvelonix-export ", TARVELONIX_EXPORT_BINARY + std::string(" "));
  commands = Replaced(commands, "tarvelonix ", TARVELONIX_BINARY + std::string(" "));
  const RunOutcome followed = RunCommand({"/bin/sh", "-ec", commands}, "", folder.Path());
  ASSERT_EQ(followed.status, 0) << commands << "\n" << followed.errors;
  const std::vector<std::string> old = LinesOf(folder.ReadFile("L.LED"));
  const std::string next = folder.ReadFile("NEXT.LED");
  ASSERT_GT(LinesOf(next).size(), 4u) << next;
  EXPECT_EQ(LinesOf(next)[4].substr(57, 10), old.back().substr(57, 10));

  // A full ledger whose balance ends below zero cannot be carried as it is.
  folder.WriteFile("N.LED", Fixture("long.LED"));
  const RunOutcome below = CheckProgram({"N.LED"}, folder.Path());
  EXPECT_EQ(below.status, 0);
  EXPECT_NE(below.output.find("  mend: its final balance is below zero, which no new ledger can "
                              "begin with: cut it in two at a date where the balance is not"),
            std::string::npos)
      << below.output;
  EXPECT_EQ(below.output.find("--carry N.LED"), std::string::npos) << below.output;
}

TEST(CheckProgram, TwoFaultsAreBothNamedWithTheProgramsOwnRefusal) {
  TempFolder folder;
  std::vector<std::string> lines = HouseholdLedgerLines();
  lines[9] = EntryLineText("01/05/89", "d1001  ", "       .00", "    -45.50", "    454.50");
  lines[11] = EntryLineText("01/12/89", "D1002  ", "       .00", "    304,75", "   1399.75");
  folder.WriteFile("H.LED", CrLfLines(lines));
  const RunOutcome run = CheckInProcess({"H.LED"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(
      run.output,
      "H.LED:10:19: error: the code \"d1001\" begins with neither D nor C (tarvelonix: "
      "\"Transaction no.does not begin with D or C. Correct trans no. on date: 01/05/89\")\n" +
          lines[9] +
          "\n"
          "                  ^\n"
          "  mend: begin the code with a capital D (a debit) or C (a credit)\n"
          "H.LED:12:51: error: the debit holds ',', which is no digit, blank or point "
          "(tarvelonix: \"Error found in file. Non-numerical character. Check file and "
          "correct.\")\n" +
          lines[11] +
          "\n"
          "                                                  ^\n"
          "  mend: write the debit in columns 44 to 53 with digits and one point only\n"
          "tarvelonix-check: 2 errors, 0 warnings, 0 notes\n");
  // The dialogue names the first of them, as the check's first error quotes it.
  const RunOutcome dialogue = RunProgram(Typed({"OLD", "H.LED"}), folder.Path());
  EXPECT_EQ(dialogue.status, 2);
  EXPECT_NE(dialogue.output.find("Correct trans no. on date: 01/05/89"), std::string::npos);
}

// A column of digits and one point can still hold no amount the ledger can
// show: the figure it is held as is past the column. Its mend must not ask
// for the digits and the point it already has.
TEST(CheckProgram, AFigurePastTheColumnIsToldByTheFigureItIsHeldAs) {
  struct Row {
    const char* why;
    int line;
    std::size_t column;
    std::string field;
    std::string mend;
  };
  const Row rows[] = {
      {"a beginning balance that rounds up past the column", 4, 57, "9999999.99",
       "  mend: the ledger holds 9999999.99 as 10000000.00, more than columns 58 to 67 show: "
       "write a beginning balance below that\n"},
      {"a debit that rounds up past the column", 9, 43, "9999999.75",
       "  mend: the ledger holds 9999999.75 as 10000000.00, more than columns 44 to 53 show: "
       "write a debit below that\n"},
      {"a credit of two points", 10, 29, "  12.34.56",
       "  mend: write the credit in columns 30 to 39 with digits and one point only\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    TempFolder folder;
    std::vector<std::string> lines = HouseholdLedgerLines();
    lines[static_cast<std::size_t>(row.line)].replace(row.column, 10, row.field);
    folder.WriteFile("H.LED", CrLfLines(lines));
    const RunOutcome run = CheckInProcess({"H.LED"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.output.find(row.mend), std::string::npos) << run.output;
    // The program refuses the same ledger.
    EXPECT_EQ(RunProgram(Typed({"OLD", "H.LED"}), folder.Path()).status, 2);
  }
}

// --quiet shows the errors alone: no warning, no note, no summary; the
// status is what it is without it.
TEST(CheckProgram, QuietShowsTheErrorsOnly) {
  TempFolder folder;
  std::vector<std::string> refused = HouseholdLedgerLines();
  refused[11].replace(43, 10, "    304,75");
  folder.WriteFile("E.LED", CrLfLines(refused));
  std::vector<std::string> changed = HouseholdLedgerLines();
  changed[10].replace(57, 10, "   1704.05");
  changed[10].replace(18, 7, "CHK108 ");
  folder.WriteFile("W.LED", CrLfLines(changed));
  const RunOutcome loud = CheckInProcess({"W.LED", "E.LED"});
  const RunOutcome quiet = CheckInProcess({"--quiet", "W.LED", "E.LED"});
  EXPECT_EQ(loud.status, 2);
  EXPECT_EQ(quiet.status, 2);
  EXPECT_EQ(LinesOf(loud.output).back(), "tarvelonix-check: 1 error, 1 warning, 1 note");
  const std::vector<std::string> heads = FindingHeads(quiet.output);
  ASSERT_EQ(heads.size(), 1u) << quiet.output;
  EXPECT_EQ(StartOf(heads[0], 19), "E.LED:12:51: error:");
  EXPECT_EQ(quiet.output.find("tarvelonix-check:"), std::string::npos) << quiet.output;
  EXPECT_EQ(CheckInProcess({"--quiet", "W.LED"}).status, 1);
  EXPECT_EQ(CheckInProcess({"--quiet", "W.LED"}).output, "");
  EXPECT_EQ(CheckInProcess({"--quiet=yes", "W.LED"}).status, 64);
}

TEST(CheckProgram, OneTypoInALongLedgerIsFoundByLineAndColumn) {
  TempFolder folder;
  std::vector<std::string> lines = LinesOf(Fixture("long.LED"));
  ASSERT_EQ(lines.size(), 499u);
  // A letter l typed for the digit 1 in a debit near the end of the ledger.
  std::size_t at = 379;
  while (at < 490 &&
         (lines[at][18] != 'D' || lines[at].substr(43, 10).find('1') == std::string::npos)) {
    ++at;
  }
  ASSERT_LT(at, 490u);
  std::string& typo = lines[at];
  const std::size_t one = typo.find('1', 43);
  typo[one] = 'l';
  folder.WriteFile("L.LED", CrLfLines(lines));
  const RunOutcome run = CheckProgram({"L.LED"}, folder.Path());
  EXPECT_EQ(run.status, 2);
  const std::vector<std::string> found = LinesOf(run.output);
  ASSERT_EQ(found.size(), 5u) << run.output;
  EXPECT_EQ(found[4], "tarvelonix-check: 1 error, 0 warnings, 0 notes");
  EXPECT_EQ(found[0].substr(0, found[0].find(" (")),
            "L.LED:" + std::to_string(at + 1) + ":" + std::to_string(one + 1) +
                ": error: the debit holds 'l', which is no digit, blank or point");
  EXPECT_EQ(found[1], typo);
  EXPECT_EQ(found[2], std::string(one, ' ') + "^");
}

// Each edit the old road accepts but changes at the next WRITE, with the
// line the warning must name.
TEST(CheckProgram, EverySilentChangeIsAWarningOnItsLine) {
  struct Row {
    const char* why;
    std::function<void(std::vector<std::string>&)> edit;
    std::vector<std::string> heads;  // the start of each finding's first line
  };
  const Row rows[] = {
      {"one separator before TOTALS deleted: the last entry is dropped",
       [](std::vector<std::string>& l) { l.erase(l.begin() + 12); },
       // The totals lose its debit: told with the entry, not figure by figure.
       {"H.LED:12:19: warning: an entry line stands where the two separator lines before TOTALS "
        "belong: it is read as a separator, and the entry is dropped for good; the totals on line "
        "14 are worked out without it",
        "H.LED:14:7: warning: the TOTALS line's date"}},
      {"both separators deleted: two entries dropped",
       [](std::vector<std::string>& l) { l.erase(l.begin() + 12, l.begin() + 14); },
       {"H.LED:11:19: warning: an entry line stands", "H.LED:12:19: warning: an entry line stands",
        "H.LED:13:7: warning: the TOTALS line's date"}},
      {"a debit moved into the credit column",
       [](std::vector<std::string>& l) {
         l[9] = EntryLineText("01/05/89", "D1001  ", "     45.50", "       .00", "    454.50");
       },
       {"H.LED:10:44: warning: the debit is 0.00, but the balances shown were worked out with a "
        "debit of 45.50 (they move by it here); continuing the ledger works out the balances and "
        "totals "
        "of lines 10-15 again from 0.00",
        "H.LED:10:30: warning: the credit column is not read"}},
      {"a header line deleted: balance 0, first entry buried",
       [](std::vector<std::string>& l) { l.erase(l.begin() + 3); },
       {"H.LED:5:58: warning: line 5 is no BEGINNING BALANCE line, yet the beginning balance is "
        "read from its columns 58 to 67; the balances and totals of lines 10-14 are worked out "
        "again from what is read",
        "H.LED:9:7: warning: an entry line among the nine header lines"}},
      {"a balance changed by hand",
       [](std::vector<std::string>& l) { l[10].replace(57, 10, "   1704.05"); },
       {"H.LED:11:58: warning: the balance shows \"1704.05\"; continuing the ledger gives "
        "\"1704.50\""}},
      {"a total changed by hand",
       [](std::vector<std::string>& l) { l[14].replace(29, 10, "   1250.50"); },
       {"H.LED:15:30: warning: the total of credits shows \"1250.50\"; continuing the ledger "
        "gives \"1250.00\""}},
      {"a note after the TOTALS figures",
       [](std::vector<std::string>& l) { l[14] += "  checked"; },
       {"H.LED:15:68: warning: columns 68 to 76 are no part of the TOTALS line"}},
      {"a header line longer than 80 columns",
       [](std::vector<std::string>& l) { l[0] += std::string(50, ' ') + "and more"; },
       {"H.LED:1:81: warning: columns 81 to 93 lie beyond the 80 columns"}},
      {"text beyond the first 1024 bytes of a header line",
       [](std::vector<std::string>& l) { l[0] += std::string(1100, ' ') + "note   "; },
       {"H.LED:1:81: warning: columns 81 to 1139 lie beyond the 80 columns a line keeps"}},
      {"text beyond the first 1024 bytes of an entry line",
       [](std::vector<std::string>& l) { l[9] += std::string(1100, ' ') + "x"; },
       {"H.LED:10:68: warning: columns 68 to 1168 are no part of an entry line"}},
      {"an amount without a point",
       [](std::vector<std::string>& l) { l[9].replace(43, 10, "      4550"); },
       {"H.LED:10:44: warning: the debit \"4550\" is written back as \"45.50\" (with no point"}},
      {"a carriage return inside a line",
       [](std::vector<std::string>& l) { l[10] += "\rnote"; },
       {"H.LED:11:68: warning: a carriage return in column 68 ends the line"}},
      {"bytes of code 0 after the TOTALS line",
       [](std::vector<std::string>& l) { l.push_back(std::string(3, '\0')); },
       {"H.LED:16:1: warning: bytes after the TOTALS line"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    TempFolder folder;
    std::vector<std::string> lines = HouseholdLedgerLines();
    row.edit(lines);
    std::string text = CrLfLines(lines);
    if (lines.back().find('\0') != std::string::npos) text.resize(text.size() - 2);
    folder.WriteFile("H.LED", text);
    const RunOutcome run = CheckInProcess({"H.LED"});
    EXPECT_EQ(run.status, 1) << run.output;
    const std::vector<std::string> heads = FindingHeads(run.output);
    EXPECT_EQ(heads.size(), row.heads.size()) << run.output;
    if (heads.size() != row.heads.size()) continue;
    for (std::size_t i = 0; i < heads.size(); ++i) {
      EXPECT_EQ(StartOf(heads[i], row.heads[i].size()), row.heads[i]);
    }
  }
}

// A ledger the program wrote itself can still change: an amount of more than
// seven digits is shown rounded, and continuing it works from what is shown.
TEST(CheckProgram, LargeAmountsThatTheProgramWroteWarnOfTheirBalances) {
  TempFolder folder;
  ASSERT_EQ(RunProgram(Typed({"NEW", "B.LED", "BIG", "B1", "1/1/90", "0", "1/2/90", "C1",
                              "1234567.4", "1/3/90", "C2", "1234567.4", "WRITE"}),
                       folder.Path())
                .status,
            0);
  const RunOutcome run = CheckInProcess({"B.LED"});
  EXPECT_EQ(run.status, 1) << run.output;
  const std::vector<std::string> heads = FindingHeads(run.output);
  ASSERT_FALSE(heads.empty()) << run.output;
  // Rounded figures add up to no cause: told line by line, the first naming the run.
  ASSERT_GE(heads.size(), 2u) << run.output;
  EXPECT_EQ(heads[0],
            "B.LED:11:58: warning: the balances and totals shown on lines 11-14 are not those "
            "continuing the ledger gives, and no single missing entry, changed amount or beginning "
            "balance accounts for them; the difference begins here");
  EXPECT_EQ(heads[1],
            "B.LED:11:58: warning: the balance shows \"2469135.00\"; continuing the ledger gives "
            "\"2469134.00\"");
}

TEST(CheckProgram, RecoveryCopiesBesideTheLedgerAreNotes) {
  TempFolder folder;
  folder.WriteFile("H.LED", CrLfLines(HouseholdLedgerLines()));
  std::vector<std::string> more = HouseholdLedgerLines();
  more.insert(more.begin() + 12,
              EntryLineText("01/15/89", "C      ", "     20.00", "       .00", "   1419.75"));
  folder.WriteFile("H.LED.unsaved", CrLfLines(more));
  folder.WriteFile("H.LED.unsaved.1", "no ledger\r\n");
  const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, folder.PathOf("H.LED.unsaved").c_str(), times, 0), 0);
  // The newest copy is told first.
  const timespec older[2] = {{999999000, 0}, {999999000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, folder.PathOf("H.LED.unsaved.1").c_str(), older, 0), 0);
  const RunOutcome run = CheckInProcess({"H.LED"});
  EXPECT_EQ(run.status, 0);
  const std::vector<std::string> found = LinesOf(run.output);
  ASSERT_EQ(found.size(), 5u) << run.output;
  EXPECT_EQ(found[4], "tarvelonix-check: 0 errors, 0 warnings, 2 notes");
  char when[32];
  const time_t seconds = 1000000000;
  std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", std::localtime(&seconds));
  EXPECT_EQ(found[0], std::string("H.LED: note: recovery copy H.LED.unsaved, written ") + when +
                          ", holds 1 entry that the ledger lacks");
  EXPECT_EQ(found[1],
            "  mend: look at it with: tarvelonix-check H.LED.unsaved; diff H.LED "
            "H.LED.unsaved");
  EXPECT_EQ(StartOf(found[2], 45), "H.LED: note: recovery copy H.LED.unsaved.1, w");
  EXPECT_NE(found[2].find("which tarvelonix would refuse"), std::string::npos);
}

// Every copy beside the ledger is told, the newest first, whatever its
// number; a symbolic link under a copy's name is none.
TEST(CheckProgram, EveryRecoveryCopyIsToldNewestFirst) {
  TempFolder folder;
  folder.WriteFile("H.LED", CrLfLines(HouseholdLedgerLines()));
  const int order[10] = {9, 7, 3, 5, 1, 8, 2, 6, 4, 0};  // newest first
  std::vector<std::string> expected;
  for (int k = 0; k < 10; ++k) {
    const std::string name =
        order[k] == 0 ? "H.LED.unsaved" : "H.LED.unsaved." + std::to_string(order[k]);
    folder.WriteFile(name, CrLfLines(HouseholdLedgerLines()));
    const timespec times[2] = {{1000000900 - 10 * k, 0}, {1000000900 - 10 * k, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, folder.PathOf(name).c_str(), times, 0), 0);
    expected.push_back(name);
  }
  ASSERT_EQ(symlink("H.LED", folder.PathOf("H.LED.unsaved.10").c_str()), 0);
  const RunOutcome run = CheckInProcess({"H.LED"});
  EXPECT_EQ(run.status, 0) << run.output;
  std::vector<std::string> told;
  const std::string note = "H.LED: note: recovery copy ";
  for (const std::string& line : LinesOf(run.output)) {
    if (line.rfind(note, 0) == 0)
      told.push_back(line.substr(note.size(), line.find(',') - note.size()));
  }
  EXPECT_EQ(told, expected) << run.output;
  EXPECT_EQ(LinesOf(run.output).back(), "tarvelonix-check: 0 errors, 0 warnings, 10 notes");

  TempFolder linked;
  linked.WriteFile("L.LED", CrLfLines(HouseholdLedgerLines()));
  linked.WriteFile("elsewhere", CrLfLines(HouseholdLedgerLines()));
  ASSERT_EQ(symlink("elsewhere", linked.PathOf("L.LED.unsaved").c_str()), 0);
  const RunOutcome plain = CheckInProcess({"L.LED"});
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.output, "") << plain.output;
}

// The entries a copy holds that the ledger lacks are counted as entries,
// not as places: a ledger that lost its first entry line since (and so has
// warnings) lacks that entry and the one the copy added, not all four.
TEST(CheckProgram, RecoveryCopyCountsTheEntriesTheLedgerTrulyLacks) {
  TempFolder folder;
  std::vector<std::string> lines = HouseholdLedgerLines();
  std::vector<std::string> more = lines;
  more.insert(more.begin() + 12,
              EntryLineText("01/15/89", "C      ", "     20.00", "       .00", "   1419.75"));
  lines.erase(lines.begin() + 9);
  folder.WriteFile("H.LED", CrLfLines(lines));
  folder.WriteFile("H.LED.unsaved", CrLfLines(more));
  const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, folder.PathOf("H.LED.unsaved").c_str(), times, 0), 0);
  const RunOutcome run = CheckInProcess({"H.LED"});
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("H.LED.unsaved, written "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(", holds 2 entries that the ledger lacks\n"), std::string::npos)
      << run.output;
}

// A copy written a moment ago may be one a commit in place is about to
// remove, and is looked at again; one dated years ahead is waited for no
// longer than that.
TEST(CheckProgram, CopyDatedAheadOfTheClockHoldsTheCheckUpNoLonger) {
  TempFolder folder;
  folder.WriteFile("H.LED", CrLfLines(HouseholdLedgerLines()));
  folder.WriteFile("H.LED.unsaved", CrLfLines(HouseholdLedgerLines()));
  const timespec ahead[2] = {{4102444800, 0}, {4102444800, 0}};  // 2100-01-01
  ASSERT_EQ(utimensat(AT_FDCWD, folder.PathOf("H.LED.unsaved").c_str(), ahead, 0), 0);
  const RunOutcome run =
      RunCommand({"timeout", "10", TARVELONIX_CHECK_BINARY, "H.LED"}, "", folder.Path());
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_NE(run.output.find("H.LED: note: recovery copy H.LED.unsaved, written 2"),
            std::string::npos)
      << run.output;
}

// A copy this reader may not open is no copy the program would refuse: the
// note says why it was not read.
TEST(CheckProgram, RecoveryCopyThatTheReaderMayNotOpenIsToldSo) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the copy another owner";
  bool possible = false;
  std::vector<std::string> command = UnprivilegedWrapper(possible);
  if (!possible) GTEST_SKIP() << "setpriv cannot change users here";
  TempFolder folder;
  ASSERT_EQ(chmod(folder.Path().c_str(), 0755), 0);
  folder.WriteFile("H.LED", CrLfLines(HouseholdLedgerLines()));
  ASSERT_EQ(chmod(folder.PathOf("H.LED").c_str(), 0644), 0);
  folder.WriteFile("H.LED.unsaved", CrLfLines(HouseholdLedgerLines()));
  ASSERT_EQ(chmod(folder.PathOf("H.LED.unsaved").c_str(), 0600), 0);
  command.insert(command.end(), {TARVELONIX_CHECK_BINARY, "H.LED"});
  const RunOutcome run = RunCommand(command, "", folder.Path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.errors, "");
  const std::vector<std::string> found = LinesOf(run.output);
  ASSERT_EQ(found.size(), 3u) << run.output;
  EXPECT_EQ(StartOf(found[0], 49), "H.LED: note: recovery copy H.LED.unsaved, written");
  EXPECT_NE(found[0].find(", which cannot be read here: cannot open: access denied or file locked"),
            std::string::npos)
      << found[0];
}

TEST(CheckProgram, LedgerKeepsItsBytesAndTimesAlsoWhileARunHoldsIt) {
  TempFolder folder;
  std::vector<std::string> lines = HouseholdLedgerLines();
  // A balance off by .05 gives the check something to report, which shows that it did read the
  // ledger whose times are compared below.
  lines[11].replace(57, 10, "   1399.70");
  const std::string bytes = CrLfLines(lines);
  folder.WriteFile("H.LED", bytes);
  ProgramSession session(folder.Path());
  session.Type("OLD\r\nH.LED\r\n");
  // The prompt for a date comes once the ledger is read. Setting the times before that would let
  // the program's own read change the access time.
  ASSERT_TRUE(session.WaitForOutput("Enter date of transaction."));
  // An old time for both once the run has read it, so that a read by the
  // check that updated the access time would show.
  const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  // The old access time matters on mounts with relatime, where a read updates it if it is no later
  // than the modification time or over a day old.
  ASSERT_EQ(utimensat(AT_FDCWD, folder.PathOf("H.LED").c_str(), old, 0), 0);
  struct stat before {};
  // Taken after the times are set, since setting them moves the change time to now. No call can
  // set the change time back at will, so it would give away a write whose modification time was
  // restored.
  ASSERT_EQ(stat(folder.PathOf("H.LED").c_str(), &before), 0);
  const RunOutcome run = CheckProgram({"H.LED"}, folder.Path());
  EXPECT_EQ(run.status, 1) << run.errors;
  EXPECT_EQ(StartOf(run.output, 29), "H.LED:12:58: warning: the bal");
  struct stat after {};
  ASSERT_EQ(stat(folder.PathOf("H.LED").c_str(), &after), 0);
  EXPECT_EQ(folder.ReadFile("H.LED"), bytes);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_ctim.tv_sec, before.st_ctim.tv_sec);
  EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
  EXPECT_EQ(after.st_atim.tv_sec, before.st_atim.tv_sec);
  // The check must leave no file of its own beside the ledger.
  EXPECT_EQ(folder.Listing(), "H.LED\n");
  session.Type("END\r\n");
  EXPECT_EQ(session.Finish().status, 0);
}

// The check waits, as the export does, while a commit in place holds its
// write lock for the instant of the write, so it never judges half a text;
// it takes no run's lock, so a ledger open in a run is checked all the same
// (above), and it holds only one descriptor of the ledger at a time.
TEST(CheckProgram, WaitsOutACommitInPlaceAndTakesNoRunsLock) {
  TempFolder folder;
  folder.WriteFile("H.LED", CrLfLines(HouseholdLedgerLines()));
  const int fd = ::open(folder.PathOf("H.LED").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  struct flock exclusive {};
  exclusive.l_type = F_WRLCK;
  exclusive.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &exclusive), 0);
  // Still waiting when the timeout ends it: no finding was told meanwhile.
  const RunOutcome held =
      RunCommand({"timeout", "0.5", TARVELONIX_CHECK_BINARY, "H.LED"}, "", folder.Path());
  EXPECT_EQ(held.status, 124) << held.output << held.errors;
  EXPECT_EQ(held.output, "");
  ::close(fd);
  EXPECT_EQ(CheckProgram({"H.LED"}, folder.Path()).status, 0);
  if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace here";
  std::vector<std::string> command =
      Strace(folder.PathOf("trace"), {"-f", "-e", "trace=flock,fcntl,openat,open,close"});
  command.push_back(TARVELONIX_CHECK_BINARY);
  command.push_back("H.LED");
  ASSERT_EQ(RunCommand(command, "", folder.Path()).status, 0);
  const std::string trace = folder.ReadFile("trace");
  EXPECT_EQ(trace.find("flock("), std::string::npos) << trace;
  EXPECT_NE(trace.find("F_OFD_SETLKW, {l_type=F_RDLCK"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("F_WRLCK"), std::string::npos) << trace;
  // Every opening of the ledger is closed before the next one.
  int open = 0;
  for (const std::string& line : LinesOf(trace)) {
    if (line.find("\"H.LED\"") != std::string::npos && line.find(" = 3") != std::string::npos) {
      ++open;
    }
    if (line.find("close(3)") != std::string::npos) open = 0;
    EXPECT_LE(open, 1) << trace;
  }
}

// A run stopped inside its commit in place, the write lock held, the copy
// beside the ledger and the text not yet written: the check of the ledger's
// other name waits rather than judge it or tell the copy, and once the run
// goes on and ends, finds the ledger whole and no copy.
TEST(CheckProgram, RunStoppedInsideItsWriteInPlaceIsWaitedOut) {
  if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace here";
  TempFolder folder;
  std::vector<std::string> lines = HouseholdLedgerLines();
  folder.WriteFile("H.LED", CrLfLines(lines));
  ASSERT_EQ(::link(folder.PathOf("H.LED").c_str(), folder.PathOf("H2.LED").c_str()), 0);
  // The ledger grows, so room is reserved first: the stop comes there.
  const std::string script =
      "printf 'OLD\\r\\nH.LED\\r\\n1/15/89\\r\\nD9\\r\\n1.00\\r\\nWRITE\\r\\n' | "
      "strace -f -qq -o trace -e trace=fallocate -e inject=fallocate:signal=SIGSTOP "
      "\"$0\" >/dev/null 2>&1 & tracer=$!\n"
      // Stopped where the signal was injected, not at the tracer's start.
      "for i in $(seq 200); do run=$(pgrep -P $tracer); "
      "grep -q fallocate trace 2>/dev/null && grep -qP '^State:\\t[tT]' /proc/$run/status "
      "2>/dev/null && break; sleep 0.05; done\n"
      "[ -e H.LED.unsaved ] && echo copy-beside\n"
      "timeout 1 \"$1\" H2.LED; echo \"while-stopped $?\"\n"
      "timeout 1 \"$1\" H.LED; echo \"beside its copy $?\"\n"
      // Whatever happened above, the run is let go on, so no stopped run stays behind.
      "run=${run:-$(pgrep -P $tracer)}; kill -CONT $run 2>/dev/null; wait $tracer\n"
      "\"$1\" H2.LED; echo \"after $?\"\n"
      "\"$1\" H.LED; echo \"after $?\"\n";
  const RunOutcome run = RunCommand(
      {"bash", "-c", script, TARVELONIX_BINARY, TARVELONIX_CHECK_BINARY}, "", folder.Path());
  EXPECT_EQ(run.output, "copy-beside\nwhile-stopped 124\nbeside its copy 124\nafter 0\nafter 0\n")
      << run.errors;
  EXPECT_EQ(folder.Listing(), "H.LED\nH2.LED\ntrace\n");
}

}  // namespace
}  // namespace tarvelonix::testing
