// The built program as a command of the system: --help, --version and --,
// and the exit status a script reads after each way a run can end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program_session.h"
#include "support/sample_ledgers.h"
#include "support/scripted_run.h"
#include "support/temp_folder.h"

namespace tarvelonix::testing {
namespace {

const std::string Household = CrLfLines(HouseholdLedgerLines());
// The answers a new ledger asks for after its file name, in the order of the questions: account
// name, account I.D., opening date and beginning balance.
const std::vector<std::string> NewHeader = {"NAME", "ID", "01/02/89", "500"};

// The first list is taken by value, so NewHeader can be extended without being changed. Calls nest
// from the inside: NEW and a name, then the four header answers, then END or WRITE.
std::vector<std::string> With(std::vector<std::string> first,
                              const std::vector<std::string>& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

TEST(CommandLine, HelpAndVersionAnswerAloneAndTouchNothing) {
  const struct {
    const char* why;
    std::vector<std::string> arguments;
    const char* firstLine;
  } rows[] = {
      {"--help", {"--help"}, "Usage: tarvelonix [--] [FILE-NAME...]\n"},
      {"--help with file names", {"--help", "A.LED", "B.LED"}, "Usage: tarvelonix"},
      {"--help before --version", {"--help", "--version"}, "Usage: tarvelonix"},
      {"--version", {"--version"}, "tarvelonix " TARVELONIX_VERSION "\n"},
      {"--version with file names", {"--version", "A.LED"}, "tarvelonix " TARVELONIX_VERSION "\n"},
      {"--version before --help", {"--version", "--help"}, "tarvelonix " TARVELONIX_VERSION "\n"},
  };
  std::string help;
  std::string version;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    TempFolder folder;
    // Answers that would create a ledger, were a dialogue started.
    const RunOutcome run =
        RunProgram(Typed(With({"NEW", "A.LED"}, NewHeader)), folder.Path(), row.arguments);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    // Searching backwards from position 0 can match only at the start, so a result of 0 means that
    // the output begins with this text.
    EXPECT_EQ(run.output.rfind(row.firstLine, 0), 0u) << run.output;
    EXPECT_EQ(run.output.find("WELCOME"), std::string::npos);
    EXPECT_EQ(folder.Listing(), "");
    // The first argument decides which answer the row must give. The first row of each kind fills
    // the empty string and becomes the reference for the later ones, so the row with the option
    // alone should stay first.
    std::string& same = row.arguments[0] == "--help" ? help : version;
    if (same.empty()) same = run.output;
    EXPECT_EQ(run.output, same);  // further arguments change nothing
  }
  EXPECT_NE(help.find("man tarvelonix"), std::string::npos);
  EXPECT_NE(help.find("\n2 when the old ledger was refused"), std::string::npos);
  EXPECT_NE(version.find("\nCopyright 2026 TARVELONIX LEDGER SOFTWARE"), std::string::npos);
}

TEST(CommandLine, VersionIsTheOneTheGreetingShows) {
  TempFolder folder;
  const RunOutcome version = RunProgram("", folder.Path(), {"--version"});
  const RunOutcome greeting = RunProgram("", folder.Path());
  // The program name and the blank after it are 11 characters, and what follows up to the line end
  // is the number. This answer ends its lines with a plain \n, unlike the greeting's \r\n; a
  // carriage return would stay in the number and fail the comparison.
  const std::string number = version.output.substr(0, version.output.find('\n')).substr(11);
  EXPECT_EQ(number, TARVELONIX_VERSION);
  EXPECT_NE(greeting.output.find("WELCOME TO TARVELONIX " + number + "\r\n"), std::string::npos);
}

TEST(CommandLine, EveryOtherArgumentIsAFileNameForABlankAnswer) {
  const struct {
    const char* why;
    std::vector<std::string> arguments;
    const char* created;
  } rows[] = {
      {"-- passed over, --help named", {"--", "--help"}, "--help"},
      {"-- passed over, --version named", {"--", "--version"}, "--version"},
      {"only the first -- is passed over", {"--", "--"}, "--"},
      {"a name after -- may be an option's", {"--", "--replay"}, "--replay"},
      {"a short unknown option is a name", {"-x"}, "-x"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    TempFolder folder;
    const RunOutcome run = RunProgram(Typed(With({"NEW", ""}, With(NewHeader, {"END"}))),
                                      folder.Path(), row.arguments);
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.output.find("WELCOME TO TARVELONIX"), std::string::npos);
    EXPECT_EQ(folder.Listing(), std::string(row.created) + "\n");
  }
}

// An argument that begins with -- before an argument -- is an option, and
// one the program does not know is no ledger name: a run with a mistyped or
// unknown option must never make a ledger named after it.
TEST(CommandLine, UnknownOptionsAndWrongReplaysAreUsageErrorsThatTouchNothing) {
  const struct {
    const char* why;
    std::vector<std::string> arguments;
    const char* fault;
  } rows[] = {
      {"an unknown long option", {"--foo"}, "tarvelonix: --foo is no option"},
      {"an unknown option after a name",
       {"X.LED", "--replay=yes"},
       "tarvelonix: --replay=yes is no option"},
      {"--replace without --replay",
       {"--replace", "X.LED"},
       "tarvelonix: --replace is an option of --replay"},
      {"--replay without a name", {"--replay"}, "tarvelonix: --replay takes the name of one"},
      {"--replay with two names",
       {"--replay", "A.LED", "B.LED"},
       "tarvelonix: --replay takes the name of one"},
      // Cut to its first 80 characters, it would name another file.
      {"--replay of a name longer than a name keeps",
       {"--replay", std::string(78, 'A') + ".LED"},
       "tarvelonix: --replay takes a ledger name of at most 80 characters"},
      {"--replay --replace of a name longer than a name keeps",
       {"--replay", "--replace", std::string(78, 'A') + ".LED"},
       "tarvelonix: --replay takes a ledger name of at most 80 characters"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    TempFolder folder;
    const RunOutcome run = RunProgram(Typed(With({"NEW", ""}, With(NewHeader, {"WRITE"}))),
                                      folder.Path(), row.arguments);
    EXPECT_EQ(run.status, 64);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors.rfind(row.fault, 0), 0u) << run.errors;
    EXPECT_NE(run.errors.find("\nUsage: tarvelonix"), std::string::npos) << run.errors;
    EXPECT_EQ(folder.Listing(), "");
  }
}

TEST(CommandLine, OptionsMayStandAnywhereBeforeTheEndOfOptions) {
  const struct {
    const char* why;
    std::vector<std::string> arguments;
    const char* firstLine;
  } rows[] = {
      {"--help after a name", {"X.LED", "--help"}, "Usage: tarvelonix"},
      {"--version after --replay", {"--replay", "X.LED", "--version"}, "tarvelonix "},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    TempFolder folder;
    const RunOutcome run =
        RunProgram(Typed(With({"NEW", ""}, NewHeader)), folder.Path(), row.arguments);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output.rfind(row.firstLine, 0), 0u) << run.output;
    EXPECT_EQ(folder.Listing(), "");
  }
}

TEST(CommandLine, HelpThatCannotBeWrittenIsAFailure) {
  TempFolder folder;
  CommandRun run;
  run.command = {TARVELONIX_BINARY, "--help"};
  run.folder = folder.Path();
  // On Linux every write to this device fails as if the disk were full, so the help text cannot be
  // delivered.
  run.outputPath = "/dev/full";
  EXPECT_EQ(RunCommand(run, "").status, 1);
}

// An old ledger with one line changed, or cut, or made longer.
std::string Refused(void (*change)(std::vector<std::string>&)) {
  // Changes count lines and characters from 0: l[10][18] is column 19 of the eleventh line, where
  // the code of an entry begins.
  std::vector<std::string> lines = HouseholdLedgerLines();
  change(lines);
  return CrLfLines(lines);
}

TEST(ExitStatus, RefusedOldLedgerIsTwoAndLeftAsItWas) {
  // Each row spoils one thing. Index 50 is column 51, inside the debit field (44 to 53), and index
  // 58 is column 59, inside the balance field (58 to 67). The size is checked too: 11 lines are
  // too few, and 490 more on top of the ledger's own exceed 500.
  const struct {
    const char* why;
    std::string ledger;
    const char* message;
  } rows[] = {
      {"a code that is neither C nor D",
       Refused([](std::vector<std::string>& l) { l[10][18] = 'X'; }),
       "Transaction no.does not begin with D or C."},
      {"a letter in an amount", Refused([](std::vector<std::string>& l) { l[9][50] = 'A'; }),
       "Non-numerical character."},
      {"a minus sign in the beginning balance",
       Refused([](std::vector<std::string>& l) { l[4][58] = '-'; }), "Non-numerical character."},
      {"fewer than twelve lines", Refused([](std::vector<std::string>& l) { l.resize(11); }),
       "Too few lines for a ledger."},
      {"no TOTALS line at the end", Refused([](std::vector<std::string>& l) { l.pop_back(); }),
       "TOTALS line not found."},
      {"more than 500 lines",
       Refused([](std::vector<std::string>& l) { l.insert(l.begin() + 10, 490, l[9]); }),
       "More lines than a ledger can hold."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    TempFolder folder;
    folder.WriteFile("H.LED", row.ledger);
    // The answers after the file name would add a credit and write the ledger if the reload
    // accepted it, so the unchanged file below shows that they had no effect.
    const RunOutcome run =
        RunProgram(Typed({"OLD", "H.LED", "01/20/89", "C9", "100", "WRITE"}), folder.Path());
    EXPECT_EQ(run.status, 2);
    // The console tells the refusal; the error output only points at the check.
    EXPECT_EQ(run.errors, "tarvelonix: tarvelonix-check H.LED shows the line at fault\r\n");
    // The message, then the closing notice, as a run that was not refused.
    const std::size_t told = run.output.find(row.message);
    EXPECT_NE(told, std::string::npos);
    EXPECT_LT(told, run.output.find("OTHER VERSIONS OF TARVELONIX ARE AVAILIABLE."));
    EXPECT_EQ(folder.ReadFile("H.LED"), row.ledger);
    EXPECT_EQ(folder.Listing(), "H.LED\n");
  }
}

TEST(ExitStatus, RunsEndedAsAskedAreZeroAndFatalStopsOne) {
  // In the fifth row NEW cannot open H.LED, which is already there, so the dialogue asks again and
  // the remaining answers go to N.LED; a failed opening does not spoil the status. In the last row
  // the input ends at the question for the transaction code, which is a fatal stop.
  const struct {
    const char* why;
    std::vector<std::string> typed;
    int status;
  } rows[] = {
      {"END on an old ledger", {"OLD", "H.LED", "END"}, 0},
      {"WRITE on an old ledger", {"OLD", "H.LED", "01/20/89", "C9", "100", "WRITE"}, 0},
      {"END on a new ledger", With({"NEW", "N.LED"}, With(NewHeader, {"END"})), 0},
      {"WRITE on a new ledger", With({"NEW", "N.LED"}, With(NewHeader, {"WRITE"})), 0},
      {"a failed opening, then END",
       With({"NEW", "H.LED", "NEW", "N.LED"}, {"N", "I", "1", "1", "END"}), 0},
      {"the answers run out", {"OLD", "H.LED", "01/20/89"}, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    TempFolder folder;
    folder.WriteFile("H.LED", Household);
    const RunOutcome run = RunProgram(Typed(row.typed), folder.Path());
    EXPECT_EQ(run.status, row.status) << run.errors;
  }
}

TEST(ExitStatus, FullOldLedgerWrittenAtOnceIsZero) {
  // 487 entries: the reload continues at entry 488, past the last one the
  // console takes, and the ledger is written back without a question.
  std::vector<std::string> lines = HouseholdLedgerLines();
  lines.insert(lines.begin() + 10, 484, lines[9]);
  TempFolder folder;
  folder.WriteFile("H.LED", CrLfLines(lines));
  // Only two answers are typed, so a question after the reload would find the input at its end and
  // give status 1, like the last row of the test above.
  const RunOutcome run = RunProgram(Typed({"OLD", "H.LED"}), folder.Path());
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.output.find("Enter date of transaction."), std::string::npos);
}

TEST(ExitStatus, ErrorOutputThatTakesNothingMakesTheStatusOne) {
  const struct {
    const char* why;
    std::vector<std::string> typed;
    int status;
    bool copyBeside = false;  // a recovery copy beside H.LED, named at the opening
    bool failOnce = false;    // the error output a file whose first write fails
    // "": /dev/full; "file": a file that takes everything; "closed": 2>&-
    std::string errorOutput = "";
  } rows[] = {
      // The ledger bound to the error output: its lines have nowhere to go.
      {"a ledger written to ERR", With({"NEW", "ERR"}, With(NewHeader, {"WRITE"})), 1},
      {"a fatal stop, its message lost", {"OLD", "H.LED"}, 1},
      {"nothing for the error output", {"OLD", "H.LED", "END"}, 0},
      {"a refused ledger, nothing for the error output", {"OLD", "BAD.LED"}, 2},
      // The notice that names a copy the user may have forgotten is lost.
      {"the recovery copy's notice lost", {"OLD", "H.LED", "END"}, 1, true},
      // Once only: the error output takes what follows, the notice is still lost.
      {"the recovery copy's notice refused once (EIO)", {"OLD", "H.LED", "END"}, 1, true, true},
      // A closed error output is the null device, which takes every line: the
      // run ends as with an error output that is open.
      {"a ledger written to an open ERR", With({"NEW", "ERR"}, With(NewHeader, {"WRITE"})), 0,
       false, false, "file"},
      {"a ledger written to a closed ERR", With({"NEW", "ERR"}, With(NewHeader, {"WRITE"})), 0,
       false, false, "closed"},
  };
  const bool straceWorks = StraceWorks();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    if (row.failOnce && !straceWorks) continue;
    TempFolder folder;
    folder.WriteFile("H.LED", Household);
    folder.WriteFile("BAD.LED", Refused([](std::vector<std::string>& l) { l.pop_back(); }));
    if (row.copyBeside) folder.WriteFile("H.LED.unsaved", Household);
    CommandRun run;
    run.command = {TARVELONIX_BINARY};
    run.folder = folder.Path();
    run.errorPath = "/dev/full";
    if (row.failOnce) {
      // The first write into the error output's file fails, and only that one.
      folder.WriteFile("errors.txt", "");
      run.errorPath = folder.PathOf("errors.txt");
      run.command = Strace("/dev/null", {"-P", run.errorPath, "-e", "trace=write", "-e",
                                         "inject=write:error=EIO:when=1"});
      run.command.push_back(TARVELONIX_BINARY);
    }
    if (row.errorOutput == "file") {
      folder.WriteFile("errors.txt", "");
      run.errorPath = folder.PathOf("errors.txt");
    } else if (row.errorOutput == "closed") {
      run.command = {"sh", "-c", "exec \"$0\" 2>&-", TARVELONIX_BINARY};
    }
    const RunOutcome outcome = RunCommand(run, Typed(row.typed));
    EXPECT_EQ(outcome.status, row.status);
    // Only the status changes: the dialogue goes on to its closing notice.
    if (row.status != 1 || row.typed.back() == "WRITE") {
      EXPECT_NE(outcome.output.find("CONTACT:"), std::string::npos);
    }
    EXPECT_EQ(folder.ReadFile("H.LED"), Household);
  }
  if (!straceWorks) GTEST_SKIP() << "strace is missing or may not trace here: one row not run";
}

}  // namespace
}  // namespace tarvelonix::testing
