// LEDGER.cleared as tarvelonix-reconcile --record keeps it: old or new after
// a kill at any call of its write, never torn; the ledger's mode and owner;
// one recording run at a time; a list that names an entry the ledger no
// longer has, and one that is no list; the ledger itself never written.
#include "bank/cleared_list.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "import/import_support.h"
#include "support/commit_calls.h"
#include "support/program_session.h"
#include "support/sample_ledgers.h"

namespace tarvelonix::testing {
namespace {

// A sanitized build's leak check cannot run under a tracer: the traced
// program is told to leave it out.
constexpr const char* NoLeakCheck = "ASAN_OPTIONS=detect_leaks=0";

const std::string Statement =
    "Date,Description,Check number,Amount,Balance\n"
    "1989-01-05,Check,1001,-45.50,454.50\n"
    "1989-01-09,Deposit,,1250.00,1704.50\n"
    "1989-01-12,Check,1002,-304.75,1399.75\n";

// The household ledger, and its list after the statement up to 01/09/89.
void Recorded(const TempFolder& folder) {
  folder.WriteFile("H.LED", CrLfLines(HouseholdLedgerLines()));
  ::chmod(folder.PathOf("H.LED").c_str(), 0640);
  folder.WriteFile("S.csv", Statement);
  const RunOutcome first =
      ReconcileProgram({"--record", "--through", "01/09/89", "H.LED", "S.csv"}, folder.Path());
  ASSERT_EQ(first.status, 0) << first.output << first.errors;
}

TEST(ClearedList, AKillAtAnyCallOfItsWriteLeavesTheOldListOrTheNew) {
  if (!StraceWorks()) GTEST_SKIP() << "strace is missing or may not trace here";
  std::string old;
  std::string expected;
  std::vector<CommitCall> calls;
  {
    const TempFolder rehearsal;
    Recorded(rehearsal);
    old = rehearsal.ReadFile("H.LED.cleared");
    const std::string trace = rehearsal.PathOf("trace.txt");
    const RunOutcome run = RunCommand({"strace", "-qq", "-o", trace, "-E", NoLeakCheck,
                                       TARVELONIX_RECONCILE_BINARY, "--record", "H.LED", "S.csv"},
                                      "", rehearsal.Path());
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
    expected = rehearsal.ReadFile("H.LED.cleared");
    calls = CommitCalls(trace);
  }
  ASSERT_NE(old, expected);
  ASSERT_NE(expected.find("01/12/89  D1002        304.75  cleared 01/12/89\n"), std::string::npos)
      << expected;
  // The temporary file, its write, its sync, the rename and the folder's sync.
  ASSERT_GE(calls.size(), 8u);
  int sawOld = 0;
  int sawNew = 0;
  for (const CommitCall& call : calls) {
    SCOPED_TRACE(call.name + "#" + std::to_string(call.ordinal));
    const TempFolder here;
    Recorded(here);
    const LedgerAsFound found = FindLedger(here, "H.LED");
    const RunOutcome run =
        RunCommand({"strace", "-qq", "-o", "/dev/null", "-E", NoLeakCheck, "-e",
                    "inject=" + call.name + ":signal=SIGKILL:when=" + std::to_string(call.ordinal),
                    TARVELONIX_RECONCILE_BINARY, "--record", "H.LED", "S.csv"},
                   "", here.Path());
    EXPECT_EQ(run.status, 128 + SIGKILL);
    const std::string list = here.ReadFile("H.LED.cleared");
    EXPECT_TRUE(list == old || list == expected) << list;
    sawOld += list == old;
    sawNew += list == expected;
    ExpectLedgerAsFound(here, "H.LED", found);
    // What a kill leaves besides is a temporary file, never under the
    // list's own name; the next recording is not misled by it.
    for (const auto& entry : std::filesystem::directory_iterator(here.Path())) {
      const std::string name = entry.path().filename().string();
      if (name == "H.LED" || name == "H.LED.cleared" || name == "S.csv") continue;
      EXPECT_EQ(name.rfind("H.LED.cleared.", 0), 0u) << name;
    }
    const RunOutcome again = ReconcileProgram({"--record", "H.LED", "S.csv"}, here.Path());
    EXPECT_EQ(again.status, 0) << again.output << again.errors;
  }
  EXPECT_GT(sawOld, 0);
  EXPECT_GT(sawNew, 0);
}

TEST(ClearedList, KeepsTheLedgersModeAndOwnerAndOneRecordingAtATime) {
  const TempFolder folder;
  Recorded(folder);
  struct stat list {};
  ASSERT_EQ(::stat(folder.PathOf("H.LED.cleared").c_str(), &list), 0);
  EXPECT_EQ(list.st_mode & 07777, 0640u);
  ::chmod(folder.PathOf("H.LED").c_str(), 0604);
  ASSERT_EQ(ReconcileProgram({"--record", "H.LED", "S.csv"}, folder.Path()).status, 0);
  ASSERT_EQ(::stat(folder.PathOf("H.LED.cleared").c_str(), &list), 0);
  EXPECT_EQ(list.st_mode & 07777, 0604u);

  // Another run holds the ledger (a recording, or the program writing it):
  // nothing is recorded, and a reconcile that records nothing still runs.
  const std::string before = folder.ReadFile("H.LED.cleared");
  const int held = ::open(folder.PathOf("H.LED").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  const RunOutcome refused = ReconcileProgram({"--record", "H.LED", "S.csv"}, folder.Path());
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.output, "");
  EXPECT_EQ(refused.errors,
            "tarvelonix-reconcile: H.LED: in use by another run: nothing recorded\n");
  const RunOutcome plain = ReconcileProgram({"H.LED", "S.csv"}, folder.Path());
  EXPECT_EQ(plain.status, 0) << plain.output;
  ::close(held);
  EXPECT_EQ(folder.ReadFile("H.LED.cleared"), before);

  if (::geteuid() != 0) GTEST_SKIP() << "only root can give the ledger to another owner";
  ASSERT_EQ(::chown(folder.PathOf("H.LED").c_str(), 4321, 4322), 0);
  ASSERT_EQ(ReconcileProgram({"--record", "H.LED", "S.csv"}, folder.Path()).status, 0);
  ASSERT_EQ(::stat(folder.PathOf("H.LED.cleared").c_str(), &list), 0);
  EXPECT_EQ(list.st_uid, 4321u);
  EXPECT_EQ(list.st_gid, 4322u);
}

// Two recording runs at once: the second, started while the first is about
// to rename its new list into place, is refused and changes nothing; the
// first ends with its list whole.
TEST(ClearedList, ASecondRecordingRunAtOnceIsRefused) {
  if (!StraceWorks()) GTEST_SKIP() << "strace is missing or may not trace here";
  const TempFolder folder;
  Recorded(folder);
  const std::string before = folder.ReadFile("H.LED.cleared");
  // The first run's rename waits a second; its report is out before it.
  ProgramSession first(
      folder.Path(), {"sh", "-c",
                      std::string("exec strace -qq -o /dev/null -E ASAN_OPTIONS=detect_leaks=0 -e "
                                  "inject=rename:delay_enter=1000000 ") +
                          TARVELONIX_RECONCILE_BINARY + " --record H.LED S.csv",
                      "sh"});
  ASSERT_TRUE(first.WaitForOutput("reconciled\n"));
  const RunOutcome second = ReconcileProgram({"--record", "H.LED", "S.csv"}, folder.Path());
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.errors,
            "tarvelonix-reconcile: H.LED: in use by another run: nothing recorded\n");
  EXPECT_EQ(folder.ReadFile("H.LED.cleared"), before);
  const RunOutcome done = first.Finish();
  EXPECT_EQ(done.status, 0) << done.errors;
  EXPECT_NE(folder.ReadFile("H.LED.cleared"), before);
  EXPECT_NE(folder.ReadFile("H.LED.cleared").find("D1002        304.75  cleared 01/12/89\n"),
            std::string::npos);
}

// A list that cannot be written is told with the step, the system's reason
// and, for a folder this user may not write, what the list needs; the report
// stands, the status is 1 and the old list is as it was.
TEST(ClearedList, AListThatCannotBeWrittenSaysWhyAndKeepsTheOldOne) {
  const std::string told = "tarvelonix-reconcile: H.LED.cleared: not recorded: cannot ";
  const std::string kept = "; the list is as it was\n";
  struct Case {
    const char* name;
    std::vector<std::string> wrapper;  // before the program
    mode_t folderMode;
    std::string errors;
  };
  std::vector<Case> cases;
  if (StraceWorks()) {
    const auto injected = [](const std::string& call, const std::string& error) {
      return std::vector<std::string>{
          "strace", "-qq",       "-o", "/dev/null",
          "-E",     NoLeakCheck, "-e", "inject=" + call + ":error=" + error};
    };
    cases.push_back({"the temporary file cannot be synced", injected("fsync", "EIO"), 0755,
                     told + "sync the temporary file: Input/output error" + kept});
    cases.push_back({"the disk is full at the rename", injected("rename", "ENOSPC"), 0755,
                     told + "rename the temporary file: No space left on device" + kept});
  }
  bool possible = false;
  const std::vector<std::string> unprivileged = UnprivilegedWrapper(possible);
  if (possible) {
    cases.push_back({"a folder this user may read, not write", unprivileged, 0555,
                     told +
                         "make the temporary file: Permission denied (the list is made beside the "
                         "ledger: its folder must be writable)" +
                         kept});
  }
  if (cases.empty()) GTEST_SKIP() << "neither strace nor another user can refuse a write here";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempFolder folder;
    Recorded(folder);
    for (const char* name : {"H.LED", "H.LED.cleared", "S.csv"}) {
      ASSERT_EQ(::chmod(folder.PathOf(name).c_str(), 0644), 0);
    }
    ASSERT_EQ(::chmod(folder.Path().c_str(), c.folderMode), 0);
    const std::string before = folder.ReadFile("H.LED.cleared");
    std::vector<std::string> command = c.wrapper;
    command.insert(command.end(), {TARVELONIX_RECONCILE_BINARY, "--record", "H.LED", "S.csv"});
    const RunOutcome run = RunCommand(command, "", folder.Path());
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0755), 0);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("reconciled\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.errors, c.errors);
    EXPECT_EQ(folder.ReadFile("H.LED.cleared"), before);
    EXPECT_EQ(folder.Listing(), "H.LED\nH.LED.cleared\nS.csv\n");
  }
}

