// The built program replaying answers as a script (--replay): one slip in the
// answers stops the run at its line with nothing written and no file left,
// where the plain dialogue reads every later answer out of step; --replace
// puts a new ledger in the old one's place through the one commit; a full
// ledger is told on the error output.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/commit_calls.h"
#include "support/file_identity.h"
#include "support/program_session.h"
#include "support/sample_ledgers.h"
#include "support/scripted_run.h"
#include "support/shared_ledger.h"
#include "support/temp_folder.h"

namespace tarvelonix::testing {
namespace {

using Answers = std::vector<std::string>;

const std::string Household = CrLfLines(HouseholdLedgerLines());

// Answers as a file holds them: each line ended by a line feed.
std::string LfLines(const Answers& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

Answers SplitLines(const std::string& text) {
  Answers lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The answers tarvelonix-export gives for a ledger file in `folder`.
Answers ExportedAnswers(const TempFolder& folder, const std::string& name) {
  const RunOutcome exported =
      RunCommand({TARVELONIX_EXPORT_BINARY, "--format", "answers", name}, "", folder.Path());
  EXPECT_EQ(exported.status, 0) << exported.errors;
  return SplitLines(exported.output);
}

std::string StopLine(int line, const std::string& why) {
  return "tarvelonix: answers line " + std::to_string(line) + ": " + why +
         "; nothing was written\r\n";
}

std::string FullLine(const std::string& name, int entries) {
  return "tarvelonix: " + name + " holds " + std::to_string(entries) +
         " entries, all a ledger can; tarvelonix-export --format answers --carry " + name +
         " starts the next one\r\n";
}

// The answers of a new ledger with `entries` debits of 1.25, without WRITE.
Answers NewLedgerAnswers(int entries) {
  Answers typed = {"NEW", "", "HOUSEHOLD ACCOUNT", "ACCT 1001", "01/02/89", "500"};
  for (int k = 1; k <= entries; ++k) {
    typed.insert(typed.end(), {"01/05/89", "D" + std::to_string(k), "1.25"});
  }
  return typed;
}

Answers With(Answers first, const Answers& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

class Replay : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.WriteFile("HOUSE.LED", Household);
    answers = ExportedAnswers(folder, "HOUSE.LED");
    // NEW, the blank name, four header answers, three entries, WRITE.
    ASSERT_EQ(answers.size(), 16u);
    ASSERT_EQ(answers[7], "D1001");
  }

  TempFolder folder{false};
  Answers answers;
};

TEST_F(Replay, SoundAnswersGiveTheLedgerBackAsAPlainRunDoes) {
  const RunOutcome replayed = RunProgram(LfLines(answers), folder.Path(), {"--replay", "NEW.LED"});
  EXPECT_EQ(replayed.status, 0) << replayed.errors;
  EXPECT_EQ(replayed.errors, "");
  EXPECT_EQ(folder.ReadFile("NEW.LED"), Household);

  // The console shows the same dialogue as the plain run of the same answers.
  TempFolder plain(false);
  const RunOutcome typed = RunProgram(LfLines(answers), plain.Path(), {"NEW.LED"});
  EXPECT_EQ(typed.status, 0) << typed.errors;
  EXPECT_EQ(replayed.output, typed.output);
  EXPECT_EQ(plain.ReadFile("NEW.LED"), Household);
}

// Every form of a date or an amount that the questions read as it is written
// is taken by a replay as by the plain dialogue, to the same ledger.
// A file of answers from an editor that ends lines with CR LF (or with a
// CR too many, as a second conversion leaves them, or pads them with blanks
// as a file of fixed records does) and the file with a Ctrl-Z: none of it is
// an answer, nor text passed over.
TEST_F(Replay, AnswersEndedByTheFilesEndMarkAreWhole) {
  for (const std::string& lineEnd :
       {std::string("\r\n"), std::string("\r\r\n"), std::string(120, ' ') + "\r\n"}) {
    SCOPED_TRACE(lineEnd.size());
    std::string typed;
    for (const std::string& line : answers) typed += line + lineEnd;
    const RunOutcome replayed = RunProgram(typed + "\x1a", folder.Path(), {"--replay", "NEW.LED"});
    EXPECT_EQ(replayed.status, 0) << replayed.errors;
    EXPECT_EQ(replayed.errors, "");
    EXPECT_EQ(folder.ReadFile("NEW.LED"), Household);
    ASSERT_EQ(unlink(folder.PathOf("NEW.LED").c_str()), 0);
  }
}

TEST_F(Replay, DatesAndAmountsReadAsWrittenAreTakenAsThePlainDialogueTakesThem) {
  const struct {
    const char* date;
    const char* amount;
  } rows[] = {
      {"1/5/89", "45.5"},  {"1 5 89", "45.50   "},  {"1.5.89", ".50"},
      {"01-05-89", "500"}, {"12/3/9", "123456789"}, {"01/05/89  ", "1234567.75"},
      {"1/23/4", "0"},     {"01/05/89", "."},       {"01/5/89", "12."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.date) + " " + row.amount);
    const std::string typed = LfLines({"NEW", "", "HOUSEHOLD ACCOUNT", "ACCT 1001", "01/02/89",
                                       row.amount, row.date, "D1", row.amount, "WRITE"});
    TempFolder replayed(false);
    const RunOutcome replay = RunProgram(typed, replayed.Path(), {"--replay", "NEW.LED"});
    EXPECT_EQ(replay.status, 0) << replay.errors;
    EXPECT_EQ(replay.errors, "");
    TempFolder plain(false);
    const RunOutcome run = RunProgram(typed, plain.Path(), {"NEW.LED"});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(replayed.ReadFile("NEW.LED"), plain.ReadFile("NEW.LED"));
  }
}

// A text as long as its field, or longer only by the blanks after it, loses
// nothing and is taken as the plain dialogue takes it.
TEST_F(Replay, TextsThatFitTheirFieldsAreTakenBlanksAfterThemAside) {
  const std::string typed =
      LfLines({"NEW", "", "HOUSEHOLD ACCOUNT NO", "ACCT 1001 AT BANK 22   ", "JAN 1 89     ", "500",
               "01/05/89", "D100123    ", "1.25", "WRITE"});
  TempFolder replayed(false);
  const RunOutcome replay = RunProgram(typed, replayed.Path(), {"--replay", "NEW.LED"});
  EXPECT_EQ(replay.status, 0) << replay.errors;
  EXPECT_EQ(replay.errors, "");
  TempFolder plain(false);
  ASSERT_EQ(RunProgram(typed, plain.Path(), {"NEW.LED"}).status, 0);
  const std::string ledger = replayed.ReadFile("NEW.LED");
  EXPECT_EQ(ledger, plain.ReadFile("NEW.LED"));
  EXPECT_NE(ledger.find("ACCOUNT I.D.: ACCT 1001 AT BANK 22"), std::string::npos);
  EXPECT_NE(ledger.find("D100123"), std::string::npos);
}

TEST_F(Replay, OneSlipInTheAnswersStopsAtItsLineWithNothingWrittenAndNoFileLeft) {
  struct Row {
    const char* why;
    std::function<void(Answers&)> slip;
    int line;
    std::string why_told;
    // The plain dialogue on the same answers, as it has always been: its
    // status, and the question it asked again (empty: none).
    int plainStatus;
    const char* plainAskedAgain;
  };
  const auto erase = [](std::size_t at) {
    return [at](Answers& a) { a.erase(a.begin() + static_cast<std::ptrdiff_t>(at)); };
  };
  const Row rows[] = {
      {"a code deleted", erase(7), 8,
       "\"45.50\" is no transaction code (it must begin with C or D)", 0, "Re-enter trans.code."},
      // The next date taken as the amount: stopped at the line of the slip.
      {"an amount deleted", erase(8), 9,
       "\"01/09/89\" is no amount as written (the amount question takes digits and one point, "
       "and would read 10989.00 of it)",
       0, "Error in date."},
      {"a date deleted", erase(6), 7,
       "\"D1001\" is no date (it must begin with the month in digits, as 01/05/89)", 0,
       "Error in date."},
      {"the account name deleted", erase(2), 6,
       "\"01/05/89\" is no amount as written (the amount question takes digits and one point, "
       "and would read 10589.00 of it)",
       0, "Error in date."},
      {"a code line duplicated", [](Answers& a) { a.insert(a.begin() + 10, a[10]); }, 12,
       "\"CDEP1\" is no amount as written (the amount question takes digits and one point, and "
       "would read 1.00 of it)",
       0, "Re-enter trans.code."},
      {"a date line duplicated", [](Answers& a) { a.insert(a.begin() + 9, a[9]); }, 11,
       "\"01/09/89\" is no transaction code (it must begin with C or D)", 0,
       "Re-enter trans.code."},
      {"a code and its amount swapped", [](Answers& a) { std::swap(a[7], a[8]); }, 8,
       "\"45.50\" is no transaction code (it must begin with C or D)", 0, "Re-enter trans.code."},
      // Answers the dialogue takes without a word, but reads otherwise than
      // they are written: a slip there would be a wrong ledger kept.
      {"an amount and the next date swapped", [](Answers& a) { std::swap(a[11], a[12]); }, 12,
       "\"01/12/89\" is no amount as written (the amount question takes digits and one point, "
       "and would read 11289.00 of it)",
       0, ""},
      {"the opening date and the beginning balance swapped",
       [](Answers& a) { std::swap(a[4], a[5]); }, 6,
       "\"01/02/89\" is no amount as written (the amount question takes digits and one point, "
       "and would read 10289.00 of it)",
       0, ""},
      {"an amount with a blank inside", [](Answers& a) { a[8] = "4 5.50"; }, 9,
       "\"4 5.50\" is no amount as written (the amount question takes digits and one point, "
       "and would read 4.00 of it)",
       0, ""},
      {"an amount with a sign", [](Answers& a) { a[8] = "-45.50"; }, 9,
       "\"-45.50\" is no amount as written (the amount question takes digits and one point, "
       "and would read 45.50 of it)",
       0, ""},
      {"an amount longer than the question reads", [](Answers& a) { a[8] = "1234567.89"; }, 9,
       "\"1234567.89\" is no amount as written (the amount question takes digits and one "
       "point, and would read 1234568.00 of it)",
       0, ""},
      // Nine digits without a point are read with the last two as the cents:
      // padded with zeros, a hundredth of what they say.
      {"an amount padded to nine digits", [](Answers& a) { a[8] = "000004550"; }, 9,
       "\"000004550\" is no amount as written (the amount question takes digits and one "
       "point, and would read 45.50 of it)",
       0, ""},
      {"a year of four digits", [](Answers& a) { a[9] = "01/09/1989"; }, 10,
       "\"01/09/1989\" is no date as written (month, day and year of one or two digits each, "
       "as 01/05/89; the date question would read 01/09/19 of it)",
       0, ""},
      {"a date typed without separators", [](Answers& a) { a[9] = "01091989"; }, 10,
       "\"01091989\" is no date as written (month, day and year of one or two digits each, "
       "as 01/05/89; the date question would read 01/91/89 of it)",
       0, ""},
      // Texts the questions cut to their field: a swap of two header texts,
      // or a code run on, would keep a text nobody wrote.
      {"the I.D. and the opening date swapped", [](Answers& a) { std::swap(a[3], a[4]); }, 5,
       "\"ACCT 1001\" is longer than the 8 characters an opening date keeps", 0, ""},
      {"an account name longer than its field", [](Answers& a) { a[2] = "HOUSEHOLD ACCOUNT NO 2"; },
       3, "\"HOUSEHOLD ACCOUNT NO 2\" is longer than the 20 characters an account name keeps", 0,
       ""},
      {"an account name of 20 letters, one of two bytes",
       [](Answers& a) { a[2] = "CAF\xc3\x89 DE LA GARE NORD"; }, 3,
       "\"CAF\xc3\x89 DE LA GARE NORD\" is longer than the 20 characters an account name keeps "
       "(counted in bytes: a letter outside ASCII takes two or more)",
       0, ""},
      {"an I.D. longer than its field", [](Answers& a) { a[3] = "ACCT 1001 AT THE BANK"; }, 4,
       "\"ACCT 1001 AT THE BANK\" is longer than the 20 characters an account I.D. keeps", 0, ""},
      {"a code longer than its field", [](Answers& a) { a[7] = "D1001 RENT"; }, 8,
       "\"D1001 RENT\" is longer than the 7 characters a transaction code keeps", 0, ""},
      {"a blank line inserted before a date", [](Answers& a) { a.insert(a.begin() + 9, ""); }, 10,
       "\"\" is no date (it must begin with the month in digits, as 01/05/89)", 0,
       "Error in date."},
      {"a beginning balance that begins with a blank", [](Answers& a) { a[5] = " 500.00"; }, 6,
       "\" 500.00\" is no amount (it begins with a blank)", 0, "Error in last input."},
      {"an amount of two points", [](Answers& a) { a[8] = "45.5.0"; }, 9,
       "\"45.5.0\" is no amount (its digits and points make no single number)", 0,
       "Error in last input."},
      {"WRITE in small letters", [](Answers& a) { a[15] = "write"; }, 16,
       "\"write\" is no date (WRITE and END are written in capitals)", 1, "Error in date."},
      {"a status that is neither", [](Answers& a) { a[0] = "NEX"; }, 1,
       "\"NEX\" is neither OLD nor NEW", 1, "Make correction and re-enter file information."},
      {"a byte-order mark before NEW", [](Answers& a) { a[0] = "\xEF\xBB\xBF" + a[0]; }, 1,
       "the answers begin with a byte-order mark (the bytes EF BB BF), which the status question "
       "reads as part of the answer; save them without it",
       1, "Make correction and re-enter file information."},
      {"the answers end before WRITE", [](Answers& a) { a.pop_back(); }, 16,
       "the answers end here, before WRITE or END", 1, ""},
      {"an answer left over after WRITE", [](Answers& a) { a.push_back("01/20/89"); }, 17,
       "\"01/20/89\" is left over after WRITE on line 16", 0, ""},
      // Lines joined by another system's line end (CR alone): the dialogue
      // passes over what follows the CR, here a whole entry, without a shift.
      {"an entry joined onto a date's line by carriage returns",
       [](Answers& a) {
         a[9] += "\r" + a[10] + "\r" + a[11] + "\r" + a[12];
         a.erase(a.begin() + 10, a.begin() + 13);
       },
       10,
       "\"01/09/89\" is followed on its line by a carriage return and more text, which the "
       "question passes over (one answer a line, each ended by LF or CR LF)",
       0, ""},
      // Past what an answer is read by, text is never read; blanks are.
      {"an entry joined onto an amount's line far to the right",
       [](Answers& a) {
         a[8] += std::string(100, ' ') + a[9] + " " + a[10] + " " + a[11];
         a.erase(a.begin() + 9, a.begin() + 12);
       },
       9,
       "the line runs on past the 96 characters an answer is read by, with more text there, "
       "which the question passes over (one answer a line)",
       0, ""},
      // A line ending in Ctrl-Z ends the input, whatever follows it.
      {"a code line ending in Ctrl-Z", [](Answers& a) { a[7] += '\x1a'; }, 8,
       "\"D1001?\" ends in the code-26 character (Ctrl-Z), which ends the answers there, before "
       "WRITE or END",
       1, ""},
      {"a line of a Ctrl-Z alone before WRITE", [](Answers& a) { a.insert(a.end() - 1, "\x1a"); },
       16,
       "\"?\" ends in the code-26 character (Ctrl-Z), which ends the answers there, before WRITE "
       "or END",
       1, ""},
      {"an answer ending in Ctrl-Z left over after WRITE",
       [](Answers& a) { a.push_back("01/20/89\x1a"); }, 17,
       "\"01/20/89?\" is left over after WRITE on line 16 (its line ends in Ctrl-Z)", 0, ""},
      {"a blank line left over after END",
       [](Answers& a) {
         a.back() = "END";
         a.push_back("");
       },
       17, "\"\" is left over after END on line 16", 0, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    Answers slipped = answers;
    row.slip(slipped);
    const RunOutcome replayed =
        RunProgram(LfLines(slipped), folder.Path(), {"--replay", "NEW.LED"});
    EXPECT_EQ(replayed.status, 2);
    EXPECT_EQ(replayed.errors, StopLine(row.line, row.why_told));
    EXPECT_EQ(folder.Listing(), "HOUSE.LED\n");
    EXPECT_EQ(folder.ReadFile("HOUSE.LED"), Household);

    // Without --replay the dialogue asks again and reads on, as it always has.
    TempFolder plain(false);
    const RunOutcome typed = RunProgram(LfLines(slipped), plain.Path(), {"NEW.LED"});
    EXPECT_EQ(typed.status, row.plainStatus) << typed.errors;
    EXPECT_EQ(typed.errors.find("answers line"), std::string::npos) << typed.errors;
    if (*row.plainAskedAgain != '\0') {
      EXPECT_NE(typed.output.find(row.plainAskedAgain), std::string::npos);
    }
  }
}

TEST_F(Replay, AFailedOpeningEndsTheReplayInsteadOfAskingAgain) {
  ASSERT_EQ(mkdir(folder.PathOf("FOLDER.LED").c_str(), 0755), 0);
  struct Row {
    const char* why;
    std::vector<std::string> arguments;
    Answers typed;
    std::string told;
  };
  const Row rows[] = {
      {"NEW of a ledger that exists",
       {"--replay", "HOUSE.LED"},
       answers,
       "HOUSE.LED exists already, and NEW makes a new ledger (with --replace the new one takes "
       "its place)"},
      {"OLD of a ledger that is not there",
       {"--replay", "MISSING.LED"},
       {"OLD", "", "END"},
       "MISSING.LED is not there to be continued (NEW makes a new ledger)"},
      {"--replace of a ledger that is not there",
       {"--replay", "--replace", "MISSING.LED"},
       answers,
       "MISSING.LED is not there to be replaced (without --replace NEW makes it)"},
      {"a folder",
       {"--replay", "FOLDER.LED"},
       {"OLD", "", "END"},
       "FOLDER.LED is a folder, not a ledger file"},
      {"a name typed longer than the answer keeps",
       {"--replay", "HOUSEHOLD-2026.LED"},
       With({"NEW", "HOUSEHOLD-2026.LED"}, Answers(answers.begin() + 2, answers.end())),
       "\"HOUSEHOLD-2026.LED\" is longer than the 14 characters a file-name answer keeps"},
      {"a name typed that is not the one given",
       {"--replay", "NEW.LED"},
       With({"NEW", "HOUSE.LED"}, Answers(answers.begin() + 2, answers.end())),
       "\"HOUSE.LED\" names another ledger than NEW.LED (a replay's file-name answer is left "
       "blank)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    const RunOutcome run = RunProgram(LfLines(row.typed), folder.Path(), row.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.errors, StopLine(2, row.told));
    EXPECT_EQ(run.output.find("Make correction"), std::string::npos);
    EXPECT_EQ(folder.Listing(), "FOLDER.LED\nHOUSE.LED\n");
    EXPECT_EQ(folder.ReadFile("HOUSE.LED"), Household);
  }
}

// The name a replay is given is the ledger's whole name up to the 80
// characters a name keeps; blanks after it do not count.
TEST_F(Replay, ANameOfEightyCharactersOrBlanksAfterItIsTheLedgerReplayed) {
  const std::string name = std::string(76, 'A') + ".LED";
  for (const std::string& given : {name, name + std::string(20, ' ')}) {
    SCOPED_TRACE("\"" + given + "\"");
    const RunOutcome run = RunProgram(LfLines(answers), folder.Path(), {"--replay", given});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(folder.ReadFile(name), Household);
    ASSERT_EQ(unlink(folder.PathOf(name).c_str()), 0);
  }
}

TEST_F(Replay, ASignalThatEndsAReplayLeavesNoEmptyLedgerOnlyTheTypedEntries) {
  const struct {
    const char* why;
    std::size_t answered;  // answers typed before the signal
    const char* listing;
  } rows[] = {
      {"at the first date question", 6, "HOUSE.LED\n"},
      {"after one entry", 9, "HOUSE.LED\nNEW.LED.unsaved\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    ProgramSession run(folder.Path(), {}, {"--replay", "NEW.LED"});
    run.Type(LfLines(
        Answers(answers.begin(), answers.begin() + static_cast<std::ptrdiff_t>(row.answered))));
    ASSERT_TRUE(
        run.WaitForOutput("If you wish to quit,enter the word END.", row.answered == 6 ? 1 : 2))
        << run.Output();
    ASSERT_EQ(kill(run.Pid(), SIGTERM), 0);
    const RunOutcome outcome = run.Finish();
    EXPECT_EQ(outcome.status, 128 + SIGTERM);
    EXPECT_EQ(folder.Listing(), row.listing);
    std::filesystem::remove(folder.PathOf("NEW.LED.unsaved"));
  }
}

// A ledger the run may read but not write is refused at its opening, not at
// WRITE after every answer was taken, whichever road the answers take.
TEST_F(Replay, ALedgerThatCannotBeWrittenIsRefusedAtItsOpening) {
  bool possible = false;
  const std::vector<std::string> wrapper = UnprivilegedWrapper(possible);
  if (!possible) GTEST_SKIP() << "cannot run as an unprivileged user here";
  ASSERT_EQ(chmod(folder.Path().c_str(), 0777), 0);
  folder.WriteFile("RO.LED", Household);
  ASSERT_EQ(chmod(folder.PathOf("RO.LED").c_str(), 0444), 0);
  if (geteuid() == 0) {
    ASSERT_EQ(chown(folder.PathOf("RO.LED").c_str(), 65534, 65534), 0);
  }
  const struct {
    const char* why;
    std::vector<std::string> arguments;
    Answers typed;
  } rows[] = {
      {"--replace", {"--replay", "--replace", "RO.LED"}, answers},
      {"continued", {"--replay", "RO.LED"}, {"OLD", "", "01/20/89", "C9", "100", "WRITE"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    std::vector<std::string> command = wrapper;
    command.push_back(TARVELONIX_BINARY);
    command.insert(command.end(), row.arguments.begin(), row.arguments.end());
    const RunOutcome run = RunCommand(command, LfLines(row.typed), folder.Path());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.errors, StopLine(2, "RO.LED may be read but not written (permission denied)"));
    EXPECT_EQ(folder.ReadFile("RO.LED"), Household);
    EXPECT_EQ(folder.Listing(), "HOUSE.LED\nRO.LED\n");
  }
}

// A ledger whose account name is OLD and whose I.D. names another ledger:
// replayed into a name that exists, the plain dialogue asks OLD or NEW again,
// takes the account name for the status and the I.D. for the file name, and
// continues that other ledger with the header's answers.
TEST_F(Replay, AnAccountNamedOldNeverLeadsTheReplayIntoAnotherLedger) {
  const Answers typed = {"NEW", "",         "OLD", "HOUSE.LED", "01/02/89",
                         "500", "01/05/89", "D1",  "5",         "WRITE"};
  const RunOutcome first = RunProgram(LfLines(typed), folder.Path(), {"--replay", "ODD.LED"});
  ASSERT_EQ(first.status, 0) << first.errors;
  const std::string odd = folder.ReadFile("ODD.LED");

  const RunOutcome again = RunProgram(LfLines(typed), folder.Path(), {"--replay", "ODD.LED"});
  EXPECT_EQ(again.status, 2);
  EXPECT_EQ(again.errors,
            StopLine(2,
                     "ODD.LED exists already, and NEW makes a new ledger (with --replace the new "
                     "one takes its place)"));
  EXPECT_EQ(folder.ReadFile("HOUSE.LED"), Household);
  EXPECT_EQ(folder.ReadFile("ODD.LED"), odd);
  EXPECT_EQ(folder.Listing(), "HOUSE.LED\nODD.LED\n");
}

// ---- A full ledger ----

TEST_F(Replay, AFullLedgerIsToldAtItsLastEntryAndAtOldAndEndsTheReplay) {
  const Answers full = NewLedgerAnswers(487);
  // Typed at the console: the 487th entry writes the ledger at once.
  const RunOutcome typed = RunProgram(LfLines(full), folder.Path(), {"FULL.LED"});
  EXPECT_EQ(typed.status, 0) << typed.errors;
  EXPECT_EQ(typed.errors, FullLine("FULL.LED", 487));
  const std::string ledger = folder.ReadFile("FULL.LED");
  EXPECT_EQ(Occurrences(ledger, "\r\n"), 487 + 12);
  // The console shows nothing of it: no question follows entry 487's debit.
  const std::size_t lastDebit = typed.output.rfind("Enter debt to account.");
  ASSERT_NE(lastDebit, std::string::npos);
  EXPECT_EQ(typed.output.find("Enter", lastDebit + 1), std::string::npos);
  EXPECT_EQ(typed.output.find("tarvelonix-export"), std::string::npos);

  // Opened with OLD, it is told again and written back at once, its entries
  // as they were (the header lines as a continued ledger writes them).
  const RunOutcome reopened = RunProgram(Typed({"OLD", "FULL.LED"}), folder.Path());
  EXPECT_EQ(reopened.status, 0) << reopened.errors;
  EXPECT_EQ(reopened.errors, FullLine("FULL.LED", 487));
  const std::string continued = folder.ReadFile("FULL.LED");
  const std::size_t firstEntry = ledger.find(".     01/05/89");
  ASSERT_NE(firstEntry, std::string::npos);
  EXPECT_TRUE(continued.substr(continued.size() - (ledger.size() - firstEntry)) ==
              ledger.substr(firstEntry));

  // Replayed, the same answers make the same ledger; one more is left over.
  const RunOutcome replayed = RunProgram(LfLines(full), folder.Path(), {"--replay", "R.LED"});
  EXPECT_EQ(replayed.status, 0) << replayed.errors;
  EXPECT_EQ(replayed.errors, FullLine("R.LED", 487));
  EXPECT_TRUE(folder.ReadFile("R.LED") == ledger);
  const int last = static_cast<int>(full.size());
  struct Row {
    const char* why;
    Answers typed;
    int line;
    std::string leftOver;
    std::string full;
  };
  const Row rows[] = {
      {"WRITE after the 487th entry", With(full, {"WRITE"}), last + 1,
       "\"WRITE\" is left over after the 487th entry on line " + std::to_string(last) +
           ", where the ledger is full and is written at once",
       FullLine("S.LED", 487)},
      {"an entry after OLD of a full ledger",
       {"OLD", "", "01/20/89", "C9", "100", "WRITE"},
       3,
       "\"01/20/89\" is left over after line 2, as the ledger opened is full and is written back "
       "at once",
       FullLine("FULL.LED", 487)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    const std::string name = row.typed[0] == "OLD" ? "FULL.LED" : "S.LED";
    const RunOutcome run = RunProgram(LfLines(row.typed), folder.Path(), {"--replay", name});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.errors, row.full + StopLine(row.line, row.leftOver));
    EXPECT_EQ(folder.Listing(), "FULL.LED\nHOUSE.LED\nR.LED\n");
    EXPECT_TRUE(folder.ReadFile("FULL.LED") == continued);
  }
}

// The notice says what the file holds, so a write that stops, on either road,
// tells the stop alone: the ledger is as it was and a recovery copy keeps the
// new one.
TEST_F(Replay, AFullLedgerWhoseWriteStopsIsNotToldFull) {
  if (!StraceWorks()) GTEST_SKIP() << "strace is missing or may not trace here";
  const Answers full = NewLedgerAnswers(487);
  ASSERT_EQ(RunProgram(LfLines(full), folder.Path(), {"FULL.LED"}).status, 0);
  const std::string before = folder.ReadFile("FULL.LED");
  struct Row {
    const char* why;
    Answers typed;
    std::vector<std::string> arguments;
  };
  const Row rows[] = {
      {"typed, the 487th entry of a new ledger", full, {"NEW.LED"}},
      {"typed, OLD of a full ledger", {"OLD", "FULL.LED"}, {}},
      {"replayed, OLD of a full ledger", {"OLD", ""}, {"--replay", "FULL.LED"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    std::vector<std::string> command =
        Strace("/dev/null", {"-e", "trace=fsync", "-e", "inject=fsync:error=EIO"});
    command.push_back(TARVELONIX_BINARY);
    command.insert(command.end(), row.arguments.begin(), row.arguments.end());
    const RunOutcome run = RunCommand(command, LfLines(row.typed), folder.Path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors.rfind("\r\nrun-time error F", 0), 0U) << run.errors;
    EXPECT_EQ(run.errors.find("all a ledger can"), std::string::npos) << run.errors;
    EXPECT_EQ(folder.ReadFile("FULL.LED"), before);
  }
}

// ---- --replace ----

// The household answers with the first debit corrected, and the ledger they make.
Answers Corrected(Answers answers) {
  answers[8] = "54.50";
  return answers;
}

std::string LedgerOf(const Answers& answers) {
  TempFolder elsewhere(false);
  const RunOutcome run = RunProgram(LfLines(answers), elsewhere.Path(), {"--replay", "H.LED"});
  EXPECT_EQ(run.status, 0) << run.errors;
  return elsewhere.ReadFile("H.LED");
}

const std::vector<std::string> ReplaceHouse = {"--replay", "--replace", "H.LED"};

TEST_F(Replay, ReplaceTakesTheOldLedgersPlaceOrLeavesItAsItWas) {
  const Answers corrected = Corrected(answers);
  const std::string expected = LedgerOf(corrected);
  ASSERT_NE(expected, Household);
  struct Row {
    const char* why;
    Answers typed;
    int status;
    bool replaced;
  };
  const Row rows[] = {
      {"corrected answers", corrected, 0, true},
      {"a slip in them",
       With(Answers(corrected.begin(), corrected.begin() + 7),
            Answers(corrected.begin() + 8, corrected.end())),
       2, false},
      {"answers that end before WRITE", Answers(corrected.begin(), corrected.end() - 1), 2, false},
      {"END", With(Answers(corrected.begin(), corrected.end() - 1), {"END"}), 0, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    TempFolder here(false);
    here.WriteFile("H.LED", Household);
    const RunOutcome run = RunProgram(LfLines(row.typed), here.Path(), ReplaceHouse);
    EXPECT_EQ(run.status, row.status) << run.errors;
    EXPECT_EQ(run.errors.empty(), row.status == 0) << run.errors;
    EXPECT_EQ(here.ReadFile("H.LED"), row.replaced ? expected : Household);
    EXPECT_EQ(here.Listing(), "H.LED\n");
  }
}

TEST_F(Replay, ReplaceKeepsTheLedgersOwnerGroupBitsAclAttributesAndLinks) {
  const std::string missing = ThrowawayOwnersMissing(folder.Path());
  if (!missing.empty()) GTEST_SKIP() << missing;
  struct Row {
    const char* why;
    uid_t runBy;  // 0: root
    uid_t folderOwner;
    mode_t folderMode;
    uid_t ledgerOwner;
    gid_t ledgerGroup;
    mode_t ledgerMode;
    bool aclAndTag;
    bool hardLinked;
  };
  const Row rows[] = {
      {"a shared ledger replaced by a member of its group", SecondUser, FirstUser, 0770, FirstUser,
       SharedGroup, 0660, false, false},
      {"the same in a setgid folder", SecondUser, FirstUser, 02770, FirstUser, SharedGroup, 0660,
       false, false},
      {"another user's 0666 ledger in a sticky folder", SecondUser, 0, 01777, FirstUser, FirstUser,
       0666, false, false},
      {"an ACL for a third user and an attribute, the owner's run", FirstUser, FirstUser, 0700,
       FirstUser, SharedGroup, 0640, true, false},
      {"an ACL and an attribute, a run of root", 0, 0, 0755, FirstUser, SharedGroup, 0640, true,
       false},
      {"a hard-linked ledger", 0, 0, 0755, 0, 0, 0644, true, true},
  };
  const std::string expected = LedgerOf(Corrected(answers));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    TempFolder top(false);
    ASSERT_NO_FATAL_FAILURE(
        PlaceSharedLedger(top, Household,
                          {row.folderOwner, row.folderMode, row.ledgerOwner, row.ledgerGroup,
                           row.ledgerMode, row.aclAndTag, row.hardLinked}));
    const std::string ledger = top.PathOf("SHARED/H.LED");
    const FileIdentity before = IdentityOf(ledger);
    ProgramSession run(top.PathOf("SHARED"),
                       row.runBy == 0 ? std::vector<std::string>{} : RunAs(row.runBy),
                       ReplaceHouse);
    run.Type(LfLines(Corrected(answers)));
    const RunOutcome outcome = run.Finish();
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    EXPECT_EQ(outcome.errors, "");
    EXPECT_EQ(IdentityOf(ledger), before);
    ExpectSharedLedgerAlone(top, row.hardLinked, expected);
  }
}

TEST_F(Replay, ASecondRunIsRefusedTheLedgerThatIsBeingReplaced) {
  TempFolder here(false);
  here.WriteFile("H.LED", Household);
  const Answers corrected = Corrected(answers);
  ProgramSession first(here.Path(), {}, ReplaceHouse);
  // Up to the first entry's date: the ledger has been open since its name.
  first.Type(LfLines(Answers(corrected.begin(), corrected.begin() + 6)));
  ASSERT_TRUE(first.WaitForOutput("If you wish to quit,enter the word END.")) << first.Output();

  const RunOutcome second = RunProgram(LfLines(corrected), here.Path(), ReplaceHouse);
  EXPECT_EQ(second.status, 2);
  EXPECT_EQ(second.errors, StopLine(2, "H.LED is in use by another run of tarvelonix"));
  const RunOutcome continued =
      RunProgram(LfLines({"OLD", "", "END"}), here.Path(), {"--replay", "H.LED"});
  EXPECT_EQ(continued.status, 2);
  EXPECT_EQ(continued.errors, StopLine(2, "H.LED is in use by another run of tarvelonix"));
  EXPECT_EQ(here.ReadFile("H.LED"), Household);

  first.Type(LfLines(Answers(corrected.begin() + 6, corrected.end())));
  const RunOutcome done = first.Finish();
  EXPECT_EQ(done.status, 0) << done.errors;
  EXPECT_EQ(here.ReadFile("H.LED"), LedgerOf(corrected));
  EXPECT_EQ(here.Listing(), "H.LED\n");
}

TEST_F(Replay, KillAtAnyCallOfTheReplacingCommitLeavesTheOldLedgerOrTheNewOrACompleteCopy) {
  if (!StraceWorks()) GTEST_SKIP() << "strace is missing or may not trace here";
  const Answers corrected = Corrected(answers);
  const std::string expected = LedgerOf(corrected);
  std::ostringstream table;
  table << "path      call#n              ledger  left beside it\n";
  for (const bool hardLinked : {false, true}) {
    const char* path = hardLinked ? "in place" : "replace ";
    const auto setUp = [&](TempFolder& here) {
      here.WriteFile("H.LED", Household);
      chmod(here.PathOf("H.LED").c_str(), 0640);
      if (hardLinked) link(here.PathOf("H.LED").c_str(), here.PathOf("OTHER").c_str());
    };
    std::vector<CommitCall> calls;
    {
      TempFolder rehearsal(false);
      setUp(rehearsal);
      const std::string trace = rehearsal.PathOf("trace.txt");
      ProgramSession run(rehearsal.Path(), Strace(trace, {}), ReplaceHouse);
      run.Type(LfLines(corrected));
      ASSERT_EQ(run.Finish().status, 0);
      ASSERT_EQ(rehearsal.ReadFile("H.LED"), expected);
      calls = CommitCalls(trace);
    }
    ASSERT_GT(calls.size(), 5u) << "the rehearsal showed no commit";
    for (const CommitCall& call : calls) {
      const std::string where = call.name + "#" + std::to_string(call.ordinal);
      SCOPED_TRACE(std::string(path) + " " + where);
      TempFolder here(false);
      setUp(here);
      const FileIdentity before = IdentityOf(here.PathOf("H.LED"));
      ProgramSession run(
          here.Path(),
          Strace("/dev/null", {"-e", "inject=" + call.name +
                                         ":signal=SIGKILL:when=" + std::to_string(call.ordinal)}),
          ReplaceHouse);
      run.Type(LfLines(corrected));
      const RunOutcome outcome = run.Finish();
      EXPECT_EQ(outcome.status, 128 + SIGKILL);
      const std::string ledger = here.ReadFile("H.LED");
      const std::string found = ledger == Household ? "old" : ledger == expected ? "new" : "TORN";
      std::string left;
      std::string copy;
      for (const auto& entry : std::filesystem::directory_iterator(here.Path())) {
        const std::string name = entry.path().filename().string();
        if (name == "H.LED" || name == "OTHER") continue;
        left += name + " ";
        if (name == "H.LED.unsaved") copy = here.ReadFile(name);
      }
      // Never lost: the old text or the new, or a torn one beside a whole copy.
      EXPECT_TRUE(found != "TORN" || copy == expected) << left;
      if (!copy.empty()) {
        EXPECT_TRUE(copy == expected || expected.rfind(copy, 0) == 0);
      }
      EXPECT_EQ(IdentityOf(here.PathOf("H.LED")), before);
      if (hardLinked) {
        EXPECT_EQ(here.ReadFile("OTHER"), ledger);
      }
      table << path << "  " << where << std::string(where.size() < 18 ? 18 - where.size() : 1, ' ')
            << "  " << found << "     " << left << "\n";
    }
  }
  std::cout << table.str();
}

TEST_F(Replay, AFullDiskLeavesTheOldLedgerOrNoneAndKeepsTheNewOne) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a small file system";
  TempFolder state(false);
  setenv("XDG_STATE_HOME", state.PathOf("state").c_str(), 1);
  // The household ledger in one page; its replacement, of 60 entries, needs two.
  Answers bigger = With(NewLedgerAnswers(60), {"WRITE"});
  const std::string expected = LedgerOf(bigger);
  ASSERT_GT(expected.size(), 4096u);
  const struct {
    const char* why;
    bool oldLedger;
    bool hardLinked;
    const char* listing;
  } rows[] = {
      {"--replace of a hard-linked ledger: written in place", true, true, "FILLER\nH.LED\nOTHER\n"},
      {"--replace: replaced", true, false, "FILLER\nH.LED\n"},
      // The empty file the opening made is taken away again.
      {"a new ledger", false, false, "FILLER\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    TempFolder mountPoint(false);
    if (mount("tmpfs", mountPoint.Path().c_str(), "tmpfs", 0, "size=64k") != 0) {
      unsetenv("XDG_STATE_HOME");
      GTEST_SKIP() << "cannot mount a small file system here";
    }
    {
      if (row.oldLedger) mountPoint.WriteFile("H.LED", Household);
      if (row.hardLinked) {
        ASSERT_EQ(link(mountPoint.PathOf("H.LED").c_str(), mountPoint.PathOf("OTHER").c_str()), 0);
      }
      {
        // Every page left is taken.
        std::ofstream filler(mountPoint.PathOf("FILLER"), std::ios::binary);
        const std::string page(4096, 'f');
        while (filler.write(page.data(), static_cast<std::streamsize>(page.size())) &&
               filler.flush()) {
        }
      }
      const RunOutcome run =
          RunProgram(LfLines(bigger), mountPoint.Path(),
                     row.oldLedger ? ReplaceHouse : std::vector<std::string>{"--replay", "H.LED"});
      const std::string kept = state.PathOf("state/tarvelonix/H.LED.unsaved");
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.errors,
                "\r\nrun-time error F6422: WRITE(H.LED)\r\n- disk full\r\n"
                "- the new ledger was kept in " +
                    kept + "\r\n");
      if (row.oldLedger) {
        EXPECT_EQ(mountPoint.ReadFile("H.LED"), Household);
      }
      EXPECT_EQ(state.ReadFile("state/tarvelonix/H.LED.unsaved"), expected);
      EXPECT_EQ(mountPoint.Listing(), row.listing);
      unlink(kept.c_str());
    }
    EXPECT_EQ(umount(mountPoint.Path().c_str()), 0);
  }
  unsetenv("XDG_STATE_HOME");
}

}  // namespace
}  // namespace tarvelonix::testing
