/*
 * Plays whole dialogues from typed lines and checks what a user is left with: the exit status, the
 * console text, the error output and the bytes of the ledger files. A test creates a TempFolder
 * and the files a run needs before that run, then joins the answers with Typed and hands them to
 * RunDialogue, or to RunProgram with the folder's path. The answers must stand in the order of the
 * questions: file status, file name, for a new ledger the account name, I.D., opening date and
 * beginning balance, and then the entries.
 */
#include "dialogue/ledger_dialogue.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include "support/sample_ledgers.h"
#include "support/scripted_run.h"
#include "support/temp_folder.h"

namespace tarvelonix {
namespace {

using namespace tarvelonix::testing;

// Compared with the tail of the console output, line ends included, so a test that uses it also
// proves that nothing is printed after the notice.
const std::string ClosingNotice = CrLfLines({
    " ",
    " ",
    "          OTHER VERSIONS OF TARVELONIX ARE AVAILIABLE.",
    " ",
    " ",
    "          CONTACT:",
    " ",
    "          TARVELONIX LEDGER SOFTWARE",
    "          1 MAIN STREET",
    "          ANYTOWN, ST 00000",
});

// This is the complete error output of a run whose typed lines ran out, leading line end included.
// Tests compare it whole, so one more message on the error output would fail them.
const std::string EndOfConsoleInput =
    "\r\nrun-time error F6501: READ(CON)\r\n- end of file encountered\r\n";

// The search moves on by one character after a hit, so overlapping hits count: "aa" is found twice
// in "aaa". An empty part would match at each position and is of no use here.
std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

TEST(LedgerDialogue, FailedOpenIsToldAndTheQuestionComesAgainAtOnce) {
  TempFolder folder;
  folder.WriteFile("THERE.LED", "");
  // The answers go in pairs of status and name until an opening succeeds. The fourth pair, NEW
  // with "  A.LED", creates A.LED, so leading blanks are not part of the name. The account
  // questions take the next four answers.
  const RunOutcome run =
      RunDialogue(Typed({"OLD", "MISSING.LED", "NEW", "THERE.LED", "xyz", "A.LED", "NEW", "  A.LED",
                         "A", "1", "01/01/90", "0", "END"}));
  EXPECT_EQ(run.status, 0);
  // The name is shown in a field of fourteen characters, hence three blanks after the eleven of
  // MISSING.LED. The status question follows directly, without the welcome text.
  const std::string failure = CrLfLines({
      "          Enter file name.",
      " ",
      " ",
      "          Error occured opening file :MISSING.LED   ",
      "          Make correction and re-enter file information.",
      " ",
      " ",
      "          Is output file old or new? ",
  });
  EXPECT_NE(run.output.find(failure), std::string::npos) << run.output;
  // OLD missing, NEW existing and a status that is no status word: three failures.
  EXPECT_EQ(Count(run.output, "Make correction and re-enter file information."), 3u);
  // The two literals are joined by the compiler, which needs TARVELONIX_VERSION to be a string
  // literal.
  EXPECT_EQ(Count(run.output, "WELCOME TO TARVELONIX " TARVELONIX_VERSION), 1u);
  // END at the first date: nothing written, the file stays as the opening made it.
  EXPECT_TRUE(folder.Exists("A.LED"));
  EXPECT_EQ(folder.ReadFile("A.LED"), "");
  EXPECT_EQ(folder.ReadFile("THERE.LED"), "");
  EXPECT_EQ(run.output.substr(run.output.size() - ClosingNotice.size()), ClosingNotice);
  EXPECT_EQ(Count(run.output, "CONTACT:"), 1u);
}

TEST(LedgerDialogue, OnlyTheFirstFourteenCharactersOfANameCount) {
  TempFolder folder;
  // The typed name has 17 characters; the first fourteen, ten letters, the point and LED, name the
  // file. The answer "x" shows that an opening date is not checked the way an entry's date is.
  const RunOutcome run =
      RunDialogue(Typed({"NEW", "ABCDEFGHIJ.LEDGER", "A", "1", "x", "0", "END"}));
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(folder.Exists("ABCDEFGHIJ.LED"));
}

TEST(LedgerDialogue, WriteAtTheFirstDateGivesATwelveLineLedger) {
  TempFolder folder;
  const RunOutcome run =
      RunDialogue(Typed({"NEW", "E.LED", "EMPTY", "ID", "01/02/89", "500", "WRITE"}));
  EXPECT_EQ(run.status, 0);
  // The typed opening date and balance are those of the household sample, so just the name and the
  // I.D. have to be replaced. Both are filled with blanks to 20 characters. Nine header lines and
  // three closing lines make the twelve.
  std::vector<std::string> lines = HouseholdHeaderLines();
  lines[0] = ".     ACCOUNT: EMPTY" + std::string(15, ' ');
  lines[1] = ".     ACCOUNT I.D.: ID" + std::string(18, ' ');
  // No entries: no last date, so blanks stand in the date columns of TOTALS.
  lines.insert(lines.end(), {". ", ". ",
                             "." + std::string(19, ' ') + "TOTALS   " + "       .00" + "    " +
                                 "       .00" + "    " + "    500.00"});
  EXPECT_EQ(folder.ReadFile("E.LED"), CrLfLines(lines));
}

TEST(LedgerDialogue, LowerCaseOldContinuesTheExistingLedger) {
  for (const char* answer : {"old", "Old", "OLD"}) {
    SCOPED_TRACE(answer);
    // The run rewrites H.LED, so each spelling starts from a folder and a ledger of its own.
    TempFolder folder;
    folder.WriteFile("H.LED", CrLfLines(HouseholdLedgerLines()));
    const RunOutcome run =
        RunDialogue(Typed({answer, "H.LED", "01/15/89", "D1003", "99.75", "WRITE"}));
    EXPECT_EQ(run.status, 0);
    // The header comes from the file, so the account questions must not appear.
    EXPECT_EQ(Count(run.output, "Enter account name."), 0u);
    EXPECT_NE(run.output.find("If finished with input,enter WRITE."), std::string::npos);
    // The sample ends at a balance of 1399.75 with debits of 350.25. The new debit of 99.75 gives
    // 1399.75 - 99.75 = 1300.00 and 350.25 + 99.75 = 450.00, and TOTALS takes the date of the new
    // entry.
    const std::string written = folder.ReadFile("H.LED");
    EXPECT_NE(
        written.find(".     01/15/89    D1003             .00         99.75       1300.00\r\n"),
        std::string::npos)
        << written;
    EXPECT_NE(
        written.find(".     01/15/89      TOTALS      1250.00        450.00       1300.00\r\n"),
        std::string::npos);
  }
}

TEST(LedgerDialogue, BlankNameTakesTheArgumentAndTheRewriteGoesToTheSameFile) {
  TempFolder folder;
  folder.WriteFile("H.LED", CrLfLines(HouseholdLedgerLines()));
  folder.WriteFile("OTHER.LED", "keep me\r\n");
  // The second argument must never be taken: the rewrite does not ask again.
  const RunOutcome run =
      RunDialogue(Typed({"OLD", "", "01/15/89", "C", "1", "WRITE"}), {"H.LED", "OTHER.LED"});
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.output.find("File name missing"), std::string::npos);
  // The sixteen blanks are six that fill the code to seven characters, four between the columns
  // and six in front of 1.00 in its ten-character field.
  EXPECT_NE(folder.ReadFile("H.LED").find("01/15/89    C" + std::string(16, ' ') + "1.00"),
            std::string::npos);
  EXPECT_EQ(folder.ReadFile("OTHER.LED"), "keep me\r\n");
}

TEST(LedgerDialogue, BlankNameWithoutArgumentsIsAskedForOnTheConsole) {
  TempFolder folder;
  // The first empty answer goes to the file name question and the second to the prompt that
  // follows it, so that prompt must appear twice. The third answer is accepted with the blanks on
  // both sides dropped.
  const RunOutcome run =
      RunDialogue(Typed({"NEW", "", "", "  P.LED  ", "A", "1", "x", "0", "END"}));
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(folder.Exists("P.LED"));
  // The prompt ends the line of "Enter file name." first, and the next console
  // line starts on a line of its own after "UNIT 1? ".
  const std::string prompt = "File name missing or blank - please enter file name\r\nUNIT 1? ";
  EXPECT_NE(run.output.find("          Enter file name.\r\n" + prompt + prompt + "\r\n \r\n"),
            std::string::npos)
      << run.output;
}

TEST(LedgerDialogue, FullOldLedgerIsWrittenBackAtOnce) {
  // 500 lines: 488 entries, more than the console takes, so no question is asked.
  TempFolder folder;
  // Nine header lines, 488 entries and three closing lines make exactly 500.
  std::vector<std::string> lines = HouseholdHeaderLines();
  for (int i = 0; i < 488; ++i) {
    lines.push_back(EntryLineText("01/05/89", "C      ", "      1.00", "       .00"));
  }
  lines.insert(lines.end(), {". ", ". ", TotalsLineText()});
  folder.WriteFile("F.LED", CrLfLines(lines));
  // Nothing is typed after the file name. Any further question would meet the end of the input and
  // turn the status into 1.
  const RunOutcome run = RunDialogue(Typed({"OLD", "F.LED"}));
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.output.find("Enter date of transaction."), std::string::npos);
  const std::string written = folder.ReadFile("F.LED");
  EXPECT_EQ(Count(written, "\r\n"), 500u);
  // The beginning balance of 500.00 and 488 credits of 1.00 give 988.00.
  EXPECT_NE(written.find(".     01/05/89      TOTALS       488.00           .00        988.00\r\n"),
            std::string::npos);
}

