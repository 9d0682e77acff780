/*
 * Drives FileUnits against real files and devices, then checks what it returned, what the console
 * or error stream received and what is left in the folder. The usual path is MakeUnits, OpenByName
 * with a name and a status word, ReadLine or WriteLine, then Commit and CloseAll; written lines
 * reach a ledger file through Commit, while closing alone drops them. A failed opening comes back
 * as a number or, when the caller asks for Stop, as a FatalStop that StopOf catches and ExpectStop
 * compares. File names are relative, so the tests depend on the fixture's temporary folder being
 * the current one.
 */
#include "system/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "system/fatal_stop.h"
#include "system/files_fixture.h"

namespace tarvelonix::testing {
namespace {

using namespace std::string_literals;

// Compared byte for byte: CR LF follows the message, and nothing but a blank follows the question
// mark, so the typed name stands on the same line.
constexpr std::string_view Prompt =
    "File name missing or blank - please enter file name\r\nUNIT 1? ";

// Joins the copies with nothing between them, so a text that needs line ends must bring its own;
// zero times gives an empty string.
std::string Repeat(std::string_view text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

// Uses EXPECT for all three parts, so one run reports each part that differs. When nothing was
// thrown, StopOf has already recorded a failure and hands over a stop with number 0 and an empty
// name.
void ExpectStop(const FatalStop& stop, IoErrorNumber number, IoStatement statement,
                std::string_view name) {
  EXPECT_EQ(stop.Number(), number);
  EXPECT_EQ(stop.Statement(), statement);
  EXPECT_EQ(stop.UnitName(), name);
}

// ---- Status words and names ----

TEST_F(FilesTest, StatusWordsOtherThanOldOrNewAreRefusedBeforeAnythingIsTouched) {
  auto units = MakeUnits();
  // The word must match whole: "o" and "OL" are only beginnings of OLD, "OLDX" runs past it, and
  // "N W" has a blank inside, where trimming does not reach.
  for (std::string_view status : {"xyz", "o", "", "   ", "OL", "OLDX", "N W"}) {
    SCOPED_TRACE(std::string(status));
    EXPECT_EQ(units->OpenByName(LedgerUnit, "A.TXT", status, OpenFailures::Returned).Number(),
              UnknownStatusWord);
    EXPECT_FALSE(Exists("A.TXT"));
  }
  // The same refusal now has to be thrown, and the stop carries the name without its leading
  // blank: " A.TXT" is reported as "A.TXT".
  ExpectStop(
      StopOf([&] { units->OpenByName(LedgerUnit, " A.TXT", "xyz", OpenFailures::Stop).Number(); }),
      UnknownStatusWord, IoStatement::Open, "A.TXT");
}

TEST_F(FilesTest, StatusWordsInAnyCaseWithBlanksAroundAreAccepted) {
  WriteFile("OLD.TXT", "X\r\n");
  auto units = MakeUnits();
  // The unit is opened four times with no Close between, so an opening must also work on a unit
  // that is still bound to a file.
  for (std::string_view status : {"old", "Old", " oLD ", "OLD"}) {
    SCOPED_TRACE(std::string(status));
    EXPECT_EQ(units->OpenByName(LedgerUnit, "OLD.TXT", status, OpenFailures::Returned).Number(), 0);
  }
  int n = 0;
  for (std::string_view status : {"new", "New", "  NEW"}) {
    SCOPED_TRACE(std::string(status));
    // NEW refuses a file that is already there, so each round needs a name of its own: NEW1.TXT,
    // NEW2.TXT, NEW3.TXT.
    const std::string name = "NEW" + std::to_string(++n) + ".TXT";
    EXPECT_EQ(units->OpenByName(LedgerUnit, name, status, OpenFailures::Returned).Number(), 0);
    EXPECT_TRUE(Exists(name));
  }
}

TEST_F(FilesTest, OldNeedsTheFileAndNewMustNotFindIt) {
  WriteFile("THERE.TXT", "KEEP\r\n");
  auto units = MakeUnits();
  EXPECT_EQ(units->OpenByName(LedgerUnit, "GONE.TXT", "OLD", OpenFailures::Returned).Number(),
            FileNotFound);
  // A refused OLD must not create the file as a side effect, or the next OLD would find an empty
  // ledger.
  EXPECT_FALSE(Exists("GONE.TXT"));
  EXPECT_EQ(units->OpenByName(LedgerUnit, "THERE.TXT", "NEW", OpenFailures::Returned).Number(),
            FileAlreadyExists);
  // The refused NEW must leave the content alone; an opening that truncated before looking would
  // lose it here.
  EXPECT_EQ(ReadFile("THERE.TXT"), "KEEP\r\n");
  ExpectStop(StopOf([&] {
               units->OpenByName(LedgerUnit, "GONE.TXT", "OLD", OpenFailures::Stop).Number();
             }),
             FileNotFound, IoStatement::Open, "GONE.TXT");
  // After a run of failed openings the unit has no name, not the name last tried.
  EXPECT_EQ(units->NameInUse(LedgerUnit), "");
}

TEST_F(FilesTest, NewCreatesAnEmptyFileAtOnceThatStaysWhenNothingIsWritten) {
  auto units = MakeUnits();
  ASSERT_EQ(units->OpenByName(LedgerUnit, "FRESH.TXT", "NEW", OpenFailures::Returned).Number(), 0);
  EXPECT_TRUE(Exists("FRESH.TXT"));
  // No line was written and no commit made, so the file that stays is the one the opening itself
  // created.
  units->CloseAll();
  EXPECT_TRUE(Exists("FRESH.TXT"));
  EXPECT_EQ(ReadFile("FRESH.TXT"), "");
  EXPECT_EQ(Entries(), std::vector<std::string>{"FRESH.TXT"});
  // The process mask can only be read by setting another one, so the old value is taken here and
  // put back at once.
  const mode_t mask = ::umask(022);
  ::umask(mask);
  struct stat status {};
  ASSERT_EQ(::stat("FRESH.TXT", &status), 0);
  // A new ledger gets the ordinary mode for created files: with a mask of 022, 0666 becomes 0644.
  EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);
}

TEST_F(FilesTest, NameIsUsedWithoutTheBlanksAroundItAndAtMost81Characters) {
  auto units = MakeUnits();
  ASSERT_EQ(units->OpenByName(LedgerUnit, "  A.TXT    ", "NEW", OpenFailures::Returned).Number(),
            0);
  EXPECT_EQ(units->NameInUse(LedgerUnit), "A.TXT");
  EXPECT_TRUE(Exists("A.TXT"));
  // Ninety characters are cut to 81 without an error, and both the name in use and the file on
  // disk must have the cut form.
  const std::string longName(90, 'L');
  ASSERT_EQ(units->OpenByName(2, longName, "NEW", OpenFailures::Returned).Number(), 0);
  EXPECT_EQ(units->NameInUse(2), std::string(81, 'L'));
  EXPECT_TRUE(Exists(std::string(81, 'L')));
  // A name that is not blank must never lead to a prompt, even when it had to be trimmed or cut.
  EXPECT_EQ(shown.str(), "");
}

// ---- The missing name ----

TEST_F(FilesTest, BlankNameTakesTheArgumentFirstAndThenPrompts) {
  auto units = MakeUnits({"  ARG.TXT  "});
  typed.str("TYPED.TXT\r\n");
  ASSERT_EQ(units->OpenByName(LedgerUnit, "              ", "NEW", OpenFailures::Returned).Number(),
            0);
  EXPECT_TRUE(Exists("ARG.TXT"));
  EXPECT_EQ(units->NameInUse(LedgerUnit), "ARG.TXT");
  EXPECT_EQ(shown.str(), "");
  // The only argument went to the first opening, so this one has to ask. The typed line ends in CR
  // LF, and the CR must not become part of the name.
  ASSERT_EQ(units->OpenByName(LedgerUnit, "", "NEW", OpenFailures::Returned).Number(), 0);
  EXPECT_EQ(shown.str(), Prompt);
  EXPECT_TRUE(Exists("TYPED.TXT"));
  EXPECT_EQ(units->NameInUse(LedgerUnit), "TYPED.TXT");
}

TEST_F(FilesTest, PromptComesAgainWhileTheTypedNameIsEmpty) {
  auto units = MakeUnits();
  // Three input lines mean three prompts: the empty one and the one of blanks are both turned
  // down, and the third is trimmed to B.TXT.
  typed.str("\n    \n  B.TXT \n");
  ASSERT_EQ(units->OpenByName(LedgerUnit, "", "NEW", OpenFailures::Returned).Number(), 0);
  EXPECT_EQ(shown.str(), Repeat(Prompt, 3));
  EXPECT_TRUE(Exists("B.TXT"));
}

TEST_F(FilesTest, BlankArgumentIsUsedUpAndThePromptFollows) {
  // An argument counts as used even when it is blank. The first opening takes the blanks and falls
  // back to the prompt; the second takes NEXT.TXT, so the prompt is shown just once over both.
  auto units = MakeUnits({"   ", "NEXT.TXT"});
  typed.str("T.TXT\n");
  ASSERT_EQ(units->OpenByName(LedgerUnit, " ", "NEW", OpenFailures::Returned).Number(), 0);
  EXPECT_EQ(shown.str(), Prompt);
  EXPECT_TRUE(Exists("T.TXT"));
  ASSERT_EQ(units->OpenByName(LedgerUnit, " ", "NEW", OpenFailures::Returned).Number(), 0);
  EXPECT_EQ(shown.str(), Prompt);
  EXPECT_TRUE(Exists("NEXT.TXT"));
}

TEST_F(FilesTest, OwedLineEndIsWrittenAheadOfThePromptAndStaysOwed) {
  auto units = MakeUnits();
  // The console leaves this line without its line end and remembers that one is owed; the prompt
  // must not be glued to the text.
  console.WriteIndentedLine({"Enter file name."});
  typed.str("C.TXT\n");
  ASSERT_EQ(units->OpenByName(LedgerUnit, "", "NEW", OpenFailures::Returned).Number(), 0);
  EXPECT_EQ(shown.str(), "          Enter file name.\r\n"s + std::string(Prompt));
  // Writing the line end ahead of the prompt does not settle the debt, because the prompt leaves
  // the cursor in mid-line too. The blank line written next therefore starts with CR LF again.
  EXPECT_TRUE(console.LineOpen());
  console.WriteBlankLines(1);
  EXPECT_EQ(shown.str(), "          Enter file name.\r\n"s + std::string(Prompt) + "\r\n ");
}

TEST_F(FilesTest, BlankNameWithABadStatusAsksFirstThenRefuses) {
  auto units = MakeUnits();
  // Two lines are supplied because each of the two openings below asks for a name before it looks
  // at the status word: the first takes C.TXT, the second REST.
  typed.str("C.TXT\nREST\n");
  EXPECT_EQ(units->OpenByName(LedgerUnit, "", "xyz", OpenFailures::Returned).Number(),
            UnknownStatusWord);
  EXPECT_EQ(shown.str(), Prompt);
  EXPECT_FALSE(Exists("C.TXT"));
  ExpectStop(StopOf([&] { units->OpenByName(LedgerUnit, "", "o", OpenFailures::Stop).Number(); }),
             UnknownStatusWord, IoStatement::Open, "REST");
}

TEST_F(FilesTest, EndOfConsoleInputWhileAskingIsAFatalStop) {
  // Input may end at once, after lines that are only blank, or at a Ctrl-Z. In the last case the
  // characters typed before the Ctrl-Z are not taken as a name.
  for (std::string input : {""s, "\n  \n"s, "NAME\x1a\n"s}) {
    SCOPED_TRACE(input);
    auto units = MakeUnits();
    // The round before left the stream in its end-of-file state, and setting a new string does not
    // reset that, so without this call later rounds would fail to read whatever they were given.
    typed.clear();
    typed.str(input);
    // OpenFailures::Returned covers failures of the opening only. Running out of console input is
    // a failed read on CON, so it is thrown all the same.
    ExpectStop(
        StopOf([&] { units->OpenByName(LedgerUnit, "", "NEW", OpenFailures::Returned).Number(); }),
        EndOfFile, IoStatement::Read, "CON");
    EXPECT_EQ(Entries(), std::vector<std::string>{});
  }
}

TEST_F(FilesTest, MissingNamesKeep80ArgumentCharactersAnd79TypedOnes) {
  // MakeUnits keeps only the pointer to the text, so the string must outlive the units.
  const std::string argument(100, 'A');
  auto units = MakeUnits({argument.c_str()});
  typed.str(std::string(100, 'T') + "\n");
  ASSERT_EQ(units->OpenByName(LedgerUnit, "", "NEW", OpenFailures::Returned).Number(), 0);
  EXPECT_EQ(units->NameInUse(LedgerUnit), std::string(80, 'A'));
  ASSERT_EQ(units->OpenByName(LedgerUnit, "", "NEW", OpenFailures::Returned).Number(), 0);
  EXPECT_EQ(units->NameInUse(LedgerUnit), std::string(79, 'T'));
  // These limits are shorter than the 81 characters kept of a name given in the call. The list is
  // sorted, so the name of 80 A's comes before the one of 79 T's.
  EXPECT_EQ(Entries(), (std::vector<std::string>{std::string(80, 'A'), std::string(79, 'T')}));
}

// ---- Devices ----

TEST_F(FilesTest, DeviceNamesBindTheUnitWithoutTouchingTheFolder) {
  struct Row {
    std::string_view name;
    std::string_view inUse;
  };
  // Blanks around a device name and one extension after it are ignored, even an empty one:
  // "PRN.TXT" is PRN and "NUL." is NUL. The name in use is the bare device name.
  const Row rows[] = {{"CON", "CON"},   {"USER", "USER"},   {"ERR", "ERR"},       {"NUL", "NUL"},
                      {"PRN", "PRN"},   {"LPT1", "LPT1"},   {"AUX", "AUX"},       {"COM1", "COM1"},
                      {"LINE", "LINE"}, {"PRN.TXT", "PRN"}, {" CON.DAT ", "CON"}, {"NUL.", "NUL"}};
  auto units = MakeUnits();
  for (const Row& row : rows) {
    // Both words must succeed, since a device is neither missing for OLD nor already there for
    // NEW.
    for (std::string_view status : {"OLD", "NEW"}) {
      SCOPED_TRACE(std::string(row.name) + " " + std::string(status));
      EXPECT_EQ(units->OpenByName(LedgerUnit, row.name, status, OpenFailures::Returned).Number(),
                0);
      EXPECT_EQ(units->NameInUse(LedgerUnit), row.inUse);
    }
  }
  units->CloseAll();
  EXPECT_EQ(Entries(), std::vector<std::string>{});
}

TEST_F(FilesTest, NamesThatOnlyLookLikeDevicesAreOrdinaryFiles) {
  auto units = MakeUnits();
  // Device names count in capitals only, must match in full and may carry a single extension, so
  // "con", "LPT12" and "PRN.X.TXT" all name files.
  for (std::string_view name : {"con", "Prn", "PRN.X.TXT", "LPT12", "PR", "XPRN", "CONX.TXT"}) {
    SCOPED_TRACE(std::string(name));
    // The missing file is the proof here: a name taken for a device would open with 0.
    EXPECT_EQ(units->OpenByName(LedgerUnit, name, "OLD", OpenFailures::Returned).Number(),
              FileNotFound);
    EXPECT_EQ(units->OpenByName(LedgerUnit, name, "NEW", OpenFailures::Returned).Number(), 0);
    EXPECT_TRUE(Exists(std::string(name)));
  }
}

TEST_F(FilesTest, ConsoleDeviceWritesAndReadsThroughTheConsole) {
  auto units = MakeUnits();
  console.WriteIndentedLine({"X"});
  ASSERT_EQ(units->OpenByName(LedgerUnit, "CON", "NEW", OpenFailures::Returned).Number(), 0);
  // On the console the first character steers the paper and is not printed. The "." line just
  // starts a new line, the "0" line puts an empty line before DEF, and the empty text only adds a
  // line end. Each starts by ending the line before it, which is why X is followed by CR LF.
  units->WriteLine(LedgerUnit, ".ABC");
  units->WriteLine(LedgerUnit, "0DEF");
  units->WriteLine(LedgerUnit, "");
  EXPECT_EQ(shown.str(), "          X\r\nABC\r\n\r\nDEF\r\n");
  EXPECT_TRUE(console.LineOpen());

  // The first line is cut to the six characters of the field, and its rest must not turn up in the
  // next read. The second holds a Ctrl-Z, which ends the input although an X stands before it.
  typed.str("LINE ONE\r\nX\x1a\n");
  TextField<6> line;
  EXPECT_TRUE(units->ReadLine(LedgerUnit, line, true));
  EXPECT_EQ(line.View(), "LINE O");
  EXPECT_FALSE(units->ReadLine(LedgerUnit, line, true));
  // The last argument chooses how the end is told: true gives back false, while false makes it a
  // fatal stop.
  ExpectStop(StopOf([&] { (void)units->ReadLine(LedgerUnit, line, false); }), EndOfFile,
             IoStatement::Read, "CON");
}

TEST_F(FilesTest, ErrorDeviceKeepsItsOwnLineAndEndsItAtTheEndOfTheRun) {
  auto units = MakeUnits();
  ASSERT_EQ(units->OpenByName(LedgerUnit, "ERR", "OLD", OpenFailures::Returned).Number(), 0);
  units->WriteLine(LedgerUnit, ".E1");
  units->WriteLine(LedgerUnit, " E2");
  // Closing the unit does not end the line E2; its line end comes only with CloseAll, as the two
  // comparisons around that call show.
  units->Close(LedgerUnit);
  EXPECT_EQ(errors.str(), "E1\r\nE2");
  EXPECT_EQ(shown.str(), "");
  EXPECT_FALSE(console.LineOpen());
  units->CloseAll();
  EXPECT_EQ(errors.str(), "E1\r\nE2\r\n");
}

TEST_F(FilesTest, NullDeviceTakesEveryLineAndReadsAsAnEmptyFile) {
  auto units = MakeUnits();
  ASSERT_EQ(units->OpenByName(LedgerUnit, "NUL", "OLD", OpenFailures::Returned).Number(), 0);
  TextField<4> line;
  // NUL is at its end from the first read, with no line delivered before it.
  EXPECT_FALSE(units->ReadLine(LedgerUnit, line, true));
  ExpectStop(StopOf([&] { (void)units->ReadLine(LedgerUnit, line, false); }), EndOfFile,
             IoStatement::Read, "NUL");
  units->WriteLine(LedgerUnit, ".GONE");
  units->CloseAll();
  EXPECT_EQ(shown.str() + errors.str(), "");
  EXPECT_EQ(Entries(), std::vector<std::string>{});
}

// ---- Openings that fail ----

TEST_F(FilesTest, FailedOpeningsLeaveNothingOpen) {
  ASSERT_EQ(::mkdir("SUB", 0777), 0);
  WriteFile("FILE.TXT", "X\r\n");
  struct Row {
    std::string name;
    std::string_view status;
    IoErrorNumber expected;
  };
  // The name with a NUL in it needs the s suffix, since a plain literal would end at A. The 81
  // slashes are as long as a name may be and lead to the root folder, which exists, so NEW is
  // refused.
  const Row rows[] = {
      {"SUB", "OLD", InvalidRequest},       // a folder is no ledger
      {"SUB/", "OLD", InvalidRequest},      //
      {"SUB", "NEW", FileAlreadyExists},    //
      {"NOPE/A.TXT", "OLD", FileNotFound},  // its folder is missing
      {"NOPE/A.TXT", "NEW", FileNotFound},  //
      {"FILE.TXT/A", "OLD", FileNotFound},  // a file stands where a folder should
      {"A\0B"s, "NEW", InvalidRequest},     // the system could not be given it whole
      {std::string(81, '/'), "NEW", FileAlreadyExists},
  };
  auto units = MakeUnits();
  // Counting opens a descriptor for the listing itself, but it does so each time, so the two
  // counts can still be compared.
  const int before = OpenDescriptors();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(units->OpenByName(LedgerUnit, row.name, row.status, OpenFailures::Returned).Number(),
              row.expected);
    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_EQ(units->NameInUse(LedgerUnit), "");
  }
  EXPECT_EQ(Entries(), (std::vector<std::string>{"FILE.TXT", "SUB"}));
  EXPECT_EQ(Entries("SUB"), std::vector<std::string>{});
  ExpectStop(
      StopOf([&] { units->OpenByName(LedgerUnit, "SUB", "OLD", OpenFailures::Stop).Number(); }),
      InvalidRequest, IoStatement::Open, "SUB");
}

TEST_F(FilesTest, UnitsOutsideTheTableAreRefused) {
  auto units = MakeUnits();
  // Tests both sides of the range: 0 and one past MaxUnitNumber are refused, while MaxUnitNumber
  // itself is usable.
  EXPECT_EQ(units->OpenByName(0, "A.TXT", "NEW", OpenFailures::Returned).Number(), InvalidRequest);
  EXPECT_EQ(units->OpenByName(MaxUnitNumber + 1, "A.TXT", "NEW", OpenFailures::Returned).Number(),
            InvalidRequest);
  EXPECT_EQ(units->OpenByName(MaxUnitNumber, "A.TXT", "NEW", OpenFailures::Returned).Number(), 0);
}

// ---- Reading ----

TEST_F(FilesTest, LinesAreReadByTheLineEndRules) {
  struct Row {
    std::string_view why;
    std::string content;
    std::vector<std::string> lines;
  };
  // Ctrl-Z and NULs are dropped only as an unbroken run at the very end of the file; anywhere else
  // they are content. After a CR everything up to the next LF is skipped, so "A\rB\rC" gives one
  // line, A. The Ctrl-Z literals are split in two because a B straight after \x1a would be read as
  // another hex digit.
  const Row rows[] = {
      {"CR LF lines", "A\r\nB\r\n", {"A", "B"}},
      {"last line without a line end", "A\r\nB", {"A", "B"}},
      {"LF alone ends a line", "A\n\nB\n", {"A", "", "B"}},
      {"one empty line", "\r\n", {""}},
      {"empty file", "", {}},
      {"Ctrl-Z after the last line", "A\r\nB\r\n\x1a", {"A", "B"}},
      {"Ctrl-Z and NULs at the end", "A\r\n\x1a\0\0\x1a"s, {"A"}},
      {"nothing but Ctrl-Z", "\x1a\x1a", {}},
      {"Ctrl-Z inside is content",
       "A\x1a"
       "B\r\nC",
       {"A\x1a"
        "B",
        "C"}},
      {"NUL inside is content", "A\0B\r\n"s, {"A\0B"s}},
      {"CR alone: the rest up to a LF is passed over", "A\rB\rC", {"A"}},
      {"CR CR LF is one line end", "A\r\r\nB", {"A", "B"}},
      {"long line cut to the field", "ABCDEFGHIJ\r\nK", {"ABCDEFGH", "K"}},
      {"NULs at the end over many buffers",
       "A\r\n"s + std::string(3 * FileReadBufferSize, '\0'),
       {"A"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.why));
    WriteFile("R.TXT", row.content);
    auto units = MakeUnits();
    ASSERT_EQ(units->OpenByName(LedgerUnit, "R.TXT", "OLD", OpenFailures::Returned).Number(), 0);
    TextField<8> line;
    for (const std::string& expected : row.lines) {
      // The expected text passes through the same field type, so cutting and any filling are alike
      // on both sides: ABCDEFGHIJ becomes ABCDEFGH in both.
      ASSERT_TRUE(units->ReadLine(LedgerUnit, line, true));
      EXPECT_EQ(line.View(), TextField<8>(expected).View());
    }
    EXPECT_FALSE(units->ReadLine(LedgerUnit, line, true));
    // The end must stay the end: asking again may not start over or deliver a stale line.
    EXPECT_FALSE(units->ReadLine(LedgerUnit, line, true));
    ExpectStop(StopOf([&] { (void)units->ReadLine(LedgerUnit, line, false); }), EndOfFile,
               IoStatement::Read, "R.TXT");
  }
}

TEST_F(FilesTest, VeryLongLinesArePassedOverWhateverFallsOnABufferEdge) {
  // Counted from the start of the file, the first length puts CR LF in the last two bytes of a
  // buffer, the second splits CR from LF, and the third moves both into the next buffer. The last
  // makes a line of exactly LongestLineBytes with its line end.
  for (std::size_t length : {FileReadBufferSize - 2, FileReadBufferSize - 1, FileReadBufferSize,
                             FileReadBufferSize + 1, LongestLineBytes - 2}) {
    SCOPED_TRACE(length);
    // The short line in the middle shows that reading found its place again after the skipped
    // part; the long last line has no line end and must still be delivered.
    WriteFile("LONG.TXT", std::string(length, 'x') + "\r\nNEXT\r\n" + std::string(length, 'y'));
    auto units = MakeUnits();
    ASSERT_EQ(units->OpenByName(LedgerUnit, "LONG.TXT", "OLD", OpenFailures::Returned).Number(), 0);
    TextField<80> line;
    ASSERT_TRUE(units->ReadLine(LedgerUnit, line, true));
    EXPECT_EQ(line.View(), std::string(80, 'x'));
    ASSERT_TRUE(units->ReadLine(LedgerUnit, line, true));
    EXPECT_EQ(line.View(), TextField<80>("NEXT").View());
    ASSERT_TRUE(units->ReadLine(LedgerUnit, line, true));
    EXPECT_EQ(line.View(), std::string(80, 'y'));
    EXPECT_FALSE(units->ReadLine(LedgerUnit, line, true));
  }
}

// ---- Writing ----

TEST_F(FilesTest, RewrittenLedgerHoldsExactlyTheNewLines) {
  // The old text is far longer than the 12 new bytes, so any part of it left behind would show in
  // the comparison.
  WriteFile("LEDGER.TXT", Repeat(".OLD LINE THAT IS LONGER THAN THE NEW ONES\r\n", 20));
  auto units = MakeUnits();
  ASSERT_EQ(units->OpenByName(LedgerUnit, "LEDGER.TXT", "OLD", OpenFailures::Returned).Number(), 0);
  units->WriteLine(LedgerUnit, ".L1");
  units->WriteLine(LedgerUnit, "");
  units->WriteLine(LedgerUnit, ".L3");
  units->Commit(LedgerUnit);
  units->CloseAll();
  // In a file the leading "." is stored as it stands, unlike on the console, where it is taken as
  // control and removed.
  EXPECT_EQ(ReadFile("LEDGER.TXT"), ".L1\r\n\r\n.L3\r\n");
  EXPECT_EQ(Entries(), std::vector<std::string>{"LEDGER.TXT"});
}

TEST_F(FilesTest, OldRoadReadsClosesReopensAndRewrites) {
  WriteFile("LEDGER.TXT", ".ONE\r\n.TWO\r\n");
  auto units = MakeUnits();
  ASSERT_EQ(units->OpenByName(LedgerUnit, " LEDGER.TXT", "OLD", OpenFailures::Returned).Number(),
            0);
  TextField<80> line;
  while (units->ReadLine(LedgerUnit, line, true)) {
  }
  units->Close(LedgerUnit);
  EXPECT_EQ(ReadFile("LEDGER.TXT"), ".ONE\r\n.TWO\r\n");
  // Close leaves the name with the unit, and the reopening below relies on that.
  EXPECT_EQ(units->NameInUse(LedgerUnit), "LEDGER.TXT");
  // Reopening goes back to the start, so the next line replaces the whole ledger. Without it the
  // new line would follow the lines already read.
  ASSERT_EQ(units->OpenByName(LedgerUnit, units->NameInUse(LedgerUnit), "OLD", OpenFailures::Stop)
                .Number(),
            0);
  units->WriteLine(LedgerUnit, ".NEW");
  units->Commit(LedgerUnit);
  units->CloseAll();
  EXPECT_EQ(ReadFile("LEDGER.TXT"), ".NEW\r\n");
}

TEST_F(FilesTest, NewLedgerStaysEmptyUntilItsCommit) {
  auto units = MakeUnits();
  ASSERT_EQ(units->OpenByName(LedgerUnit, "NEW.TXT", "NEW", OpenFailures::Returned).Number(), 0);
  units->WriteLine(LedgerUnit, ".HEADER");
  // The opening created the file, but the header is still only held in memory.
  EXPECT_EQ(ReadFile("NEW.TXT"), "");
  units->Commit(LedgerUnit);
  EXPECT_EQ(ReadFile("NEW.TXT"), ".HEADER\r\n");
  units->CloseAll();
  EXPECT_EQ(ReadFile("NEW.TXT"), ".HEADER\r\n");
  EXPECT_EQ(Entries(), std::vector<std::string>{"NEW.TXT"});
}

TEST_F(FilesTest, UnfinishedRewriteNeverReplacesTheLedger) {
  // Only the commit writes: closing, the end of the run and units given up
  // (an unexpected unwinding) leave the old ledger and no temporary file.
  WriteFile("LEDGER.TXT", ".OLD\r\n");
  {
    // The inner block ends without Close or CloseAll, so only the destructor deals with the
    // half-written text.
    auto units = MakeUnits();
    ASSERT_EQ(units->OpenByName(LedgerUnit, "LEDGER.TXT", "OLD", OpenFailures::Returned).Number(),
              0);
    units->WriteLine(LedgerUnit, ".HALF");
  }
  EXPECT_EQ(ReadFile("LEDGER.TXT"), ".OLD\r\n");
  EXPECT_EQ(Entries(), std::vector<std::string>{"LEDGER.TXT"});
  for (const bool closeFirst : {true, false}) {
    SCOPED_TRACE(closeFirst ? "closed, then the end of the run" : "the end of the run");
    auto units = MakeUnits();
    ASSERT_EQ(units->OpenByName(LedgerUnit, "LEDGER.TXT", "OLD", OpenFailures::Returned).Number(),
              0);
    units->WriteLine(LedgerUnit, ".HALF");
    if (closeFirst) units->Close(LedgerUnit);
    units->CloseAll();
    EXPECT_EQ(ReadFile("LEDGER.TXT"), ".OLD\r\n");
    EXPECT_EQ(Entries(), std::vector<std::string>{"LEDGER.TXT"});
  }
  auto next = MakeUnits();
  // Units given up must also let go of the ledger; a hold left over would be answered with
  // AccessDenied here.
  EXPECT_EQ(next->OpenByName(LedgerUnit, "LEDGER.TXT", "OLD", OpenFailures::Returned).Number(), 0);
}

TEST_F(FilesTest, CommitPutsTheLedgerInPlaceAndLaterLinesFollowIt) {
  WriteFile("LEDGER.TXT", "OLD\r\n");
  const ino_t before = Inode("LEDGER.TXT");
  auto units = MakeUnits();
  ASSERT_EQ(units->OpenByName(LedgerUnit, "LEDGER.TXT", "OLD", OpenFailures::Returned).Number(), 0);
  units->WriteLine(LedgerUnit, ".L1");
  units->Commit(LedgerUnit);
  EXPECT_EQ(ReadFile("LEDGER.TXT"), ".L1\r\n");
  // A different inode shows that a new file took the name, so a reader sees either the old ledger
  // or the new one.
  EXPECT_NE(Inode("LEDGER.TXT"), before);
  // Lines written after a commit are added to the committed text and do not start a fresh rewrite.
  units->WriteLine(LedgerUnit, ".L2");
  units->Commit(LedgerUnit);
  units->WriteLine(LedgerUnit, ".L3");
  units->Commit(LedgerUnit);
  units->CloseAll();
  EXPECT_EQ(ReadFile("LEDGER.TXT"), ".L1\r\n.L2\r\n.L3\r\n");
  EXPECT_EQ(Entries(), std::vector<std::string>{"LEDGER.TXT"});
}

TEST_F(FilesTest, WritingAfterReadingCutsTheFileWhereReadingStopped) {
  WriteFile("LEDGER.TXT", "A\r\nB\r\nC\r\n");
  auto units = MakeUnits();
  ASSERT_EQ(units->OpenByName(LedgerUnit, "LEDGER.TXT", "OLD", OpenFailures::Returned).Number(), 0);
  TextField<4> line;
  ASSERT_TRUE(units->ReadLine(LedgerUnit, line, false));
  // Reading stopped after A, so A stays, while B and C are dropped. The new line then is the end
  // of the text, which is why the next read finds nothing.
  units->WriteLine(LedgerUnit, ".X");
  EXPECT_FALSE(units->ReadLine(LedgerUnit, line, true));
  units->Commit(LedgerUnit);
  units->CloseAll();
  EXPECT_EQ(ReadFile("LEDGER.TXT"), "A\r\n.X\r\n");
}

TEST_F(FilesTest, TextUpToTheFixedRoomIsWrittenWholeAndMoreIsRefusedUntouched) {
  // The whole new text is held before the commit: its room is fixed, and text
  // beyond it stops the run without a byte written.
  auto units = MakeUnits();
  ASSERT_EQ(units->OpenByName(LedgerUnit, "BIG.TXT", "NEW", OpenFailures::Returned).Number(), 0);
  std::string expected;
  // Each line is 1 + 1 + 78 = 80 characters and takes 82 bytes with CR LF, so the loop stops when
  // another full line would no longer fit.
  for (int i = 0; expected.size() + 82 <= LedgerTextCapacity; ++i) {
    const std::string text = "." + std::to_string(i % 10) + std::string(78, '-');
    units->WriteLine(LedgerUnit, text);
    expected += text + "\r\n";
  }
  // Fills what is left, less two bytes for the line end. The capacity must leave at least two
  // bytes after the loop, or this unsigned count would wrap around.
  const std::string last(LedgerTextCapacity - expected.size() - 2, 'L');
  units->WriteLine(LedgerUnit, last);
  expected += last + "\r\n";
  ASSERT_EQ(expected.size(), LedgerTextCapacity);
  units->Commit(LedgerUnit);
  EXPECT_EQ(ReadFile("BIG.TXT"), expected);

  ASSERT_EQ(units->OpenByName(LedgerUnit, "BIG.TXT", "OLD", OpenFailures::Returned).Number(), 0);
  units->WriteLine(LedgerUnit, std::string(LedgerTextCapacity - 2, 'A'));
  // The line before took the whole room, so even an empty line, which needs two bytes for CR LF,
  // is too much.
  ExpectStop(StopOf([&] { units->WriteLine(LedgerUnit, ""); }), WriteRefused, IoStatement::Write,
             "BIG.TXT");
  // After a refused write the commit must store nothing, not even the line that did fit: the file
  // keeps the text of the first half of the test.
  units->Commit(LedgerUnit);
  units->CloseAll();
  EXPECT_EQ(ReadFile("BIG.TXT"), expected);
  EXPECT_EQ(Entries(), std::vector<std::string>{"BIG.TXT"});
}

TEST_F(FilesTest, ReplacedLedgerKeepsItsPermissionBits) {
  // In all three modes the owner may read and write, which the test needs for its own access. From
  // the second round on the file exists, and chmod gives it the next mode.
  for (mode_t mode : {mode_t{0640}, mode_t{0604}, mode_t{0755}}) {
    SCOPED_TRACE(mode);
    WriteFile("LEDGER.TXT", "OLD\r\n");
    ASSERT_EQ(::chmod("LEDGER.TXT", mode), 0);
    const ino_t before = Inode("LEDGER.TXT");
    auto units = MakeUnits();
    ASSERT_EQ(units->OpenByName(LedgerUnit, "LEDGER.TXT", "OLD", OpenFailures::Returned).Number(),
              0);
    units->WriteLine(LedgerUnit, ".NEW");
    units->Commit(LedgerUnit);
    units->CloseAll();
    struct stat status {};
    ASSERT_EQ(::stat("LEDGER.TXT", &status), 0);
    // The wider mask also takes in the set-id and sticky bits, so a replacement that gained one of
    // them would fail.
    EXPECT_EQ(status.st_mode & 07777, mode);
    EXPECT_NE(status.st_ino, before);  // it really was replaced
    EXPECT_EQ(ReadFile("LEDGER.TXT"), ".NEW\r\n");
  }
}

TEST_F(FilesTest, LedgerReachedThroughASymbolicLinkIsReplacedWhereItIs) {
  ASSERT_EQ(::mkdir("REAL", 0777), 0);
  WriteFile("REAL/LEDGER.TXT", "OLD\r\n");
  ASSERT_EQ(::symlink("REAL/LEDGER.TXT", "LINK.TXT"), 0);
  auto units = MakeUnits();
  ASSERT_EQ(units->OpenByName(LedgerUnit, "LINK.TXT", "OLD", OpenFailures::Returned).Number(), 0);
  units->WriteLine(LedgerUnit, ".NEW");
  units->Commit(LedgerUnit);
  units->CloseAll();
  struct stat status {};
  // lstat looks at the link itself. Putting the new file in place under the name LINK.TXT would
  // have turned the link into an ordinary file and left REAL/LEDGER.TXT old.
  ASSERT_EQ(::lstat("LINK.TXT", &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
  EXPECT_EQ(ReadFile("REAL/LEDGER.TXT"), ".NEW\r\n");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"LINK.TXT", "REAL"}));
  EXPECT_EQ(Entries("REAL"), std::vector<std::string>{"LEDGER.TXT"});
}

