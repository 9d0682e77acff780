// Faults met by the built program itself, with nothing lost: a disk that fills
// while the ledger is written (injected by strace), the folder changed under a
// run between the reload and the rewrite, too many open files, names that are
// no ledger, and two runs on one ledger at once. After each the folder is
// listed: the ledger is as it was, and no temporary file is left behind.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "records/ledger_commit.h"
#include "support/program_session.h"
#include "support/sample_ledgers.h"
#include "support/scripted_run.h"
#include "support/temp_folder.h"

namespace tarvelonix::testing {
namespace {

const std::string Household = CrLfLines(HouseholdLedgerLines());

// The tests are built with the same sanitizers as the program they run.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool SanitizedBuild = true;
#else
constexpr bool SanitizedBuild = false;
#endif

// The answers that continue the household ledger by one credit and write it.
const std::vector<std::string> OneMoreEntry = {"01/20/89", "C9", "100", "WRITE"};
const std::vector<std::string> NewLedgerSession = {
    "NEW",   "H.LED", "HOUSEHOLD ACCOUNT", "ACCT 1001", "01/02/89", "500", "01/05/89", "D1001",
    "45.50", "WRITE"};

// The last line shown before the continued ledger's date question waits: by
// then the reload has read and closed the ledger.
constexpr std::string_view DateQuestionWaits = "If you wish to quit enter END.";

const std::string EndOfConsoleInput =
    "\r\nrun-time error F6501: READ(CON)\r\n- end of file encountered\r\n";

std::string FatalMessage(std::string_view numberAndStatement, std::string_view text) {
  return "\r\nrun-time error " + std::string(numberAndStatement) + "(H.LED)\r\n- " +
         std::string(text) + "\r\n";
}

// The line that follows the message when the new ledger was saved instead.
const std::string KeptBeside = "- the new ledger was kept in H.LED.unsaved\r\n";
const std::string NotKept = "- the new ledger could not be kept\r\n";

std::vector<std::string> With(std::vector<std::string> first,
                              const std::vector<std::string>& then) {
  first.insert(first.end(), then.begin(), then.end());
  return first;
}

ino_t Inode(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// The descriptor the process's next opening would get: the lowest one free.
// A soft limit of that number makes the next opening fail with EMFILE.
rlim_t LowestFreeDescriptor(pid_t pid) {
  std::vector<bool> used;
  for (const auto& entry :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
    const auto fd = static_cast<std::size_t>(std::stoul(entry.path().filename().string()));
    if (fd >= used.size()) used.resize(fd + 1);
    used[fd] = true;
  }
  rlim_t fd = 0;
  while (fd < used.size() && used[static_cast<std::size_t>(fd)]) ++fd;
  return fd;
}

bool SetOpenFileLimit(pid_t pid, rlim_t soft) {
  return CommandSucceeds(
      {"prlimit", "--pid", std::to_string(pid), "--nofile=" + std::to_string(soft) + ":"});
}

bool PrlimitWorks() {
  return CommandSucceeds({"prlimit", "--pid", std::to_string(getpid()), "--nofile"});
}

class ProgramFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    // An unprivileged run must be able to reach the folder and the ledger.
    ASSERT_EQ(chmod(folder.Path().c_str(), 0777), 0);
    folder.WriteFile("H.LED", Household);
    ASSERT_EQ(chmod(folder.PathOf("H.LED").c_str(), 0666), 0);
  }

  // The same continued session in an undisturbed folder: what a correct
  // rewrite gives.
  static RunOutcome Undisturbed(std::string& ledger) {
    TempFolder elsewhere(false);
    elsewhere.WriteFile("H.LED", Household);
    const RunOutcome run =
        RunProgram(Typed(With({"OLD", "H.LED"}, OneMoreEntry)), elsewhere.Path());
    ledger = elsewhere.ReadFile("H.LED");
    return run;
  }