TEST(LedgerDialogue, AbandonedReloadEndsWithTheNoticeAndLeavesTheFile) {
  TempFolder folder;
  std::vector<std::string> lines = HouseholdLedgerLines();
  // Index 10 is the second entry, dated 01/09/89, and index 18 is the first character of its code.
  // X is neither C nor D, so the reload is given up and names that date.
  lines[10][18] = 'X';
  const std::string bytes = CrLfLines(lines);
  folder.WriteFile("H.LED", bytes);
  const RunOutcome run = RunDialogue(Typed({"OLD", "H.LED"}));
  // Status 2 sets an abandoned reload apart from the end of the input, which gives 1. The closing
  // notice is still shown here, while the end of the input leaves it out.
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.output.find("Correct trans no. on date: 01/09/89\r\n" + ClosingNotice),
            std::string::npos);
  EXPECT_EQ(folder.ReadFile("H.LED"), bytes);
}

TEST(LedgerDialogue, EndOfInputAtEveryPromptStopsAndLeavesTheLedgerAlone) {
  // A continued ledger and a new one, each cut short after every answer in turn.
  struct Script {
    const char* name;
    std::vector<std::string> typed;
  };
  // Both scripts contain answers that are refused, such as z for a code, so the repeated questions
  // are cut short as well.
  const std::string household = CrLfLines(HouseholdLedgerLines());
  for (const Script& script :
       {Script{"old", {"OLD", "H.LED", "xx", "1/15/89", "z", "C", " ", "1", "WRITE"}},
        Script{"new",
               {"NEW", "N.LED", "NAME", "ID", "1/1/90", " ", "5", "1/x/90", "1/2/90", "D", "1.2.3",
                "2", "WRITE"}}}) {
    // The count stays below the size of the script, so the closing WRITE is never typed and no
    // pass may change the ledger.
    for (std::size_t answered = 0; answered < script.typed.size(); ++answered) {
      SCOPED_TRACE(std::string(script.name) + " after " + std::to_string(answered));
      TempFolder folder;
      folder.WriteFile("H.LED", household);
      std::vector<std::string> typed(script.typed.begin(),
                                     script.typed.begin() + static_cast<long>(answered));
      const RunOutcome run = RunDialogue(Typed(typed));
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.errors, EndOfConsoleInput);
      EXPECT_EQ(Count(run.output, "CONTACT:"), 0u);
      // Even when the input ends right after a prompt, the console is left at the start of a new
      // line.
      EXPECT_EQ(run.output.substr(run.output.size() - 2), "\r\n");
      EXPECT_EQ(folder.ReadFile("H.LED"), household);
      // N.LED appears once NEW and its name have both been read. From then on it must stay empty,
      // because the entries are kept in memory until WRITE.
      if (folder.Exists("N.LED")) {
        EXPECT_EQ(folder.ReadFile("N.LED"), "");
      }
    }
  }
}