TEST_F(FilesTest, LedgerWhoseLinkNowPointsElsewhereIsWrittenNowhereAndItsTextKept) {
  // Neither the file opened, which the name no longer leads to, nor the file
  // the name leads to now takes the text: the user would look for it under the
  // name, and find another file's text there, or their own old one.
  WriteFile("A.TXT", ".A\r\n");
  WriteFile("B.TXT", ".B\r\n");
  ASSERT_EQ(::symlink("A.TXT", "LINK.TXT"), 0);
  auto units = MakeUnits();
  ASSERT_EQ(units->OpenByName(LedgerUnit, "LINK.TXT", "OLD", OpenFailures::Returned).Number(), 0);
  // The link is turned to another file between the opening and the commit, so only a check made at
  // the commit can notice it.
  ASSERT_EQ(::unlink("LINK.TXT"), 0);
  ASSERT_EQ(::symlink("B.TXT", "LINK.TXT"), 0);
  units->WriteLine(LedgerUnit, ".NEW");
  try {
    units->Commit(LedgerUnit);
    ADD_FAILURE() << "the commit went ahead";
  } catch (const FatalStop& stop) {
    EXPECT_EQ(stop.Number(), WriteRefused);
    EXPECT_EQ(stop.Statement(), IoStatement::Write);
  }
  units->CloseAll();
  EXPECT_EQ(ReadFile("A.TXT"), ".A\r\n");
  EXPECT_EQ(ReadFile("B.TXT"), ".B\r\n");
  // The refused text is kept beside the ledger, under the name the user gave with ".unsaved"
  // added.
  EXPECT_EQ(ReadFile("LINK.TXT.unsaved"), ".NEW\r\n");
  EXPECT_EQ(Entries(),
            (std::vector<std::string>{"A.TXT", "B.TXT", "LINK.TXT", "LINK.TXT.unsaved"}));
}