  // Runs the continued session, and changes the folder while the run waits at
  // its first date question, between the reload and the rewrite.
  RunOutcome ChangedBeforeTheRewrite(const std::vector<std::string>& wrapper,
                                     const std::function<void(pid_t)>& change) {
    ProgramSession run(folder.Path(), wrapper);
    run.Type(Typed({"OLD", "H.LED"}));
    EXPECT_TRUE(run.WaitForOutput(DateQuestionWaits)) << run.Output();
    change(run.Pid());
    run.Type(Typed(OneMoreEntry));
    return run.Finish();
  }

  TempFolder folder{false};
};

// ---- The disk fills while the ledger is written ----

// strace with its own output in `traceFile`, then `options`, then the program.
// A program built with the sanitizers leaves its leak check to untraced runs:
// the leak checker stops a program that finds itself traced.
std::vector<std::string> Strace(const std::string& traceFile, std::vector<std::string> options) {
  const char* given = std::getenv("ASAN_OPTIONS");
  const std::string sanitizer =
      (given != nullptr && *given != '\0' ? std::string(given) + ":" : "") + "detect_leaks=0";
  std::vector<std::string> command = {"strace",  "-qq", "-o",
                                      traceFile, "-E",  "ASAN_OPTIONS=" + sanitizer};
  command.insert(command.end(), options.begin(), options.end());
  command.emplace_back("--");
  return command;
}

// The ledger a session leaves in an undisturbed folder set up the same way.
std::string UndisturbedLedger(const std::vector<std::string>& typed, bool oldLedger) {
  TempFolder elsewhere(false);
  if (oldLedger) elsewhere.WriteFile("H.LED", Household);
  RunProgram(Typed(typed), elsewhere.Path());
  return elsewhere.ReadFile("H.LED");
}

// strace's ordinal of the first write into the ledger or its temporary file
// (not its recovery copy), in a traced run of the session in a folder set up
// the same way. strace -y shows the file behind each descriptor; writes of the
// console, or of a sanitizer to a pipe of its own, are counted and passed over.
int FirstLedgerWrite(const std::vector<std::string>& typed, bool oldLedger, bool hardLinked) {
  TempFolder rehearsal(false);
  if (oldLedger) rehearsal.WriteFile("H.LED", Household);
  if (hardLinked) link(rehearsal.PathOf("H.LED").c_str(), rehearsal.PathOf("OTHER").c_str());
  const std::string trace = rehearsal.PathOf("trace.txt");
  ProgramSession run(rehearsal.Path(), Strace(trace, {"-y", "-e", "trace=write"}));
  run.Type(Typed(typed));
  if (run.Finish().status != 0) return -1;
  const std::string ledger = std::filesystem::canonical(rehearsal.Path()).string() + "/H.LED";
  std::ifstream lines(trace);
  std::string line;
  int ordinal = 0;
  while (std::getline(lines, line)) {
    if (line.rfind("write(", 0) != 0) continue;
    ++ordinal;
    const std::size_t path = line.find('<');
    if (path != std::string::npos && line.compare(path + 1, ledger.size(), ledger) == 0 &&
        line.compare(path + 1 + ledger.size(), RecoverySuffix.size(), RecoverySuffix) != 0) {
      return ordinal;
    }
  }
  return -1;
}

TEST_F(ProgramFaults, FaultsWhileTheLedgerIsWrittenKeepItWholeAndTheNewTextSafe) {
  if (!CommandSucceeds({"strace", "-qq", "-o", "/dev/null", "true"})) {
    GTEST_SKIP() << "strace is missing or may not trace here";
  }
  struct Row {
    const char* why;
    bool oldLedger;
    bool hardLinked;    // a second name: written in place
    const char* calls;  // the system calls failed
    const char* error;
    int when;          // the call failed; 0: the first write to the ledger
    const char* stop;  // nullptr: the run still ends well
    const char* text;
    bool ledgerNew;  // the ledger holds the new text afterwards
  };
  const Row rows[] = {
      {"old ledger, no room for its text", true, false, "write", "ENOSPC", 0, "F6422: WRITE",
       "disk full", false},
      {"new ledger, no room for its text", false, false, "write", "ENOSPC", 0, "F6422: WRITE",
       "disk full", false},
      {"old ledger, no room as it is synced to the disk", true, false, "fsync", "ENOSPC", 1,
       "F6422: WRITE", "disk full", false},
      {"old ledger, the disk refuses the write", true, false, "write", "EIO", 0, "F6421: WRITE",
       "write refused by the system", false},
      // A rename that fails is followed by writing in place.
      {"old ledger, no room for the new name in the folder", true, false,
       "rename,renameat,renameat2", "ENOSPC", 1, nullptr, nullptr, true},
      {"old ledger, the rename refused", true, false, "rename,renameat,renameat2", "EPERM", 1,
       nullptr, nullptr, true},
      // In place: the recovery copy and its folder are synced first (1, 2), then the ledger (3).
      {"hard-linked ledger, no room to reserve", true, true, "fallocate", "ENOSPC", 1,
       "F6422: WRITE", "disk full", false},
      {"hard-linked ledger, no room for its text", true, true, "write", "ENOSPC", 0, "F6422: WRITE",
       "disk full", false},
      {"hard-linked ledger, no room as it is synced", true, true, "fsync", "ENOSPC", 3,
       "F6422: WRITE", "disk full", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    TempFolder here(false);
    if (row.oldLedger) here.WriteFile("H.LED", Household);
    if (row.hardLinked) {
      ASSERT_EQ(link(here.PathOf("H.LED").c_str(), here.PathOf("OTHER").c_str()), 0);
    }
    const std::vector<std::string> typed =
        row.oldLedger ? With({"OLD", "H.LED"}, OneMoreEntry) : NewLedgerSession;
    const std::string before = row.oldLedger ? Household : "";
    const std::string after = UndisturbedLedger(typed, row.oldLedger);
    int when = row.when;
    if (when == 0) {
      when = FirstLedgerWrite(typed, row.oldLedger, row.hardLinked);
      ASSERT_GT(when, 0) << "the rehearsal showed no write to the ledger";
    }
    const std::string calls = row.calls;
    ProgramSession run(here.Path(), Strace("/dev/null", {"-e", "trace=" + calls, "-e",
                                                         "inject=" + calls + ":error=" + row.error +
                                                             ":when=" + std::to_string(when)}));
    run.Type(Typed(typed));
    const RunOutcome outcome = run.Finish();
    const std::string others = row.hardLinked ? "OTHER\n" : "";
    EXPECT_EQ(here.ReadFile("H.LED"), row.ledgerNew ? after : before);
    if (row.stop == nullptr) {
      EXPECT_EQ(outcome.status, 0) << outcome.errors;
      EXPECT_EQ(outcome.errors, "");
      EXPECT_EQ(here.Listing(), "H.LED\n" + others);
      continue;
    }
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.errors, FatalMessage(row.stop, row.text) + KeptBeside);
    EXPECT_EQ(Occurrences(outcome.output, "CONTACT:"), 0) << "no closing notice after the stop";
    // Every typed entry is in the recovery copy, as WRITE would have written it.
    EXPECT_EQ(here.ReadFile("H.LED.unsaved"), after);
    EXPECT_EQ(here.Listing(), "H.LED\nH.LED.unsaved\n" + others);
  }
}

// ---- The folder changed between the reload and the rewrite ----

TEST_F(ProgramFaults, LedgerMadeReadOnlyBeforeTheRewriteIsARefusedWrite) {
  bool possible = false;
  const std::vector<std::string> unprivileged = UnprivilegedWrapper(possible);
  if (!possible) GTEST_SKIP() << "cannot run the program as an unprivileged user";
  // The reopen asks for reading and writing, is refused, and gets reading
  // only; a ledger the run may only read is never replaced.
  const RunOutcome run = ChangedBeforeTheRewrite(
      unprivileged, [&](pid_t) { ASSERT_EQ(chmod(folder.PathOf("H.LED").c_str(), 0444), 0); });
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors, FatalMessage("F6421: WRITE", "write refused by the system") + KeptBeside);
  EXPECT_EQ(folder.ReadFile("H.LED"), Household);
  std::string expectedLedger;
  Undisturbed(expectedLedger);
  EXPECT_EQ(folder.ReadFile("H.LED.unsaved"), expectedLedger);
  EXPECT_EQ(folder.Listing(), "H.LED\nH.LED.unsaved\n");
}