TEST(LedgerDialogue, AccountNameIsCutBeforeACharacterThatWouldNotFitWhole) {
  // The 20th byte is the first of the second É: the name keeps 19 bytes.
  TempFolder folder;
  // The bytes are written as hex escapes, which run on as long as hex digits follow. When the text
  // is changed, a letter from A to F directly after an escape would become part of it.
  const RunOutcome run = RunDialogue(Typed({"NEW", "U.LED",
                                            "CAF\xc3\x89 D\xc3\x89J\xc3\x80 VU "
                                            "\xc3\x89T\xc3\x89 \xe2\x82\xac\xe2\x82\xac",
                                            "ID", "01/02/89", "5", "WRITE"}));
  EXPECT_EQ(run.status, 0);
  const std::string written = folder.ReadFile("U.LED");
  // CAFÉ, DÉJÀ and VU with their blanks take 16 bytes, and É and T bring that to 19. Half of the
  // next É would be invalid UTF-8, so a blank fills the twentieth byte.
  EXPECT_EQ(written.substr(0, written.find("\r\n")),
            ".     ACCOUNT: CAF\xc3\x89 D\xc3\x89J\xc3\x80 VU \xc3\x89T ");
}

TEST(LedgerDialogue, CtrlZAtTheEndOfALineIsTheEndOfInput) {
  TempFolder folder;
  // The input is given as raw bytes because the Ctrl-Z has to stand before a line end. The name in
  // front of it is not used either: no Z.LED is created, and NEVER is not read.
  const RunOutcome run = RunDialogue("NEW\r\nZ.LED\x1a\r\nNEVER\r\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors, EndOfConsoleInput);
  EXPECT_FALSE(folder.Exists("Z.LED"));
}

// A copy an earlier run kept is named once the ledger opens, on the error
// output alone: the console shows what it shows without the copy.
TEST(LedgerDialogue, RecoveryCopyBesideTheLedgerIsNamedOnTheErrorOutput) {
  TempFolder folder;
  folder.WriteFile("H.LED", CrLfLines(HouseholdLedgerLines()));
  const std::string typed = Typed({"OLD", "H.LED", "END"});
  // This run must come before the copies are made: its console text is the reference for the run
  // that finds them.
  const RunOutcome without = RunProgram(typed, folder.Path());
  EXPECT_EQ(without.errors, "");
  folder.WriteFile("H.LED.unsaved", CrLfLines(HouseholdLedgerLines()));
  folder.WriteFile("H.LED.unsaved.1", CrLfLines(HouseholdLedgerLines()));
  const timespec older[2] = {{1000000000, 0}, {1000000000, 0}};
  const timespec newer[2] = {{1000003600, 0}, {1000003600, 0}};
  // The times are set after the files are written, since writing stamps them with the present. The
  // copy without a number is made an hour newer, so it must be named although .unsaved.1 has the
  // higher number.
  ASSERT_EQ(utimensat(AT_FDCWD, folder.PathOf("H.LED.unsaved").c_str(), newer, 0), 0);
  ASSERT_EQ(utimensat(AT_FDCWD, folder.PathOf("H.LED.unsaved.1").c_str(), older, 0), 0);
  char when[32];
  const time_t seconds = 1000003600;
  // The message gives local time, so the expected text goes through localtime too and holds in any
  // time zone.
  std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", std::localtime(&seconds));
  const RunOutcome run = RunProgram(typed, folder.Path());
  EXPECT_EQ(run.output, without.output);
  EXPECT_EQ(run.errors, std::string("tarvelonix: a recovery copy H.LED.unsaved of ") + when +
                            " stands beside H.LED; tarvelonix-check H.LED tells what it holds\r\n");
  // A new ledger is told of a copy beside its name too.
  folder.WriteFile("N.LED.unsaved", CrLfLines(HouseholdLedgerLines()));
  const RunOutcome fresh = RunProgram(Typed({"NEW", "N.LED", "END"}), folder.Path());
  // A search from the end limited to position 0 tests how the text begins. The copy keeps the time
  // it was written, so the rest of the message is not fixed.
  EXPECT_EQ(fresh.errors.rfind("tarvelonix: a recovery copy N.LED.unsaved of ", 0), 0u)
      << fresh.errors;
}

// Of ten copies the newest is named, whatever its number; a symbolic link
// under a copy's name is no copy.
TEST(LedgerDialogue, TheNewestOfTenRecoveryCopiesIsNamed) {
  TempFolder folder;
  folder.WriteFile("H.LED", CrLfLines(HouseholdLedgerLines()));
  const time_t newest = 1000000900;
  // Number 0 stands for the name without a number.
  for (int number = 0; number <= 9; ++number) {
    const std::string name =
        number == 0 ? "H.LED.unsaved" : "H.LED.unsaved." + std::to_string(number);
    folder.WriteFile(name, CrLfLines(HouseholdLedgerLines()));
    // .unsaved.9 the newest, .unsaved.7 next: the highest number a search of
    // eight would have seen.
    const time_t seconds = number == 9 ? newest : number == 7 ? newest - 10 : newest - 100 + number;
    // Number 3 gets 1000000803, number 7 gets 1000000890 and number 9 gets 1000000900, so no two
    // copies share a time.
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, folder.PathOf(name).c_str(), times, 0), 0);
  }
  char when[32];
  std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", std::localtime(&newest));
  const RunOutcome run = RunProgram(Typed({"OLD", "H.LED", "END"}), folder.Path());
  EXPECT_EQ(run.errors, std::string("tarvelonix: a recovery copy H.LED.unsaved.9 of ") + when +
                            " stands beside H.LED; tarvelonix-check H.LED tells what it holds\r\n");

  folder.WriteFile("L.LED", CrLfLines(HouseholdLedgerLines()));
  // The link's target is a real ledger in the same folder, so the copy is passed over for being a
  // link and not for lacking content.
  ASSERT_EQ(symlink("H.LED", folder.PathOf("L.LED.unsaved").c_str()), 0);
  const RunOutcome linked = RunProgram(Typed({"OLD", "L.LED", "END"}), folder.Path());
  EXPECT_EQ(linked.status, 0);
  EXPECT_EQ(linked.errors, "");
}

}  // namespace
}  // namespace tarvelonix
