// When the built program's console output reaches its reader: a driver that
// waits for each question sees it before it must answer and gets the same bytes
// as one that typed everything ahead; the error output never overtakes what
// was shown before it; and a console output that refuses the writes ends the
// run as a fatal stop with the ledger left as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/program_session.h"
#include "support/sample_ledgers.h"
#include "support/scripted_run.h"
#include "support/temp_folder.h"

namespace tarvelonix::testing {
namespace {

const std::string Household = CrLfLines(HouseholdLedgerLines());

// One answer and the text the screen must end with before it is typed.
struct Step {
  std::string awaited;
  std::string answer;
};

struct Session {
  std::string name;
  bool householdLedger;  // H.LED holds the household account before the run
  std::vector<Step> steps;
  bool inputEnds;  // the input ends after the last step, at a question
};

std::vector<std::string> Answers(const Session& session) {
  std::vector<std::string> answers;
  for (const Step& step : session.steps) answers.push_back(step.answer);
  return answers;
}

const std::vector<Session>& Sessions() {
  static const std::vector<Session> sessions = {
      {"a new ledger with a refusal of every kind",
       false,
       {{"Is output file old or new? ", "NEW"},
        {"Enter file name.", "H.LED"},
        {"Enter account name.", "HOUSEHOLD ACCOUNT"},
        {"Enter account I.D.", "ACCT 1001"},
        {"Enter opening date.", "01/02/89"},
        {"Enter beginning balance.", "500"},
        {"If you wish to quit,enter the word END.", "1/x/89"},
        {" Re-enter date now.", "01/05/89"},
        {"Enter transaction code.", "X1001"},
        {"Begin it with a C or D.", "D1001"},
        {"Enter debt to account.", ""},
        {"Error in last input.Re-enter now.", "1.2.3"},
        {"Error in last input.Re-enter now.", "45.50"},
        {"If you wish to quit,enter the word END.", "WRITE"}},
       false},
      {"an old ledger continued",
       true,
       {{"Is output file old or new? ", "OLD"},
        {"Enter file name.", "H.LED"},
        {"If you wish to quit enter END.", "01/20/89"},
        {"Enter transaction code.", "C9"},
        {"**** Enter credit to account ****.", "100"},
        {"If you wish to quit enter END.", "WRITE"}},
       false},
      {"a failed opening asked again, then END",
       false,
       {{"Is output file old or new? ", "OLD"},
        {"Enter file name.", "NONE.LED"},
        {"Is output file old or new? ", "NEW"},
        {"Enter file name.", "H.LED"},
        {"Enter account name.", "HOUSEHOLD ACCOUNT"},
        {"Enter account I.D.", "ACCT 1001"},
        {"Enter opening date.", "01/02/89"},
        {"Enter beginning balance.", "500"},
        {"If you wish to quit,enter the word END.", "END"}},
       false},
      {"the input ends at a question",
       false,
       {{"Is output file old or new? ", "NEW"},
        {"Enter file name.", "H.LED"},
        {"Enter account name.", "HOUSEHOLD ACCOUNT"}},
       true},
  };
  return sessions;
}

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

TEST(ConsoleFlushing, DriverWaitingForEachQuestionSeesItAndGetsTheBytesOfATypedAheadRun) {
  for (const Session& session : Sessions()) {
    SCOPED_TRACE(session.name);
    TempFolder ahead(false);
    TempFolder driven(false);
    if (session.householdLedger) {
      ahead.WriteFile("H.LED", Household);
      driven.WriteFile("H.LED", Household);
    }
    // Answers typed ahead: the program reads them from a file, all there at once.
    const RunOutcome typedAhead = RunProgram(Typed(Answers(session)), ahead.Path());

    // Answer by answer through a pipe: each is typed only once its question is
    // on the screen, and nothing follows the question while the program waits.
    ProgramSession program(driven.Path());
    std::map<std::string, int> seen;
    for (const Step& step : session.steps) {
      SCOPED_TRACE("before the answer \"" + step.answer + "\"");
      ASSERT_TRUE(program.WaitForOutput(step.awaited, ++seen[step.awaited]))
          << "the question never reached the pipe:\n"
          << program.Output();
      EXPECT_TRUE(EndsWith(program.Output(), step.awaited)) << program.Output();
      program.Type(step.answer + "\r\n");
    }
    if (!session.inputEnds) {
      // The run goes on by itself to its closing notice.
      ASSERT_TRUE(program.WaitForOutput("ANYTOWN, ST 00000"));
    }
    const RunOutcome answered = program.Finish();

    EXPECT_EQ(answered.status, typedAhead.status);
    EXPECT_EQ(answered.output, typedAhead.output);
    EXPECT_EQ(answered.errors, typedAhead.errors);
    EXPECT_EQ(driven.Listing(), ahead.Listing());
    if (ahead.Exists("H.LED")) {
      EXPECT_EQ(driven.ReadFile("H.LED"), ahead.ReadFile("H.LED"));
    }
  }
}

// The built program with all its typed answers waiting in a pipe that is
// already closed, its standard output on `outputPath` (or, when empty, on one
// pipe with its error output). Returns the status and what the pipe received.
RunOutcome RunWithOutputTo(std::string_view typed, const std::string& folder,
                           const std::string& outputPath) {
  int answers[2];
  if (pipe(answers) != 0) throw std::runtime_error("pipe failed");
  // A few answers fit in the pipe's own buffer: nothing waits for the reader.
  if (write(answers[1], typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) {
    throw std::runtime_error("cannot write the typed answers");
  }
  close(answers[1]);
  const int inputFd = answers[0];
  int shared[2];
  if (pipe(shared) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = fork();
  if (child == 0) {
    dup2(inputFd, STDIN_FILENO);
    if (outputPath.empty()) {
      dup2(shared[1], STDOUT_FILENO);
    } else {
      const int output = open(outputPath.c_str(), O_WRONLY);
      if (output < 0) _exit(125);
      dup2(output, STDOUT_FILENO);
    }
    dup2(shared[1], STDERR_FILENO);
    close(shared[0]);
    if (chdir(folder.c_str()) != 0) _exit(126);
    execl(TARVELONIX_BINARY, TARVELONIX_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(inputFd);
  close(shared[1]);
  RunOutcome outcome;
  char chunk[4096];
  for (;;) {
    pollfd ready = {shared[0], POLLIN, 0};
    if (poll(&ready, 1, 20000) <= 0) break;
    const ssize_t got = read(shared[0], chunk, sizeof chunk);
    if (got <= 0) break;
    outcome.output.append(chunk, static_cast<std::size_t>(got));
  }
  close(shared[0]);
  int waitStatus = 0;
  waitpid(child, &waitStatus, 0);
  outcome.status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
  return outcome;
}

TEST(ConsoleFlushing, ErrorOutputNeverOvertakesWhatWasShownBeforeIt) {
  // The owed line end that the run ends with comes after the fatal message.
  {
    SCOPED_TRACE("the input ends at a question");
    TempFolder separate(false);
    TempFolder together(false);
    const std::string typed = Typed({"NEW", "H.LED", "HOUSEHOLD ACCOUNT"});
    const RunOutcome apart = RunProgram(typed, separate.Path());
    const RunOutcome joined = RunWithOutputTo(typed, together.Path(), "");
    ASSERT_TRUE(EndsWith(apart.output, "Enter account I.D.\r\n"));
    EXPECT_EQ(joined.status, 1);
    EXPECT_EQ(joined.output,
              apart.output.substr(0, apart.output.size() - 2) + apart.errors + "\r\n");
  }
  // A ledger bound to the error output: its lines come after the question at
  // which WRITE was typed, though every answer was there at once and nothing
  // forced the console output out before.
  {
    SCOPED_TRACE("the ledger on the error output");
    TempFolder separate(false);
    TempFolder together(false);
    const std::string typed = Typed({"NEW", "ERR", "HOUSEHOLD ACCOUNT", "ACCT 1001", "01/02/89",
                                     "500", "01/05/89", "D1001", "45.50", "WRITE"});
    const RunOutcome apart = RunProgram(typed, separate.Path());
    const RunOutcome joined = RunWithOutputTo(typed, together.Path(), "");
    ASSERT_EQ(apart.status, 0);
    const std::string lastQuestion = "If you wish to quit,enter the word END.";
    const std::size_t writeTyped = apart.output.rfind(lastQuestion) + lastQuestion.size();
    ASSERT_TRUE(EndsWith(apart.errors, "\r\n"));
    // The error device's own owed line end is written when the run closes its
    // files, after the closing notice and before the console's last line end.
    const std::string ledgerLines = apart.errors.substr(0, apart.errors.size() - 2);
    EXPECT_EQ(joined.output,
              apart.output.substr(0, writeTyped) + ledgerLines +
                  apart.output.substr(writeTyped, apart.output.size() - 2 - writeTyped) +
                  "\r\n\r\n");
  }
}

TEST(ConsoleFlushing, RefusedConsoleWritesAreAFatalStopAndTheLedgerStaysAsItWas) {
  const std::string refused =
      "\r\nrun-time error F6421: WRITE(CON)\r\n- write refused by the system\r\n";
  const struct {
    std::string name;
    bool householdLedger;
    std::vector<std::string> answers;
  } rows[] = {
      {"an old ledger continued and written",
       true,
       {"OLD", "H.LED", "01/20/89", "C9", "100", "WRITE"}},
      {"an old ledger written back at its first question", true, {"OLD", "H.LED", "WRITE"}},
      {"a new ledger",
       false,
       {"NEW", "H.LED", "HOUSEHOLD ACCOUNT", "ACCT 1001", "01/02/89", "500", "WRITE"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TempFolder folder(false);
    if (row.householdLedger) folder.WriteFile("H.LED", Household);
    const std::string before = folder.Listing();
    const RunOutcome outcome = RunWithOutputTo(Typed(row.answers), folder.Path(), "/dev/full");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.output, refused);  // the error output only
    EXPECT_EQ(folder.Listing(), before);
    if (row.householdLedger) {
      EXPECT_EQ(folder.ReadFile("H.LED"), Household);
    }
  }
}

TEST(ConsoleFlushing, OneRefusedWriteInAFlushForTheErrorOutputIsAFatalStop) {
  // A ledger on the error output first hands on the questions shown before it,
  // as the error output is tied to the console output. One write of those
  // that fails, with every later one taken, must still end the run, though
  // the console's own flushes all succeed.
  if (!StraceWorks()) GTEST_SKIP() << "strace is missing or may not trace here";
  const std::string typed = Typed({"NEW", "ERR", "HOUSEHOLD ACCOUNT", "ACCT 1001", "01/02/89",
                                   "500", "01/05/89", "D1001", "45.50", "WRITE"});
  // The standard output on a file, which takes each write whole.
  const auto traced = [&typed](const TempFolder& folder, std::vector<std::string> strace) {
    folder.WriteFile("OUTPUT", "");
    CommandRun run;
    run.command = std::move(strace);
    run.command.emplace_back(TARVELONIX_BINARY);
    run.folder = folder.Path();
    run.outputPath = folder.PathOf("OUTPUT");
    return RunCommand(run, typed);
  };
  // strace's ordinal of the console write just before the first line of the
  // ledger, in a rehearsal of the same run.
  TempFolder rehearsal(false);
  const std::string trace = rehearsal.PathOf("trace.txt");
  ASSERT_EQ(traced(rehearsal, Strace(trace, {"-y", "-e", "trace=write"})).status, 0);
  std::istringstream lines(rehearsal.ReadFile("trace.txt"));
  int ordinal = 0;
  int flush = 0;
  for (std::string line; std::getline(lines, line) && line.rfind("write(2<", 0) != 0;) {
    if (line.rfind("write(", 0) != 0) continue;
    ++ordinal;
    if (line.rfind("write(1<", 0) == 0) flush = ordinal;
  }
  ASSERT_GT(flush, 0);
  TempFolder folder(false);
  const RunOutcome outcome =
      traced(folder, Strace("/dev/null", {"-e", "trace=write", "-e",
                                          "inject=write:error=EIO:when=" + std::to_string(flush)}));
  EXPECT_EQ(outcome.status, 1);
  EXPECT_TRUE(EndsWith(outcome.errors,
                       "run-time error F6421: WRITE(CON)\r\n- write refused by the system\r\n"))
      << outcome.errors;
}

// A fatal stop's message reaches the error output in one write, whole, so a
// reader of that output never sees half of it.
TEST(ConsoleFlushing, AFatalStopsMessageIsOneWrite) {
  if (!StraceWorks()) GTEST_SKIP() << "strace is missing or may not trace here";
  struct Row {
    const char* why;
    std::string typed;
    std::string message;
  };
  const Row rows[] = {
      {"the end of input at the first question", "",
       "\r\nrun-time error F6501: READ(CON)\r\n- end of file encountered\r\n"},
      {"the end of input at a new ledger's account name", "NEW\r\nONE.LED\r\n",
       "\r\nrun-time error F6501: READ(CON)\r\n- end of file encountered\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    TempFolder folder(false);
    const std::string trace = folder.PathOf("trace.txt");
    CommandRun run;
    run.command = Strace(trace, {"-e", "trace=write,writev", "-s", "200"});
    run.command.emplace_back(TARVELONIX_BINARY);
    run.folder = folder.Path();
    const RunOutcome outcome = RunCommand(run, row.typed);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.errors, row.message);
    std::istringstream lines(folder.ReadFile("trace.txt"));
    int writes = 0;
    for (std::string line; std::getline(lines, line);) {
      if (line.find("write(2,") != std::string::npos ||
          line.find("writev(2,") != std::string::npos) {
        ++writes;
      }
    }
    EXPECT_EQ(writes, 1) << folder.ReadFile("trace.txt");
  }
}

// The notices that point at what helps reach the error output whole too: a
// recovery copy left beside the ledger, and a ledger that can take no more.
TEST(ConsoleFlushing, ANoticeIsOneWrite) {
  if (!StraceWorks()) GTEST_SKIP() << "strace is missing or may not trace here";
  std::vector<std::string> full = HouseholdHeaderLines();
  for (int k = 0; k < 487; ++k) {
    full.push_back(EntryLineText("01/05/89", "D1001", "       .00", "      1.00"));
  }
  full.insert(full.end(), {". ", ". ", TotalsLineText()});
  struct Row {
    const char* why;
    std::vector<std::pair<std::string, std::string>> files;
    std::string typed;
    std::string start;  // the notice begins so, and ends the line
  };
  const Row rows[] = {
      {"a recovery copy beside the ledger",
       {{"H.LED", CrLfLines(HouseholdLedgerLines())},
        {"H.LED.unsaved", CrLfLines(HouseholdLedgerLines())}},
       "OLD\r\nH.LED\r\nEND\r\n",
       "tarvelonix: a recovery copy H.LED.unsaved of "},
      {"a full ledger",
       {{"F.LED", CrLfLines(full)}},
       "OLD\r\nF.LED\r\n",
       "tarvelonix: F.LED holds 487 entries, all a ledger can; "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    TempFolder folder(false);
    for (const auto& [name, bytes] : row.files) folder.WriteFile(name, bytes);
    const std::string trace = folder.PathOf("trace.txt");
    CommandRun run;
    run.command = Strace(trace, {"-e", "trace=write,writev", "-s", "400"});
    run.command.emplace_back(TARVELONIX_BINARY);
    run.folder = folder.Path();
    const RunOutcome outcome = RunCommand(run, row.typed);
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    ASSERT_EQ(outcome.errors.rfind(row.start, 0), 0U) << outcome.errors;
    std::istringstream lines(folder.ReadFile("trace.txt"));
    int writes = 0;
    bool whole = false;
    for (std::string line; std::getline(lines, line);) {
      if (line.find("write(2,") == std::string::npos &&
          line.find("writev(2,") == std::string::npos) {
        continue;
      }
      ++writes;
      whole = whole || (line.find(row.start) != std::string::npos &&
                        line.find("\\r\\n\"") != std::string::npos);
    }
    EXPECT_EQ(writes, 1) << folder.ReadFile("trace.txt");
    EXPECT_TRUE(whole) << folder.ReadFile("trace.txt");
  }
}

}  // namespace
}  // namespace tarvelonix::testing