TEST_F(ProgramFaults, LedgerRemovedBeforeTheRewriteIsAFailedReopen) {
  const RunOutcome run = ChangedBeforeTheRewrite(
      {}, [&](pid_t) { ASSERT_EQ(unlink(folder.PathOf("H.LED").c_str()), 0); });
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors, FatalMessage("F6416: OPEN", "file not found") + KeptBeside);
  // The reopen creates nothing, and the typed entries are kept.
  std::string expectedLedger;
  Undisturbed(expectedLedger);
  EXPECT_EQ(folder.ReadFile("H.LED.unsaved"), expectedLedger);
  EXPECT_EQ(folder.Listing(), "H.LED.unsaved\n");
}

TEST_F(ProgramFaults, FolderMadeReadOnlyBeforeTheRewriteIsWrittenInPlace) {
  bool possible = false;
  const std::vector<std::string> unprivileged = UnprivilegedWrapper(possible);
  if (!possible) GTEST_SKIP() << "cannot run the program as an unprivileged user";
  const ino_t before = Inode(folder.PathOf("H.LED"));
  // No temporary file can be made beside the ledger, so it is written where it is.
  const RunOutcome run = ChangedBeforeTheRewrite(
      unprivileged, [&](pid_t) { ASSERT_EQ(chmod(folder.Path().c_str(), 0555), 0); });
  std::string expectedLedger;
  const RunOutcome expected = Undisturbed(expectedLedger);
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(run.output, expected.output);
  EXPECT_EQ(folder.ReadFile("H.LED"), expectedLedger);
  EXPECT_NE(expectedLedger, Household);
  EXPECT_EQ(Inode(folder.PathOf("H.LED")), before);
  EXPECT_EQ(folder.Listing(), "H.LED\n");
}