// A report that cannot be written (a full disk) records nothing, and says so.
TEST(ClearedList, AReportThatCannotBeWrittenRecordsNothing) {
  const TempFolder folder;
  Recorded(folder);
  const std::string before = folder.ReadFile("H.LED.cleared");
  const RunOutcome run = RunCommand(
      {"sh", "-c",
       std::string("exec ") + TARVELONIX_RECONCILE_BINARY + " --record H.LED S.csv >/dev/full"},
      "", folder.Path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors,
            "tarvelonix-reconcile: standard output: write failed\n"
            "tarvelonix-reconcile: H.LED.cleared: nothing recorded: the report could not be "
            "written\n");
  EXPECT_EQ(folder.ReadFile("H.LED.cleared"), before);
}

// A list that cannot be read is refused (status 2) with why: a symbolic
// link (never followed, so that its replacement never writes elsewhere), a
// folder.
TEST(ClearedList, AListThatCannotBeReadIsRefusedWithWhy) {
  const std::string told = "tarvelonix-reconcile: H.LED.cleared: cannot read: ";
  struct Case {
    const char* name;
    bool link;  // else a folder
    std::string errors;
  };
  const Case cases[] = {
      {"a symbolic link to a list", true,
       told + "a symbolic link, which the list may not be: put the list itself beside the "
              "ledger\n"},
      {"a folder", false, told + "no regular file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempFolder folder;
    Recorded(folder);
    const std::string list = folder.PathOf("H.LED.cleared");
    ASSERT_EQ(::rename(list.c_str(), folder.PathOf("kept").c_str()), 0);
    ASSERT_EQ(c.link ? ::symlink("kept", list.c_str()) : ::mkdir(list.c_str(), 0700), 0);
    for (const bool record : {false, true}) {
      std::vector<std::string> arguments = {"H.LED", "S.csv"};
      if (record) arguments.insert(arguments.begin(), "--record");
      const RunOutcome run = ReconcileProgram(arguments, folder.Path());
      EXPECT_EQ(run.status, 2);
      EXPECT_EQ(run.output, "");
      EXPECT_EQ(run.errors, c.errors);
    }
  }
}

// A ledger that another run replaces after this one took the lock (on the
// file the name named then) and before it reads: nothing is recorded, since
// what was read is not what is locked.
TEST(ClearedList, ALedgerReplacedAfterTheLockRecordsNothing) {
  if (!StraceWorks()) GTEST_SKIP() << "strace is missing or may not trace here";
  const TempFolder folder;
  Recorded(folder);
  const std::string before = folder.ReadFile("H.LED.cleared");
  folder.WriteFile("NEW.LED", CrLfLines(HouseholdLedgerLines()));
  // strace shows the lock's call once it is made, before the second it waits:
  // the ledger is replaced in that second, however slow the start.
  const std::string trace = folder.PathOf("flock.trace");
  ProgramSession run(folder.Path(), {"sh", "-c",
                                     "exec strace -qq -o " + trace +
                                         " -E ASAN_OPTIONS=detect_leaks=0 -e trace=flock -e "
                                         "inject=flock:delay_exit=1000000 " +
                                         TARVELONIX_RECONCILE_BINARY + " --record H.LED S.csv",
                                     "sh"});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (folder.ReadFile("flock.trace").find("flock(") == std::string::npos) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the lock was never taken";
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(::rename(folder.PathOf("NEW.LED").c_str(), folder.PathOf("H.LED").c_str()), 0);
  const RunOutcome done = run.Finish();
  EXPECT_EQ(done.status, 1);
  EXPECT_EQ(done.errors,
            "tarvelonix-reconcile: H.LED: replaced while it was read: nothing recorded\n");
  EXPECT_EQ(done.output, "");
  EXPECT_EQ(folder.ReadFile("H.LED.cleared"), before);
}

TEST(ClearedList, AnEntryNoLongerInTheLedgerIsANoteAndAListThatIsNoneIsRefused) {
  const TempFolder folder;
  Recorded(folder);
  const std::string list = folder.ReadFile("H.LED.cleared");
  folder.WriteFile("H.LED.cleared",
                   list + "01/07/89  D999   " + "  " + "     12.00" + "  cleared 01/08/89\n");
  const RunOutcome noted = ReconcileProgram({"H.LED", "S.csv"}, folder.Path());
  EXPECT_EQ(noted.status, 0) << noted.output;
  EXPECT_NE(noted.output.find("note: H.LED.cleared:5: 01/07/89 D999 12.00 cleared on 01/08/89 "
                              "is no entry of the ledger any more\n"),
            std::string::npos)
      << noted.output;
  EXPECT_EQ(noted.output.substr(0, noted.output.find('\n')),
            "cleared before: 3 entries, read from H.LED.cleared");

  // A list of hundreds of lines that name no entry (one of the ledger this
  // one carries on): ten told, the rest counted.
  std::string gone;
  for (int i = 1; i <= 12; ++i) {
    gone += ClearedLineText(EntryDate("12/" + std::to_string(10 + i) + "/88"),
                            TransactionCode("D9" + std::to_string(10 + i)), FormatAmount(1.00F),
                            EntryDate("12/30/88"));
  }
  folder.WriteFile("H.LED.cleared", list + gone);
  const RunOutcome many = ReconcileProgram({"H.LED", "S.csv"}, folder.Path());
  EXPECT_EQ(many.status, 0) << many.output;
  EXPECT_EQ(Occurrences(many.output, "\nnote: "), 11) << many.output;
  EXPECT_NE(many.output.find("\nnote: 2 more lines of H.LED.cleared name no entry of the ledger (a "
                             "list of another ledger, or of the one this ledger carries on?): a "
                             "line that names no entry may be deleted\n"),
            std::string::npos)
      << many.output;

  // A statement without rows clears nothing and has no first day: the list
  // it leaves has no "reconciled from" line, and reads again.
  const TempFolder other;
  other.WriteFile("H.LED", CrLfLines(HouseholdLedgerLines()));
  other.WriteFile("E.csv", "Date,Description,Check number,Amount,Balance\n");
  EXPECT_EQ(ReconcileProgram({"--record", "H.LED", "E.csv"}, other.Path()).status, 1);
  EXPECT_EQ(other.ReadFile("H.LED.cleared"),
            "# tarvelonix-reconcile --record: the entries of H.LED a bank's statement cleared\n");
  other.WriteFile("S.csv", Statement);
  const RunOutcome after = ReconcileProgram({"--record", "H.LED", "S.csv"}, other.Path());
  EXPECT_EQ(after.status, 0) << after.output << after.errors;
  // With every entry cleared, that statement without rows compares nothing:
  // status 1, unless its balance is given.
  const RunOutcome empty = ReconcileProgram({"H.LED", "E.csv"}, other.Path());
  EXPECT_EQ(empty.status, 1) << empty.output;
  EXPECT_EQ(empty.output.substr(empty.output.rfind('\n', empty.output.size() - 2) + 1),
            "nothing compared: no row of the statement counts and it shows no balance; give "
            "--statement-balance AMOUNT (a month without rows has a balance too)\n");
  const RunOutcome given =
      ReconcileProgram({"--statement-balance", "1399.75", "H.LED", "E.csv"}, other.Path());
  EXPECT_EQ(given.status, 0) << given.output;

  folder.WriteFile("H.LED.cleared", list + "01/07/89 D999 12.00\n");
  const RunOutcome refused = ReconcileProgram({"H.LED", "S.csv"}, folder.Path());
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.output, "");
  EXPECT_EQ(refused.errors,
            "H.LED.cleared:5: not a line of a cleared entry (DATE  CODE  AMOUNT  cleared DATE)\n");
}

}  // namespace
}  // namespace tarvelonix::testing