TEST_F(FilesTest, HardLinkedLedgerIsWrittenInPlaceSoItsNamesStayOneFile) {
  WriteFile("LEDGER.TXT", "OLD CONTENT\r\n");
  ASSERT_EQ(::link("LEDGER.TXT", "COPY.TXT"), 0);
  const ino_t before = Inode("LEDGER.TXT");
  auto units = MakeUnits();
  ASSERT_EQ(units->OpenByName(LedgerUnit, "LEDGER.TXT", "OLD", OpenFailures::Returned).Number(), 0);
  units->WriteLine(LedgerUnit, ".N");
  units->Commit(LedgerUnit);
  units->CloseAll();
  // Replacing the file would give LEDGER.TXT a new inode and leave COPY.TXT with the old text.
  // Writing in place also has to cut the file, as the new line is shorter than the old content.
  EXPECT_EQ(Inode("LEDGER.TXT"), before);
  EXPECT_EQ(Inode("COPY.TXT"), before);
  EXPECT_EQ(ReadFile("COPY.TXT"), ".N\r\n");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"COPY.TXT", "LEDGER.TXT"}));
}

// ---- One run per ledger ----

TEST_F(FilesTest, SecondRunIsRefusedTheLedgerUntilTheFirstEnds) {
  WriteFile("LEDGER.TXT", "OLD\r\n");
  auto first = MakeUnits();
  // Two sets of units in one process stand for two runs, so the hold has to belong to the units
  // and not just to the process.
  auto second = MakeUnits();
  ASSERT_EQ(first->OpenByName(LedgerUnit, "LEDGER.TXT", "OLD", OpenFailures::Returned).Number(), 0);
  EXPECT_EQ(second->OpenByName(LedgerUnit, "LEDGER.TXT", "OLD", OpenFailures::Returned).Number(),
            AccessDenied);
  ExpectStop(StopOf([&] {
               second->OpenByName(LedgerUnit, "LEDGER.TXT", "OLD", OpenFailures::Stop).Number();
             }),
             AccessDenied, IoStatement::Open, "LEDGER.TXT");

  // Closed after the reload, the ledger is still the first run's.
  first->Close(LedgerUnit);
  EXPECT_EQ(second->OpenByName(LedgerUnit, "LEDGER.TXT", "OLD", OpenFailures::Returned).Number(),
            AccessDenied);
  ASSERT_EQ(first->OpenByName(LedgerUnit, "LEDGER.TXT", "OLD", OpenFailures::Stop).Number(), 0);
  // The hold shuts out other runs only; another unit of the same run may open the same ledger.
  ASSERT_EQ(first->OpenByName(2, "LEDGER.TXT", "OLD", OpenFailures::Returned).Number(), 0);

  // The file that replaces the ledger is held as well.
  first->WriteLine(LedgerUnit, ".NEW");
  first->Commit(LedgerUnit);
  EXPECT_EQ(second->OpenByName(LedgerUnit, "LEDGER.TXT", "OLD", OpenFailures::Returned).Number(),
            AccessDenied);
  // A close after the commit does not release the replaced file either; that waits for CloseAll.
  first->Close(LedgerUnit);
  EXPECT_EQ(second->OpenByName(LedgerUnit, "LEDGER.TXT", "OLD", OpenFailures::Returned).Number(),
            AccessDenied);

  // Another process is refused the same way.
  const pid_t child = ::fork();
  // The child leaves through _exit, so neither its copies of the units nor the fixture's clean-up
  // run there; the clean-up would remove folders the parent still uses.
  if (child == 0) {
    auto other = MakeUnits();
    ::_exit(other->OpenByName(LedgerUnit, "LEDGER.TXT", "OLD", OpenFailures::Returned).Number() ==
                    AccessDenied
                ? 0
                : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The exit code means something only if the child ended normally, so that is asked first.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  first->CloseAll();
  // The units refused so often before can now open the ledger, and opening it leaves the first
  // run's text as it was.
  EXPECT_EQ(second->OpenByName(LedgerUnit, "LEDGER.TXT", "OLD", OpenFailures::Returned).Number(),
            0);
  EXPECT_EQ(ReadFile("LEDGER.TXT"), ".NEW\r\n");
}

}  // namespace
}  // namespace tarvelonix::testing