TEST_F(ProgramFaults, OpenFileLimitReachedBeforeTheRewriteIsAFailedReopen) {
  if (!PrlimitWorks()) GTEST_SKIP() << "prlimit is missing or may not change limits here";
  if (SanitizedBuild) {
    // The undefined-behaviour checker reads memory through a pipe of its own;
    // with no descriptor left it takes the fatal stop for a broken object.
    GTEST_SKIP() << "a sanitized program cannot run out of descriptors";
  }
  // The run keeps the ledger's descriptor for its lock; the reopen needs one
  // more, and none is left.
  bool lowered = false;
  const RunOutcome run = ChangedBeforeTheRewrite(
      {}, [&](pid_t pid) { lowered = SetOpenFileLimit(pid, LowestFreeDescriptor(pid)); });
  ASSERT_TRUE(lowered);
  EXPECT_EQ(run.status, 1);
  // With no descriptor left, no recovery copy can be made either.
  EXPECT_EQ(run.errors, FatalMessage("F6417: OPEN", "too many open files") + NotKept);
  EXPECT_EQ(folder.ReadFile("H.LED"), Household);
  EXPECT_EQ(folder.Listing(), "H.LED\n");
}

// ---- Openings that fail: the message, and the question again ----

// Everything a run shows that fails one opening of `name` and then meets the
// end of its input at the question that follows.
std::string FailedOpeningOutput(const std::string& name) {
  return CrLfLines({
      " ",
      " ",
      "          WELCOME TO TARVELONIX 1.0",
      " ",
      "          LET US BEGIN",
      " ",
      " ",
      "          Is output file old or new? ",
      " ",
      " ",
      "          Enter file name.",
      " ",
      " ",
      "          Error occured opening file :" + name + std::string(14 - name.size(), ' '),
      "          Make correction and re-enter file information.",
      " ",
      " ",
      "          Is output file old or new? ",
  });
}

TEST_F(ProgramFaults, TooManyOpenFilesAtTheOpeningIsToldAndAskedAgain) {
  if (!PrlimitWorks()) GTEST_SKIP() << "prlimit is missing or may not change limits here";
  rlimit usual{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &usual), 0);
  // The limit is lowered once the program has started, as its libraries need
  // descriptors of their own while they load.
  ProgramSession run(folder.Path());
  ASSERT_TRUE(run.WaitForOutput("Is output file old or new? ")) << run.Output();
  ASSERT_TRUE(SetOpenFileLimit(run.Pid(), LowestFreeDescriptor(run.Pid())));
  run.Type(Typed({"OLD", "H.LED"}));
  ASSERT_TRUE(run.WaitForOutput("Is output file old or new? ", 2)) << run.Output();
  const std::string failed = FailedOpeningOutput("H.LED");
  EXPECT_EQ(run.Output(), failed.substr(0, failed.size() - 2));
  // With room again, the same answers open the ledger.
  ASSERT_TRUE(SetOpenFileLimit(run.Pid(), usual.rlim_cur));
  run.Type(Typed({"OLD", "H.LED"}));
  EXPECT_TRUE(run.WaitForOutput(DateQuestionWaits)) << run.Output();
  const RunOutcome outcome = run.Finish();
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.errors, EndOfConsoleInput);
  EXPECT_EQ(Occurrences(outcome.output, "Make correction and re-enter file information."), 1);
  EXPECT_EQ(folder.ReadFile("H.LED"), Household);
  EXPECT_EQ(folder.Listing(), "H.LED\n");
}

TEST_F(ProgramFaults, NamesThatAreNoLedgerAreToldAndAskedAgain) {
  ASSERT_EQ(mkdir(folder.PathOf("SUB").c_str(), 0777), 0);
  struct Row {
    const char* why;
    const char* answer;
    const char* name;
  };
  const Row rows[] = {
      {"a folder as an old ledger", "OLD", "SUB"},
      {"a folder as a new ledger", "NEW", "SUB"},
      {"an old ledger in a missing folder", "OLD", "NOPE/H.LED"},
      {"a new ledger in a missing folder", "NEW", "NOPE/H.LED"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    const RunOutcome run = RunProgram(Typed({row.answer, row.name}), folder.Path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, FailedOpeningOutput(row.name));
    EXPECT_EQ(run.errors, EndOfConsoleInput);
    EXPECT_EQ(folder.Listing(), "H.LED\nSUB\n");
    EXPECT_TRUE(std::filesystem::is_empty(folder.PathOf("SUB")));
    EXPECT_EQ(folder.ReadFile("H.LED"), Household);
  }
}

// ---- Two runs on one ledger ----

TEST_F(ProgramFaults, SecondRunOnALedgerInUseIsToldAndAskedAgain) {
  ProgramSession first(folder.Path());
  first.Type(Typed({"OLD", "H.LED"}));
  ASSERT_TRUE(first.WaitForOutput(DateQuestionWaits)) << first.Output();

  // The second run is refused the ledger the first one holds, in the same
  // words as for a ledger that is not there.
  const RunOutcome second = RunProgram(Typed({"OLD", "H.LED"}), folder.Path());
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.output, FailedOpeningOutput("H.LED"));
  EXPECT_EQ(second.errors, EndOfConsoleInput);
  EXPECT_EQ(folder.ReadFile("H.LED"), Household);

  first.Type(Typed(OneMoreEntry));
  const RunOutcome done = first.Finish();
  std::string expectedLedger;
  const RunOutcome expected = Undisturbed(expectedLedger);
  EXPECT_EQ(done.status, 0) << done.errors;
  EXPECT_EQ(done.output, expected.output);
  EXPECT_EQ(folder.ReadFile("H.LED"), expectedLedger);
  EXPECT_EQ(folder.Listing(), "H.LED\n");

  // Once the first run has ended, the ledger is free again.
  const RunOutcome third = RunProgram(Typed({"OLD", "H.LED", "END"}), folder.Path());
  EXPECT_EQ(third.status, 0) << third.output;
  EXPECT_EQ(Occurrences(third.output, "Make correction"), 0);
  EXPECT_EQ(folder.ReadFile("H.LED"), expectedLedger);
}

}  // namespace
}  // namespace tarvelonix::testing
