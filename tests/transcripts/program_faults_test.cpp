// Faults met by the built program itself, with nothing lost: a disk that fills
// while the ledger is written (injected by strace), the folder changed under a
// run between the reload and the rewrite, too many open files, names that are
// no ledger, and two runs on one ledger at once. After each the folder is
// listed: the ledger is as it was, and no temporary file is left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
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
#include "system/ledger_commit.h"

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
    // Recovery copies that find no room beside the ledger stay in the test's
    // own folders, never the user's.
    ASSERT_EQ(chmod(state.Path().c_str(), 0777), 0);
    setenv("XDG_STATE_HOME", state.PathOf("state").c_str(), 1);
  }

  void TearDown() override { unsetenv("XDG_STATE_HOME"); }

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

  // A run that stopped with `message` and kept its new ledger, the one an
  // undisturbed run writes, beside the ledger, which holds `ledger`.
  void ExpectStoppedWithTheNewLedgerBeside(const RunOutcome& run, const std::string& message,
                                           const std::string& ledger) {
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, message + KeptBeside);
    EXPECT_EQ(folder.ReadFile("H.LED"), ledger);
    std::string expectedLedger;
    Undisturbed(expectedLedger);
    EXPECT_EQ(folder.ReadFile("H.LED.unsaved"), expectedLedger);
    EXPECT_EQ(folder.Listing(), "H.LED\nH.LED.unsaved\n");
  }

  TempFolder folder{false};
  TempFolder state{false};
};

// ---- The disk fills while the ledger is written ----

// Starts the program through `sh -c` with the given redirections and shell
// commands before it (closed descriptors, an ignored signal, a limit).
std::vector<std::string> StartedBy(const std::string& shell) {
  return {"sh", "-c", shell + " \"$0\" \"$@\""};
}

// The state letter of a process (R, S, T, t, Z, ...), or 0 once it is gone.
char ProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string all;
  std::getline(stat, all);
  const std::size_t paren = all.rfind(')');
  return paren == std::string::npos || paren + 2 >= all.size() ? 0 : all[paren + 2];
}

// The number of the system call a process waits in, or -1 once it is gone.
long WaitingIn(pid_t pid) {
  std::ifstream syscall("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  syscall >> number;
  return number;
}

// The flags chattr sets and lsattr shows, or -1.
int InodeFlags(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  int flags = -1;
  if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) flags = -1;
  if (fd >= 0) close(fd);
  return flags;
}

bool SetInodeFlags(const std::string& path, int flags) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const bool done = fd >= 0 && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  if (fd >= 0) close(fd);
  return done;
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
  if (!StraceWorks()) GTEST_SKIP() << "strace is missing or may not trace here";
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

TEST_F(ProgramFaults, DeviceWhoseWriteWaitsStillEndsOnATerminationAndKeepsTheLedger) {
  // A serial line stopped by flow control (Ctrl-S from the far end): a
  // pseudo-terminal stands in for it, mounted over the line's device file in
  // a mount namespace of the run's own. Its write waits until SIGTERM.
  if (!CommandSucceeds({"unshare", "-m", "mount", "--bind", "/dev/null", "/dev/ttyS0"})) {
    GTEST_SKIP() << "no mount namespace of our own here (unshare -m, as root)";
  }
  for (const int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string line = ptsname(master);
    const int slave = open(line.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(slave, 0);
    termios modes{};
    ASSERT_EQ(tcgetattr(slave, &modes), 0);
    cfmakeraw(&modes);
    modes.c_iflag |= IXON;
    ASSERT_EQ(tcsetattr(slave, TCSANOW, &modes), 0);
    // The far end says stop: nothing written to the line is taken any more.
    ASSERT_EQ(write(master, "\x13", 1), 1);
    TempFolder here(false);
    std::vector<std::string> typed = NewLedgerSession;
    typed[1] = "AUX";
    ProgramSession run(here.Path(), {"unshare", "-m", "sh", "-c",
                                     "mount --bind " + line + " /dev/ttyS0 && exec \"$0\" \"$@\""});
    run.Type(Typed(typed));
    // The run waits in its write to the line (unshare and sh exec it in turn).
    while (WaitingIn(run.Pid()) != SYS_write) {
      ASSERT_NE(ProcessState(run.Pid()), 0) << "the run ended";
      sched_yield();
    }
    ASSERT_EQ(kill(run.Pid(), signal), 0);
    const RunOutcome outcome = run.Finish(std::chrono::seconds(10));
    close(slave);
    close(master);
    EXPECT_EQ(outcome.status, 128 + signal);
    EXPECT_EQ(outcome.errors, "- the new ledger was kept in AUX-LEDGER.unsaved\r\n");
    EXPECT_EQ(here.ReadFile("AUX-LEDGER.unsaved"), UndisturbedLedger(NewLedgerSession, false));
    EXPECT_EQ(here.Listing(), "AUX-LEDGER.unsaved\n");
  }
}

TEST_F(ProgramFaults, DeviceThatFailsAtTheWriteKeepsTheNewLedgerAndSaysSoOnce) {
  if (!StraceWorks()) GTEST_SKIP() << "strace is missing or may not trace here";
  struct Row {
    const char* device;
    const char* file;
    const char* call;  // failed on the device file only
  };
  const Row rows[] = {
      {"PRN", "/dev/lp0", "openat"},
      {"LINE", "/dev/ttyS0", "write"},
  };
  std::vector<std::string> typed = NewLedgerSession;
  const std::string expected = UndisturbedLedger(typed, false);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.device);
    TempFolder here(false);
    typed[1] = row.device;
    // strace -P meets only the calls on the device file, there or not.
    ProgramSession run(here.Path(),
                       Strace("/dev/null", {"-P", row.file, "-e",
                                            "inject=" + std::string(row.call) + ":error=EIO"}));
    run.Type(Typed(typed));
    const RunOutcome outcome = run.Finish();
    const std::string name = row.device;
    // Not PRN.unsaved, which would name the printer again.
    const std::string copy = name + "-LEDGER.unsaved";
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.errors, "\r\nrun-time error F6421: WRITE(" + name +
                                  ")\r\n- write refused by the system\r\n- the new ledger was "
                                  "kept in " +
                                  copy + "\r\n");
    EXPECT_EQ(here.ReadFile(copy), expected);
    EXPECT_EQ(here.Listing(), copy + "\n");
    // The copy is continued by its own name (longer than a typed name, so
    // given on the command line), not taken for the device.
    const RunOutcome continued = RunProgram(Typed({"OLD", "", "END"}), here.Path(), {copy});
    EXPECT_EQ(continued.status, 0) << continued.output;
    EXPECT_EQ(here.ReadFile(copy), expected);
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
  ExpectStoppedWithTheNewLedgerBeside(
      run, FatalMessage("F6421: WRITE", "write refused by the system"), Household);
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
  // more, and none is left but the one the run holds in reserve for its
  // recovery copy.
  bool lowered = false;
  const RunOutcome run = ChangedBeforeTheRewrite(
      {}, [&](pid_t pid) { lowered = SetOpenFileLimit(pid, LowestFreeDescriptor(pid)); });
  ASSERT_TRUE(lowered);
  ExpectStoppedWithTheNewLedgerBeside(run, FatalMessage("F6417: OPEN", "too many open files"),
                                      Household);
}

// ---- Openings that fail: the message, and the question again ----

// Everything a run shows that fails one opening of `name` and then meets the
// end of its input at the question that follows.
std::string FailedOpeningOutput(const std::string& name) {
  return CrLfLines({
      " ",
      " ",
      "          WELCOME TO TARVELONIX " TARVELONIX_VERSION,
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

// The program strace runs: the first child of the session's process.
pid_t TracedProgram(pid_t tracer) {
  std::ifstream children("/proc/" + std::to_string(tracer) + "/task/" + std::to_string(tracer) +
                         "/children");
  pid_t child = 0;
  children >> child;
  return child;
}

// The system call a process waits in, by number, or -1 when it runs or is gone
// (the first field of /proc/PID/syscall).
long WaitingSyscall(pid_t pid) {
  std::ifstream syscall("/proc/" + std::to_string(pid) + "/syscall");
  std::string first;
  syscall >> first;
  if (first.empty() || first == "running") return -1;
  return std::strtol(first.c_str(), nullptr, 10);
}

bool HasOpen(pid_t pid, const std::string& path) {
  std::error_code ignored;
  for (const auto& entry :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ignored)) {
    if (std::filesystem::read_symlink(entry.path(), ignored) == path) return true;
  }
  return false;
}

TEST_F(ProgramFaults, RunThatOpenedTheLedgerJustBeforeAnotherRunReplacedItReloadsTheNewText) {
  if (!StraceWorks()) GTEST_SKIP() << "strace is missing or may not trace here";
  const std::vector<std::string> secondEntry = {"01/21/89", "D7", "20", "WRITE"};
  std::string expected;
  {
    TempFolder elsewhere(false);
    elsewhere.WriteFile("H.LED", Household);
    RunProgram(Typed(With({"OLD", "H.LED"}, OneMoreEntry)), elsewhere.Path());
    RunProgram(Typed(With({"OLD", "H.LED"}, secondEntry)), elsewhere.Path());
    expected = elsewhere.ReadFile("H.LED");
  }
  const std::string ledger = std::filesystem::canonical(folder.PathOf("H.LED")).string();
  ProgramSession first(folder.Path());
  first.Type(Typed({"OLD", "H.LED"}));
  ASSERT_TRUE(first.WaitForOutput(DateQuestionWaits)) << first.Output();
  // The second run opens the old file; strace stops it at its lock (the lock's
  // first call is interrupted, which the run takes again) and says so in its
  // trace, until the first run has written its new ledger and ended, and the
  // test lets it go on.
  const std::string trace = state.PathOf("trace");
  ProgramSession second(
      folder.Path(),
      Strace(trace, {"-e", "trace=flock", "-e", "inject=flock:error=EINTR:signal=SIGSTOP:when=1"}));
  second.Type(Typed({"OLD", "H.LED"}));
  bool stopped = false;
  for (int tries = 0; tries < 2000 && !stopped; ++tries) {
    std::ifstream traced(trace);
    const std::string said((std::istreambuf_iterator<char>(traced)),
                           std::istreambuf_iterator<char>());
    stopped = said.find("--- stopped by SIGSTOP ---") != std::string::npos;
    if (!stopped) usleep(10000);
  }
  ASSERT_TRUE(stopped) << "the second run never came to its lock";
  const pid_t program = TracedProgram(second.Pid());
  ASSERT_TRUE(HasOpen(program, ledger)) << "the second run stopped before opening the ledger";
  first.Type(Typed(OneMoreEntry));
  const RunOutcome done = first.Finish();
  ASSERT_EQ(done.status, 0) << done.errors;
  ASSERT_EQ(kill(program, SIGCONT), 0);
  // The second run reloads the first run's ledger and continues it.
  EXPECT_TRUE(second.WaitForOutput(DateQuestionWaits)) << second.Output();
  second.Type(Typed(secondEntry));
  const RunOutcome later = second.Finish();
  EXPECT_EQ(later.status, 0) << later.errors;
  EXPECT_EQ(Occurrences(later.output, "Make correction"), 0);
  EXPECT_EQ(folder.ReadFile("H.LED"), expected);
  EXPECT_EQ(folder.Listing(), "H.LED\n");
}

// ---- Whose the ledger is, and what it lets others do ----

TEST_F(ProgramFaults, ContinuedLedgerKeepsItsOwnerGroupBitsAclAndAttributes) {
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
    bool replaced;
    // A trusted.* attribute, which only root sees, and the chattr flag d.
    bool trustedAndNoDump = false;
  };
  const Row rows[] = {
      {"a shared ledger continued by a member of its group", SecondUser, FirstUser, 0770, FirstUser,
       SharedGroup, 0660, false, false, false},
      {"the same in a setgid folder", SecondUser, FirstUser, 02770, FirstUser, SharedGroup, 0660,
       false, false, false},
      {"another user's 0666 ledger in a sticky folder", SecondUser, 0, 01777, FirstUser, FirstUser,
       0666, false, false, false},
      {"an ACL for a third user and an attribute, the owner's run", FirstUser, FirstUser, 0700,
       FirstUser, SharedGroup, 0640, true, false, true},
      {"an ACL and an attribute, a run of root", 0, 0, 0755, FirstUser, SharedGroup, 0640, true,
       false, true},
      {"a hard-linked ledger", 0, 0, 0755, 0, 0, 0644, true, true, false},
      {"a trusted attribute and a chattr flag, a run of root", 0, 0, 0755, 0, 0, 0644, false, false,
       true, true},
      {"the same, hard-linked", 0, 0, 0755, 0, 0, 0644, false, true, false, true},
  };
  std::string expected;
  Undisturbed(expected);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    TempFolder top(false);
    ASSERT_NO_FATAL_FAILURE(
        PlaceSharedLedger(top, Household,
                          {row.folderOwner, row.folderMode, row.ledgerOwner, row.ledgerGroup,
                           row.ledgerMode, row.aclAndTag, row.hardLinked}));
    const std::string shared = top.PathOf("SHARED");
    const std::string ledger = shared + "/H.LED";
    if (row.trustedAndNoDump) {
      ASSERT_EQ(setxattr(ledger.c_str(), "trusted.tag", "kept", 4, 0), 0);
      if (InodeFlags(ledger) < 0 || !SetInodeFlags(ledger, InodeFlags(ledger) | FS_NODUMP_FL)) {
        GTEST_SKIP() << "this file system keeps no chattr flags";
      }
    }
    const FileIdentity before = IdentityOf(ledger);
    const int flagsBefore = InodeFlags(ledger);
    const ino_t inode = Inode(ledger);
    ProgramSession run(shared, row.runBy == 0 ? std::vector<std::string>{} : RunAs(row.runBy));
    run.Type(Typed(With({"OLD", "H.LED"}, OneMoreEntry)));
    const RunOutcome outcome = run.Finish();
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    EXPECT_EQ(outcome.errors, "");
    EXPECT_EQ(IdentityOf(ledger), before);
    EXPECT_EQ(InodeFlags(ledger), flagsBefore);
    EXPECT_EQ(Inode(ledger) != inode, row.replaced);
    ExpectSharedLedgerAlone(top, row.hardLinked, expected);
  }
}

// ---- Another file under the ledger's name ----

TEST_F(ProgramFaults, LedgerSwappedForAnotherBeforeTheRewriteIsNotWrittenOver) {
  const std::string theirs = CrLfLines({".     ACCOUNT: ANOTHER ACCOUNT"});
  const RunOutcome run = ChangedBeforeTheRewrite({}, [&](pid_t) {
    folder.WriteFile("THEIRS", theirs);
    ASSERT_EQ(rename(folder.PathOf("THEIRS").c_str(), folder.PathOf("H.LED").c_str()), 0);
  });
  ExpectStoppedWithTheNewLedgerBeside(
      run, FatalMessage("F6421: WRITE", "write refused by the system"), theirs);
}

TEST_F(ProgramFaults, LinkRetargetedJustBeforeTheRenameNeverMakesTheLedgerReplaceAnotherFile) {
  // The ledger is reached through a symbolic link. The run stops right after
  // its replacement is synced, before the rename; the link is then turned to
  // another file. The rename still goes where the file read stands.
  if (!StraceWorks()) GTEST_SKIP() << "strace is missing or may not trace here";
  std::string continued;
  Undisturbed(continued);
  const std::string other = CrLfLines({".     ACCOUNT: ANOTHER ACCOUNT"});
  ASSERT_EQ(rename(folder.PathOf("H.LED").c_str(), folder.PathOf("A.LED").c_str()), 0);
  folder.WriteFile("B.LED", other);
  ASSERT_EQ(symlink("A.LED", folder.PathOf("H.LED").c_str()), 0);
  const std::string trace = state.PathOf("retarget.txt");
  // The replacement's fsync is the run's first.
  ProgramSession run(folder.Path(), Strace(trace, {"-e", "inject=fsync:signal=SIGSTOP:when=1"}));
  run.Type(Typed(With({"OLD", "H.LED"}, OneMoreEntry)));
  for (;;) {
    std::ifstream lines(trace);
    const std::string told((std::istreambuf_iterator<char>(lines)),
                           std::istreambuf_iterator<char>());
    if (told.find("--- stopped by SIGSTOP ---") != std::string::npos) break;
    ASSERT_NE(ProcessState(run.Pid()), 0) << "the run ended";
    sched_yield();
  }
  ASSERT_EQ(unlink(folder.PathOf("H.LED").c_str()), 0);
  ASSERT_EQ(symlink("B.LED", folder.PathOf("H.LED").c_str()), 0);
  const pid_t program = TracedProgram(run.Pid());
  ASSERT_GT(program, 0);
  ASSERT_EQ(kill(program, SIGCONT), 0);
  const RunOutcome outcome = run.Finish();
  EXPECT_EQ(outcome.status, 0) << outcome.errors;
  EXPECT_EQ(folder.ReadFile("B.LED"), other);
  EXPECT_EQ(folder.ReadFile("A.LED"), continued);
  struct stat link {};
  ASSERT_EQ(lstat(folder.PathOf("H.LED").c_str(), &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
  EXPECT_EQ(folder.Listing(), "A.LED\nB.LED\nH.LED\n");
}

// ---- A disk that is really full ----

// The answers of a new household ledger with `entries` debits of 1.25.
std::vector<std::string> NewLedgerWith(int entries) {
  std::vector<std::string> typed = {"NEW",       "H.LED",    "HOUSEHOLD ACCOUNT",
                                    "ACCT 1001", "01/02/89", "500"};
  for (int k = 1; k <= entries; ++k) {
    typed.insert(typed.end(), {"01/05/89", "D" + std::to_string(k), "1.25"});
  }
  typed.push_back("WRITE");
  return typed;
}

TEST_F(ProgramFaults, FullDiskLeavesTheLedgerWholeAndTheNewTextInTheStateFolder) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a small file system";
  // A ledger of 3,584 bytes in one page of a 64 KiB file system, and ten
  // more entries that need a second page when every other page is taken.
  TempFolder source(false);
  ASSERT_EQ(RunProgram(Typed(NewLedgerWith(47)), source.Path()).status, 0);
  const std::string old = source.ReadFile("H.LED");
  ASSERT_LT(old.size(), 4096u);
  std::vector<std::string> tenMore = {"OLD", "H.LED"};
  for (int k = 1; k <= 10; ++k)
    tenMore.insert(tenMore.end(), {"02/01/89", "C" + std::to_string(k), "10"});
  tenMore.push_back("WRITE");
  for (const bool hardLinked : {true, false}) {
    SCOPED_TRACE(hardLinked ? "hard-linked: written in place" : "replaced");
    TempFolder mountPoint(false);
    if (mount("tmpfs", mountPoint.Path().c_str(), "tmpfs", 0, "size=64k") != 0) {
      GTEST_SKIP() << "cannot mount a small file system here";
    }
    {
      TempFolder elsewhere(false);
      elsewhere.WriteFile("H.LED", old);
      RunProgram(Typed(tenMore), elsewhere.Path());
      const std::string expected = elsewhere.ReadFile("H.LED");
      ASSERT_GT(expected.size(), 4096u);
      mountPoint.WriteFile("H.LED", old);
      if (hardLinked) {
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
      const RunOutcome run = RunProgram(Typed(tenMore), mountPoint.Path());
      const std::string kept = state.PathOf("state/tarvelonix/H.LED.unsaved");
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.errors, FatalMessage("F6422: WRITE", "disk full") +
                                "- the new ledger was kept in " + kept + "\r\n");
      EXPECT_EQ(mountPoint.ReadFile("H.LED"), old);
      EXPECT_EQ(state.ReadFile("state/tarvelonix/H.LED.unsaved"), expected);
      EXPECT_EQ(mountPoint.Listing(), hardLinked ? "FILLER\nH.LED\nOTHER\n" : "FILLER\nH.LED\n");
      unlink(kept.c_str());
    }
    EXPECT_EQ(umount(mountPoint.Path().c_str()), 0);
  }
}

// ---- Names that are no ledger, never a wait ----

TEST_F(ProgramFaults, FifoAndDeviceFilesAreToldAndAskedAgainWithoutAWait) {
  ASSERT_EQ(mkfifo(folder.PathOf("FIFO").c_str(), 0666), 0);
  ASSERT_EQ(symlink("/dev/zero", folder.PathOf("ZERO").c_str()), 0);
  for (const char* name : {"FIFO", "ZERO"}) {
    SCOPED_TRACE(name);
    ProgramSession run(folder.Path());
    run.Type(Typed({"OLD", name}));
    const RunOutcome outcome = run.Finish(std::chrono::seconds(10));
    EXPECT_EQ(outcome.status, 1) << "the run must neither wait nor read without end";
    EXPECT_EQ(outcome.output, FailedOpeningOutput(name));
    EXPECT_EQ(outcome.errors, EndOfConsoleInput);
  }
}

// ---- Signals ----

TEST_F(ProgramFaults, HangUpOrTerminationKeepsTheTypedEntriesAndCtrlCLeavesNothing) {
  std::string continued;
  Undisturbed(continued);
  const std::vector<std::string> newTyped = {"NEW",       "N.LED",    "HOUSEHOLD ACCOUNT",
                                             "ACCT 1001", "01/02/89", "500",
                                             "01/05/89",  "D1001",    "45.50"};
  std::string fresh;
  {
    TempFolder elsewhere(false);
    RunProgram(Typed(With(newTyped, {"WRITE"})), elsewhere.Path());
    fresh = elsewhere.ReadFile("N.LED");
  }
  struct Row {
    const char* why;
    int signal;
    bool newLedger;
    bool typedEntry;  // an entry typed since the reload
    bool kept;
  };
  const Row rows[] = {
      {"hang-up after an entry", SIGHUP, false, true, true},
      {"SIGTERM after an entry", SIGTERM, false, true, true},
      // The reader of the console output went away: the dialogue is as good as hung up.
      {"a broken output pipe after an entry", SIGPIPE, false, true, true},
      {"hang-up after an entry of a new ledger", SIGHUP, true, true, true},
      {"hang-up with nothing typed since the reload", SIGHUP, false, false, false},
      {"Ctrl-C after an entry", SIGINT, false, true, false},
      // Ctrl-\\ keeps the entries, as SIGTERM does; so do the other signals
      // that would end the run.
      {"Ctrl-\\ after an entry", SIGQUIT, false, true, true},
      {"Ctrl-\\ after an entry of a new ledger", SIGQUIT, true, true, true},
      {"SIGUSR1 after an entry", SIGUSR1, false, true, true},
      {"SIGALRM after an entry", SIGALRM, false, true, true},
      {"SIGXCPU after an entry", SIGXCPU, false, true, true},
      {"Ctrl-C after an entry of a new ledger", SIGINT, true, true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    TempFolder here(false);
    if (!row.newLedger) here.WriteFile("H.LED", Household);
    ProgramSession run(here.Path());
    if (row.newLedger) {
      run.Type(Typed(newTyped));
    } else {
      run.Type(Typed({"OLD", "H.LED"}));
      if (row.typedEntry) run.Type(Typed({"01/20/89", "C9", "100"}));
    }
    // The run waits at the next date question.
    const std::string_view waits = row.newLedger
                                       ? std::string_view("If you wish to quit,enter the word END.")
                                       : DateQuestionWaits;
    ASSERT_TRUE(run.WaitForOutput(waits, row.typedEntry ? 2 : 1)) << run.Output();
    ASSERT_EQ(kill(run.Pid(), row.signal), 0);
    const RunOutcome outcome = run.Finish();
    const std::string name = row.newLedger ? "N.LED" : "H.LED";
    EXPECT_EQ(outcome.status, 128 + row.signal);
    EXPECT_EQ(outcome.errors,
              row.kept ? "- the new ledger was kept in " + name + ".unsaved\r\n" : "");
    // The ledger is as it was: the household's text, or a new ledger's empty file.
    EXPECT_EQ(here.ReadFile(name), row.newLedger ? "" : Household);
    if (row.kept) {
      EXPECT_EQ(here.ReadFile(name + ".unsaved"), row.newLedger ? fresh : continued);
      EXPECT_EQ(here.Listing(), name + "\n" + name + ".unsaved\n");
    } else {
      EXPECT_EQ(here.Listing(), name + "\n");
    }
  }
}

TEST_F(ProgramFaults, TerminationWhileAnOldLedgerIsReadEndsTheRunAtOnce) {
  // Nothing typed is at stake while the old ledger is only read: the run ends
  // where the signal comes, and reads no further.
  if (!StraceWorks()) GTEST_SKIP() << "strace is missing or may not trace here";
  std::vector<std::string> lines = HouseholdLedgerLines();
  lines.insert(lines.begin() + 10, 400, lines[9]);
  const std::string full = CrLfLines(lines);
  ASSERT_GT(full.size(), 3 * 8192u);  // read in more pieces than the signal waits for
  for (const auto& [name, signal] : {std::pair{"SIGTERM", SIGTERM}, std::pair{"SIGHUP", SIGHUP}}) {
    SCOPED_TRACE(name);
    TempFolder here(false);
    here.WriteFile("H.LED", full);
    const std::string trace = state.PathOf(std::string("reading-") + name + ".txt");
    const std::string ledger = std::filesystem::canonical(here.PathOf("H.LED")).string();
    ProgramSession run(here.Path(),
                       Strace(trace, {"-P", ledger, "-e", "trace=read", "-e",
                                      "inject=read:signal=" + std::string(name) + ":when=2"}));
    run.Type(Typed({"OLD", "H.LED"}));
    const RunOutcome outcome = run.Finish();
    EXPECT_EQ(outcome.status, 128 + signal);
    EXPECT_EQ(outcome.errors, "");
    std::ifstream traced(trace);
    std::string line;
    int reads = 0;
    while (std::getline(traced, line)) reads += line.rfind("read(", 0) == 0;
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(outcome.output.find("Enter date of transaction."), std::string::npos);
    EXPECT_TRUE(here.ReadFile("H.LED") == full) << "the ledger changed";
    EXPECT_EQ(here.Listing(), "H.LED\n");
  }
}

// The bytes a traced run's reads brought in, as strace shows each read's result.
long long BytesRead(const std::string& trace) {
  std::ifstream lines(trace);
  std::string line;
  long long bytes = 0;
  while (std::getline(lines, line)) {
    if (line.rfind("read(", 0) != 0 && line.rfind("pread64(", 0) != 0) continue;
    const std::size_t equals = line.rfind(" = ");
    if (equals != std::string::npos) bytes += std::max(0LL, std::atoll(line.c_str() + equals + 3));
  }
  return bytes;
}

TEST_F(ProgramFaults, SparseTerabyteBesideOrAsTheLedgerIsReadNoFurtherThanItsLinesThatMatter) {
  // Only 501 lines of 80 columns can matter: a file of a terabyte, holes
  // after its first bytes, is read no further than a bounded part of it; its
  // trailing holes are NUL bytes, no content, and a line that runs on to the
  // terabyte's last byte is refused.
  if (!StraceWorks()) GTEST_SKIP() << "strace is missing or may not trace here";
  constexpr off_t Terabyte = off_t{1} << 40;
  std::string continued;
  Undisturbed(continued);
  std::string twice;
  {
    TempFolder elsewhere(false);
    elsewhere.WriteFile("H.LED", continued);
    RunProgram(Typed(With({"OLD", "H.LED"}, OneMoreEntry)), elsewhere.Path());
    twice = elsewhere.ReadFile("H.LED");
  }
  struct Row {
    const char* why;
    std::vector<std::string> command;
    std::string typed;
    int status;
    std::string shown;  // part of the output or the error output
    bool linked;        // SPARSE.LED has a second name: it is written in place
  };
  const Row rows[] = {
      {"the check, a sparse recovery copy beside",
       {TARVELONIX_CHECK_BINARY, "H.LED"},
       "",
       0,
       "H.LED.unsaved, written",
       false},
      // The NUL bytes within the data's last block are dropped by a rewrite.
      {"the check of a sparse ledger",
       {TARVELONIX_CHECK_BINARY, "SPARSE.LED"},
       "",
       1,
       "bytes after the TOTALS line are no line of the ledger",
       false},
      {"the export of a sparse ledger",
       {TARVELONIX_EXPORT_BINARY, "SPARSE.LED"},
       "",
       0,
       "01/20/89",
       false},
      {"the check of a terabyte's one line",
       {TARVELONIX_CHECK_BINARY, "RUNON.LED"},
       "",
       2,
       "A line longer than a ledger can hold.",
       false},
      {"the old road on a terabyte's one line",
       {TARVELONIX_BINARY},
       Typed({"OLD", "RUNON.LED"}),
       2,
       "A line longer than a ledger can hold.",
       false},
      {"the old road continues a sparse ledger",
       {TARVELONIX_BINARY},
       Typed(With({"OLD", "SPARSE.LED"}, OneMoreEntry)),
       0,
       "",
       false},
      {"the old road writes a sparse ledger in place",
       {TARVELONIX_BINARY},
       Typed(With({"OLD", "SPARSE.LED"}, OneMoreEntry)),
       0,
       "",
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    TempFolder here(false);
    here.WriteFile("H.LED", Household);
    here.WriteFile("H.LED.unsaved", "");
    here.WriteFile("SPARSE.LED", continued);
    here.WriteFile("RUNON.LED", "x");
    if (truncate(here.PathOf("H.LED.unsaved").c_str(), Terabyte) != 0 ||
        truncate(here.PathOf("SPARSE.LED").c_str(), Terabyte) != 0 ||
        truncate(here.PathOf("RUNON.LED").c_str(), Terabyte - 1) != 0) {
      GTEST_SKIP() << "this file system keeps no sparse file of a terabyte";
    }
    {
      std::ofstream end(here.PathOf("RUNON.LED"), std::ios::binary | std::ios::app);
      end << 'y';
    }
    if (row.linked) {
      ASSERT_EQ(link(here.PathOf("SPARSE.LED").c_str(), here.PathOf("OTHER").c_str()), 0);
    }
    const std::string trace = state.PathOf("sparse.txt");
    std::vector<std::string> command = Strace(trace, {"-e", "trace=read,pread64"});
    command.insert(command.end(), row.command.begin(), row.command.end());
    const RunOutcome outcome = RunCommand(command, row.typed, here.Path());
    EXPECT_EQ(outcome.status, row.status) << outcome.errors;
    EXPECT_NE((outcome.output + outcome.errors).find(row.shown), std::string::npos)
        << outcome.output << outcome.errors;
    EXPECT_LT(BytesRead(trace), 1LL << 20);
    if (row.typed.find("WRITE") != std::string::npos) {
      EXPECT_TRUE(here.ReadFile("SPARSE.LED") == twice) << "the ledger is not the one continued";
    }
  }
}

// Signals that end a run, as strace names them to inject them, with a real-time
// one among them (strace counts those from the kernel's first, which the C
// library keeps for itself): the commit holds each of them.
const std::vector<std::pair<std::string, int>> HeldDuringTheCommit = {
    {"SIGINT", SIGINT},       {"SIGTERM", SIGTERM},  {"SIGHUP", SIGHUP},   {"SIGPIPE", SIGPIPE},
    {"SIGQUIT", SIGQUIT},     {"SIGUSR1", SIGUSR1},  {"SIGUSR2", SIGUSR2}, {"SIGALRM", SIGALRM},
    {"SIGVTALRM", SIGVTALRM}, {"SIGPROF", SIGPROF},  {"SIGXCPU", SIGXCPU}, {"SIGIO", SIGIO},
    {"SIGPWR", SIGPWR},       {"SIGRT_2", SIGRTMIN},
};

TEST_F(ProgramFaults, SignalIgnoredByTheParentStaysIgnoredAtAQuestion) {
  std::string expected;
  Undisturbed(expected);
  for (const auto& [name, signal] : {std::pair{"QUIT", SIGQUIT}, std::pair{"USR1", SIGUSR1}}) {
    SCOPED_TRACE(name);
    TempFolder here(false);
    here.WriteFile("H.LED", Household);
    ProgramSession run(here.Path(), StartedBy(std::string("trap '' ") + name + "; exec"));
    run.Type(Typed({"OLD", "H.LED", "01/20/89", "C9", "100"}));
    ASSERT_TRUE(run.WaitForOutput(DateQuestionWaits, 2)) << run.Output();
    // An ignored signal is thrown away as it is sent: nothing is left to act.
    ASSERT_EQ(kill(run.Pid(), signal), 0);
    run.Type(Typed({"WRITE"}));
    const RunOutcome outcome = run.Finish();
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.errors, "");
    EXPECT_EQ(here.ReadFile("H.LED"), expected);
    EXPECT_EQ(here.Listing(), "H.LED\n");
  }
}

TEST_F(ProgramFaults, SignalBlockedByTheParentStillEndsTheRunAsItself) {
  // A parent that blocks SIGTERM hands the block down; the run still ends by
  // the signal itself, as its parent must see it (no exit status 143 that
  // merely looks like it), after keeping the typed entries.
  std::string expected;
  Undisturbed(expected);
  const std::string typed = Typed({"OLD", "H.LED", "01/20/89", "C9", "100"});
  int in[2];
  ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
  const std::string shown = state.PathOf("shown.txt");
  const std::string told = state.PathOf("told.txt");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    sigprocmask(SIG_BLOCK, &blocked, nullptr);
    const int out = open(shown.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(told.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0 || dup2(in[0], 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
        chdir(folder.Path().c_str()) != 0)
      _exit(126);
    execl(TARVELONIX_BINARY, TARVELONIX_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  // A failed assertion below must not leave the run waiting for answers.
  struct Reaped {
    pid_t pid;
    bool done = false;
    ~Reaped() {
      if (!done) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
    }
  } reaped{child};
  ASSERT_EQ(write(in[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  // The run waits at the next date question once it has shown it twice.
  bool waits = false;
  for (int tries = 0; tries < 2000 && !waits; ++tries) {
    std::ifstream screen(shown);
    const std::string text((std::istreambuf_iterator<char>(screen)),
                           std::istreambuf_iterator<char>());
    waits = Occurrences(text, DateQuestionWaits) == 2;
    if (!waits) usleep(5000);
  }
  EXPECT_TRUE(waits) << "the run never reached the second date question";
  kill(child, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  reaped.done = true;
  close(in[1]);
  EXPECT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
  if (WIFSIGNALED(status)) {
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
  }
  EXPECT_EQ(folder.ReadFile("H.LED"), Household);
  EXPECT_EQ(folder.ReadFile("H.LED.unsaved"), expected);
}

TEST_F(ProgramFaults, HangUpOfARunStartedUnderNohupIsIgnoredAndTheRunGoesOn) {
  // A run started ignoring the hang-up was asked to outlive its terminal: the
  // signal stays ignored, and the answers after it still count.
  if (!CommandSucceeds({"nohup", "true"})) GTEST_SKIP() << "nohup is missing";
  std::string continued;
  Undisturbed(continued);
  ProgramSession run(folder.Path(), {"nohup"});
  run.Type(Typed({"OLD", "H.LED", "01/20/89", "C9", "100"}));
  ASSERT_TRUE(run.WaitForOutput(DateQuestionWaits, 2)) << run.Output();
  ASSERT_EQ(kill(run.Pid(), SIGHUP), 0);
  run.Type(Typed({"WRITE"}));
  const RunOutcome outcome = run.Finish();
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.errors, "");
  EXPECT_EQ(folder.ReadFile("H.LED"), continued);
  EXPECT_EQ(folder.Listing(), "H.LED\n");
}

TEST_F(ProgramFaults, SignalsDuringTheCommitWaitUntilTheLedgerIsWhole) {
  if (!StraceWorks()) GTEST_SKIP() << "strace is missing or may not trace here";
  std::string expected;
  Undisturbed(expected);
  const std::vector<std::string> typed = With({"OLD", "H.LED"}, OneMoreEntry);
  for (const bool hardLinked : {false, true}) {
    const int when = FirstLedgerWrite(typed, true, hardLinked);
    ASSERT_GT(when, 0);
    // With a full disk as well, the signal waits until the recovery copy is
    // named: Ctrl-C too, which would otherwise leave it behind untold.
    for (const bool full : {false, true}) {
      for (const auto& [signal, number] : HeldDuringTheCommit) {
        SCOPED_TRACE(std::string(signal) + (hardLinked ? ", in place" : ", replaced") +
                     (full ? ", disk full" : ""));
        TempFolder here(false);
        here.WriteFile("H.LED", Household);
        if (hardLinked) {
          ASSERT_EQ(link(here.PathOf("H.LED").c_str(), here.PathOf("OTHER").c_str()), 0);
        }
        ProgramSession run(here.Path(),
                           Strace("/dev/null", {"-e", "inject=write:signal=" + std::string(signal) +
                                                          (full ? ":error=ENOSPC" : "") +
                                                          ":when=" + std::to_string(when)}));
        run.Type(Typed(typed));
        const RunOutcome outcome = run.Finish();
        EXPECT_EQ(outcome.status, 128 + number);
        const std::string others = hardLinked ? "OTHER\n" : "";
        if (!full) {
          EXPECT_EQ(outcome.errors, "");
          EXPECT_EQ(here.ReadFile("H.LED"), expected);
          EXPECT_EQ(here.Listing(), "H.LED\n" + others);
          continue;
        }
        EXPECT_EQ(outcome.errors, FatalMessage("F6422: WRITE", "disk full") + KeptBeside);
        EXPECT_EQ(here.ReadFile("H.LED"), Household);
        EXPECT_EQ(here.ReadFile("H.LED.unsaved"), expected);
        EXPECT_EQ(here.Listing(), "H.LED\nH.LED.unsaved\n" + others);
      }
    }
  }
}

TEST_F(ProgramFaults, TerminationWhileTheOutputWaitsForItsReaderKeepsTheTypedEntries) {
  // The console output goes into a FIFO that nobody reads (a pager left
  // alone, a terminal stopped by Ctrl-S): once it is full the run waits in a
  // write, and SIGTERM must still end it with the entries kept.
  std::vector<std::string> entries;
  for (int k = 0; k < 200; ++k) entries.insert(entries.end(), {"01/20/89", "C9", "100"});
  std::vector<std::string> typed = With({"OLD", "H.LED"}, entries);
  const std::string expected = UndisturbedLedger(With(typed, {"WRITE"}), true);
  // Then bad dates, each answered by a message and the question again, until
  // the FIFO is full.
  typed.insert(typed.end(), 2000, "xx");
  const std::string output = state.PathOf("OUTPUT");
  ASSERT_EQ(mkfifo(output.c_str(), 0600), 0);
  const int reader = open(output.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ProgramSession run(folder.Path(), {"sh", "-c", "exec \"$0\" \"$@\" > " + output});
  run.Type(Typed(typed));
  // The output is read until the first refused date shows: every entry is
  // then in the run's memory. From there on the test reads nothing, and the
  // run, with thousands of messages still to show and its answers all typed,
  // can wait only for the FIFO to take its output.
  std::string shown;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(30);
  while (shown.find("Error in date.") == std::string::npos && MillisecondsLeft(deadline) > 0) {
    pollfd ready{reader, POLLIN, 0};
    if (poll(&ready, 1, MillisecondsLeft(deadline)) <= 0) continue;
    char chunk[4096];
    const ssize_t got = read(reader, chunk, sizeof chunk);
    if (got > 0) shown.append(chunk, static_cast<std::size_t>(got));
  }
  ASSERT_NE(shown.find("Error in date."), std::string::npos) << "no refused date shown";
  bool waiting = false;
  while (!waiting && MillisecondsLeft(deadline) > 0) {
    waiting = WaitingSyscall(run.Pid()) == SYS_ppoll;
    if (!waiting) usleep(10000);
  }
  ASSERT_TRUE(waiting) << "the run never came to wait for its output";
  ASSERT_EQ(kill(run.Pid(), SIGTERM), 0);
  const RunOutcome outcome = run.Finish(std::chrono::seconds(5));
  close(reader);
  EXPECT_EQ(outcome.status, 128 + SIGTERM);
  EXPECT_EQ(outcome.errors, KeptBeside);
  EXPECT_EQ(folder.ReadFile("H.LED"), Household);
  EXPECT_EQ(folder.ReadFile("H.LED.unsaved"), expected);
  EXPECT_EQ(folder.Listing(), "H.LED\nH.LED.unsaved\n");
}

TEST_F(ProgramFaults, OutputLongerThanAPipeHoldsArrivesWholeHoweverTheSystemTakesIt) {
  // A 487-entry session shows more than a pipe holds, and the pipe is read only
  // once every answer is typed: the writes take what fits and wait for room.
  // A system that cannot take what fits (an older one) is asked once, and room
  // that is gone again gets a piece that never waits; the bytes stay the same.
  if (!StraceWorks()) GTEST_SKIP() << "strace is missing or may not trace here";
  std::vector<std::string> typed = {"NEW", "N.LED", "A", "ID", "01/02/89", "5"};
  for (int k = 1; k <= 487; ++k)
    typed.insert(typed.end(), {"01/20/89", "C" + std::to_string(k), "1"});
  TempFolder elsewhere(false);
  const RunOutcome expected = RunProgram(Typed(typed), elsewhere.Path());
  ASSERT_GT(expected.output.size(), 65536u);
  struct Row {
    const char* why;
    std::string injected;  // an strace fault of the take-what-fits write
    int asked;             // how often that write is asked for; -1: any number
  };
  const Row rows[] = {
      {"the system takes what fits", "", -1},
      {"a system that cannot", "pwritev2:error=EOPNOTSUPP", 1},
      {"the room gone again each time", "pwritev2:error=EAGAIN", -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    TempFolder here(false);
    const std::string trace = state.PathOf("trace.txt");
    ProgramSession run(
        here.Path(), row.injected.empty()
                         ? std::vector<std::string>{}
                         : Strace(trace, {"-e", "trace=pwritev2", "-e", "inject=" + row.injected}));
    run.Type(Typed(typed));
    const RunOutcome outcome = run.Finish();
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    // Compared whole, but told in sizes: the texts are over 100 KB.
    EXPECT_TRUE(outcome.output == expected.output)
        << outcome.output.size() << " bytes arrived, " << expected.output.size() << " expected";
    EXPECT_EQ(here.ReadFile("N.LED"), elsewhere.ReadFile("N.LED"));
    if (row.asked >= 0) {
      std::ifstream lines(trace);
      int asked = 0;
      for (std::string line; std::getline(lines, line);) asked += line.rfind("pwritev2(1,", 0) == 0;
      EXPECT_EQ(asked, row.asked);
    }
  }
}

// ---- A hostile start: closed descriptors, limits, a changed name ----

// The ledger as a test compares it before and after: its bytes and the file
// they are in.
struct LedgerState {
  std::string bytes;
  ino_t inode = 0;
  FileIdentity identity;
  bool operator==(const LedgerState&) const = default;
};

LedgerState StateOf(const TempFolder& here, const std::string& name) {
  return {here.ReadFile(name), Inode(here.PathOf(name)), IdentityOf(here.PathOf(name))};
}

// Every recovery copy under `folder`, at any depth: the state folder must hold
// none where the copy was kept beside the ledger or not at all.
std::string CopiesUnder(const std::string& folder) {
  std::string found;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ignored)) {
    if (entry.path().string().find(".unsaved") != std::string::npos) {
      found += entry.path().filename().string() + "\n";
    }
  }
  return found;
}

TEST_F(ProgramFaults, ClosedStandardDescriptorsNeverLetMessagesIntoTheLedger) {
  if (!StraceWorks()) GTEST_SKIP() << "strace is missing or may not trace here";
  std::string expected;
  Undisturbed(expected);
  const std::vector<std::string> oneEntry = {"OLD", "H.LED", "01/20/89", "C9", "100"};
  const int when = FirstLedgerWrite(With(oneEntry, {"WRITE"}), true, false);
  ASSERT_GT(when, 0);
  struct Row {
    const char* why;
    std::string shell;
    bool write;       // WRITE typed
    bool terminated;  // SIGTERM at the next date question
    int status;
    bool kept;  // the new ledger kept beside, the ledger as it was
  };
  const Row rows[] = {
      {"error output closed, the answers end before WRITE", "exec 2>&-; exec", false, false, 1,
       false},
      {"error output closed, SIGTERM at a question", "exec 2>&-; exec", false, true, 128 + SIGTERM,
       true},
      {"error output closed, the disk full at WRITE",
       "exec 2>&-; exec strace -qq -o /dev/null -e inject=write:error=ENOSPC:when=" +
           std::to_string(when) + " --",
       true, false, 1, true},
      {"output and error output closed, the ledger written", "exec >&- 2>&-; exec", true, false, 0,
       false},
      {"all three closed, no answer at all", "exec <&- >&- 2>&-; exec", false, false, 1, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    TempFolder here(false);
    here.WriteFile("H.LED", Household);
    const LedgerState before = StateOf(here, "H.LED");
    ProgramSession run(here.Path(), StartedBy(row.shell));
    run.Type(Typed(row.write ? With(oneEntry, {"WRITE"}) : oneEntry));
    if (row.terminated) {
      // The console output is gone too: the run is seen waiting in its read.
      for (;;) {
        std::ifstream syscall("/proc/" + std::to_string(run.Pid()) + "/syscall");
        std::string number;
        syscall >> number;
        // read (0) or ppoll (271): the run waits for the next answer.
        if (number == "271" || number == "0") break;
        ASSERT_FALSE(number.empty()) << "the run ended";
        sched_yield();
      }
      ASSERT_EQ(kill(run.Pid(), SIGTERM), 0);
    }
    const RunOutcome outcome = run.Finish();
    EXPECT_EQ(outcome.status, row.status);
    EXPECT_EQ(outcome.errors, "");
    if (row.status == 0) {
      EXPECT_EQ(here.ReadFile("H.LED"), expected);
      EXPECT_EQ(here.Listing(), "H.LED\n");
      continue;
    }
    EXPECT_EQ(StateOf(here, "H.LED"), before);
    if (row.kept) {
      EXPECT_EQ(here.ReadFile("H.LED.unsaved"), expected);
      EXPECT_EQ(here.Listing(), "H.LED\nH.LED.unsaved\n");
    } else {
      EXPECT_EQ(here.Listing(), "H.LED\n");
    }
  }
}

TEST_F(ProgramFaults, FileSizeLimitLeavesTheLedgerAsItWasAndSaysTheNewOneWasNotKept) {
  if (!PrlimitWorks()) GTEST_SKIP() << "prlimit is missing or may not change limits here";
  std::string expected;
  Undisturbed(expected);
  constexpr std::size_t Limit = 600;
  ASSERT_GT(expected.size(), Limit);
  for (const bool hardLinked : {false, true}) {
    // A parent that ignores SIGXFSZ passes that on; one that does not leaves
    // it to kill the run at the limit.
    for (const bool ignored : {true, false}) {
      SCOPED_TRACE(std::string(hardLinked ? "in place" : "replaced") +
                   (ignored ? ", SIGXFSZ ignored by the parent" : ", SIGXFSZ at its default"));
      TempFolder here(false);
      here.WriteFile("H.LED", Household);
      if (hardLinked) {
        ASSERT_EQ(link(here.PathOf("H.LED").c_str(), here.PathOf("OTHER").c_str()), 0);
      }
      const LedgerState before = StateOf(here, "H.LED");
      ProgramSession run(here.Path(), StartedBy(std::string(ignored ? "trap '' XFSZ;" : "") +
                                                " exec prlimit --fsize=" + std::to_string(Limit)));
      run.Type(Typed(With({"OLD", "H.LED"}, OneMoreEntry)));
      const RunOutcome outcome = run.Finish();
      EXPECT_EQ(outcome.status, 1);
      EXPECT_EQ(outcome.errors,
                FatalMessage("F6421: WRITE", "write refused by the system") + NotKept);
      EXPECT_EQ(StateOf(here, "H.LED"), before);
      EXPECT_EQ(here.Listing(), hardLinked ? "H.LED\nOTHER\n" : "H.LED\n");
      EXPECT_EQ(CopiesUnder(state.Path()), "");
    }
  }
}

TEST_F(ProgramFaults, FewDescriptorsKeepTheTypedEntriesAndNeverWriteInPlaceWithoutACopy) {
  if (!PrlimitWorks()) GTEST_SKIP() << "prlimit is missing or may not change limits here";
  if (SanitizedBuild) GTEST_SKIP() << "a sanitized program cannot run out of descriptors";
  std::string expected;
  Undisturbed(expected);
  struct Row {
    int limit;
    bool hardLinked;
    int status;
    std::string errors;
    bool kept;
  };
  const std::string opening = FatalMessage("F6417: OPEN", "too many open files");
  const Row rows[] = {
      // No room for the ledger beside the descriptor held in reserve: the
      // opening fails, and nothing has been typed that could be lost.
      {4, false, 1, EndOfConsoleInput, false},
      {4, true, 1, EndOfConsoleInput, false},
      // The reopening at WRITE fails; the reserve takes the recovery copy.
      {5, false, 1, opening + KeptBeside, true},
      {5, true, 1, opening + KeptBeside, true},
      // Written in place, the copy made on the reserve, then removed.
      {6, true, 0, "", false},
      {6, false, 0, "", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("--nofile=" + std::to_string(row.limit) + (row.hardLinked ? ", in place" : ""));
    TempFolder here(false);
    here.WriteFile("H.LED", Household);
    if (row.hardLinked) {
      ASSERT_EQ(link(here.PathOf("H.LED").c_str(), here.PathOf("OTHER").c_str()), 0);
    }
    const LedgerState before = StateOf(here, "H.LED");
    // Descriptors the test itself was given are closed first (bash: the
    // shell that takes numbers above 9): the limit counts the run's own.
    ProgramSession run(here.Path(),
                       {"bash", "-c",
                        "for fd in /proc/$$/fd/*; do n=${fd##*/}; [ $n -gt 2 ] && eval \"exec "
                        "$n>&-\"; done; exec prlimit --nofile=" +
                            std::to_string(row.limit) + " \"$0\" \"$@\""});
    run.Type(Typed(With({"OLD", "H.LED"}, OneMoreEntry)));
    const RunOutcome outcome = run.Finish();
    EXPECT_EQ(outcome.status, row.status);
    EXPECT_EQ(outcome.errors, row.errors);
    const std::string others = row.hardLinked ? "OTHER\n" : "";
    if (row.status == 0) {
      EXPECT_EQ(here.ReadFile("H.LED"), expected);
      EXPECT_EQ(here.Listing(), "H.LED\n" + others);
    } else if (row.kept) {
      EXPECT_EQ(StateOf(here, "H.LED"), before);
      EXPECT_EQ(here.ReadFile("H.LED.unsaved"), expected);
      EXPECT_EQ(here.Listing(), "H.LED\nH.LED.unsaved\n" + others);
    } else {
      EXPECT_EQ(StateOf(here, "H.LED"), before);
      EXPECT_EQ(here.Listing(), "H.LED\n" + others);
    }
  }
}

TEST_F(ProgramFaults, RecoveryCopyKeepsOutWhomTheLedgerKeepsOut) {
  bool possible = true;
  const std::vector<std::string> unprivileged = UnprivilegedWrapper(possible);
  if (!possible) GTEST_SKIP() << "setpriv cannot run the program as another user here";
  if (!CommandSucceeds({"setfacl", "--version"})) GTEST_SKIP() << "setfacl is missing";
  if (!AttributesAndAclsWork(folder.Path())) GTEST_SKIP() << "no ACLs on this file system";
  std::string expected;
  Undisturbed(expected);
  struct Row {
    const char* why;
    mode_t mode;
    gid_t group;       // -1: the test's own
    const char* acl;   // given to setfacl -m, or none
    bool asOtherUser;  // the run is user 65534, in none of the ledger's groups
    mode_t copyMode;
    bool copyCarriesAcl;
  };
  const Row rows[] = {
      {"an ACL that keeps one user out", 0644, static_cast<gid_t>(-1), "u:65533:---", false, 0644,
       true},
      {"an ACL, continued by a user who cannot give the copy the ledger's group", 0666, 60010,
       "u:65533:---", true, 0600, false},
      {"group bits that keep the group out", 0606, 60010, nullptr, true, 0600, false},
      {"group bits that let the group in", 0666, 60010, nullptr, true, 0666, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    // The rows that give the ledger another group come after the one that does not.
    if (row.group != static_cast<gid_t>(-1) && geteuid() != 0) {
      GTEST_SKIP() << "needs root to give the ledger another group (" << row.why << ")";
    }
    TempFolder here(false);
    ASSERT_EQ(chmod(here.Path().c_str(), 0777), 0);
    here.WriteFile("H.LED", Household);
    const std::string ledger = here.PathOf("H.LED");
    if (row.group != static_cast<gid_t>(-1)) {
      ASSERT_EQ(chown(ledger.c_str(), 0, row.group), 0);
    }
    ASSERT_EQ(chmod(ledger.c_str(), row.mode), 0);
    if (row.acl != nullptr) {
      ASSERT_TRUE(CommandSucceeds({"setfacl", "-m", row.acl, ledger}));
    }
    const LedgerState before = StateOf(here, "H.LED");
    ProgramSession run(here.Path(), row.asOtherUser ? unprivileged : std::vector<std::string>{});
    run.Type(Typed({"OLD", "H.LED", "01/20/89", "C9", "100"}));
    ASSERT_TRUE(run.WaitForOutput(DateQuestionWaits, 2)) << run.Output();
    ASSERT_EQ(kill(run.Pid(), SIGHUP), 0);
    const RunOutcome outcome = run.Finish();
    EXPECT_EQ(outcome.status, 128 + SIGHUP);
    EXPECT_EQ(outcome.errors, KeptBeside);
    EXPECT_EQ(StateOf(here, "H.LED"), before);
    EXPECT_EQ(here.ReadFile("H.LED.unsaved"), expected);
    EXPECT_EQ(here.Listing(), "H.LED\nH.LED.unsaved\n");
    const FileIdentity copy = IdentityOf(here.PathOf("H.LED.unsaved"));
    EXPECT_EQ(copy.mode, row.copyMode);
    const auto acl = copy.attributes.find("system.posix_acl_access");
    if (row.copyCarriesAcl) {
      ASSERT_NE(acl, copy.attributes.end());
      EXPECT_EQ(acl->second, before.identity.attributes.at("system.posix_acl_access"));
    } else {
      EXPECT_EQ(acl, copy.attributes.end());
    }
  }
}

TEST_F(ProgramFaults, NewLedgerRenamedAwayBeforeWriteIsNotWrittenBehindItsName) {
  // The new road, as the old one: the name now leads to another file, which
  // keeps its text; the one this run created keeps its own (nothing), and the
  // new ledger goes to its recovery copy.
  std::vector<std::string> typed = NewLedgerSession;
  typed.pop_back();
  TempFolder here(false);
  ProgramSession run(here.Path());
  run.Type(Typed(typed));
  ASSERT_TRUE(run.WaitForOutput("If you wish to quit,enter the word END.", 2)) << run.Output();
  ASSERT_EQ(rename(here.PathOf("H.LED").c_str(), here.PathOf("B.LED").c_str()), 0);
  here.WriteFile("H.LED", Household);
  const LedgerState before = StateOf(here, "H.LED");
  run.Type(Typed({"WRITE"}));
  const RunOutcome outcome = run.Finish();
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.errors,
            FatalMessage("F6421: WRITE", "write refused by the system") + KeptBeside);
  EXPECT_EQ(StateOf(here, "H.LED"), before);
  EXPECT_EQ(here.ReadFile("B.LED"), "");
  EXPECT_EQ(here.ReadFile("H.LED.unsaved"), UndisturbedLedger(NewLedgerSession, false));
  EXPECT_EQ(here.Listing(), "B.LED\nH.LED\nH.LED.unsaved\n");
}

TEST_F(ProgramFaults, ExportNeverReadsALedgerHalfWrittenInPlace) {
  if (!StraceWorks()) GTEST_SKIP() << "strace is missing or may not trace here";
  // Lines longer than the rewrite makes them: the new text is shorter than the
  // old, and for an instant the file holds the new text and the old one's end.
  std::vector<std::string> padded = HouseholdLedgerLines();
  for (std::string& line : padded) line.resize(120, ' ');
  const std::string old = CrLfLines(padded);
  const std::vector<std::string> typed = With({"OLD", "H.LED"}, OneMoreEntry);
  const auto setUp = [&](TempFolder& here) {
    here.WriteFile("H.LED", old);
    ASSERT_EQ(link(here.PathOf("H.LED").c_str(), here.PathOf("OTHER").c_str()), 0);
  };
  // Which write puts the new text over the old: the first into the ledger
  // itself. A signal injected there comes as the write returns, before the
  // NULs go over the old text's end.
  int textWrite = -1;
  {
    TempFolder rehearsal(false);
    setUp(rehearsal);
    const std::string trace = rehearsal.PathOf("trace.txt");
    ProgramSession run(rehearsal.Path(), Strace(trace, {"-y", "-e", "trace=write"}));
    run.Type(Typed(typed));
    ASSERT_EQ(run.Finish().status, 0);
    const std::string ledger = std::filesystem::canonical(rehearsal.Path()).string() + "/H.LED>";
    std::ifstream lines(trace);
    int ordinal = 0;
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("write(", 0) != 0) continue;
      ++ordinal;
      if (line.find("<" + ledger) != std::string::npos) {
        textWrite = ordinal;
        break;
      }
    }
  }
  ASSERT_GT(textWrite, 0) << "the rehearsal wrote nothing in place";
  TempFolder here(false);
  setUp(here);
  // The writer stops there, holding the lock; strace tells when it has.
  const std::string trace = state.PathOf("writer.txt");
  ProgramSession writer(here.Path(), Strace(trace, {"-e", "trace=write", "-e",
                                                    "inject=write:signal=SIGSTOP:when=" +
                                                        std::to_string(textWrite)}));
  writer.Type(Typed(typed));
  for (;;) {
    std::ifstream lines(trace);
    const std::string told((std::istreambuf_iterator<char>(lines)),
                           std::istreambuf_iterator<char>());
    if (told.find("--- stopped by SIGSTOP ---") != std::string::npos) break;
    ASSERT_NE(ProcessState(writer.Pid()), 0) << "the writer ended";
    sched_yield();
  }
  const pid_t program = TracedProgram(writer.Pid());
  ASSERT_GT(program, 0);
  const std::string csv = state.PathOf("export.csv");
  const pid_t reader = fork();
  ASSERT_GE(reader, 0);
  if (reader == 0) {
    const int out = open(csv.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    dup2(out, 1);
    execl(TARVELONIX_EXPORT_BINARY, TARVELONIX_EXPORT_BINARY, here.PathOf("H.LED").c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  // The export waits for the lock (fcntl), or, reading without one, has ended.
  while (WaitingIn(reader) != SYS_fcntl && ProcessState(reader) != 'Z') sched_yield();
  ASSERT_EQ(kill(program, SIGCONT), 0);
  int status = 0;
  ASSERT_EQ(waitpid(reader, &status, 0), reader);
  const RunOutcome written = writer.Finish();
  EXPECT_EQ(written.status, 0);
  std::string expected;
  Undisturbed(expected);
  EXPECT_EQ(here.ReadFile("H.LED"), expected);
  EXPECT_EQ(here.Listing(), "H.LED\nOTHER\n");
  // What the export showed is the new ledger, whole.
  const RunOutcome after = RunCommand({TARVELONIX_EXPORT_BINARY, "H.LED"}, "", here.Path());
  ASSERT_EQ(after.status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::ifstream shown(csv, std::ios::binary);
  const std::string exported((std::istreambuf_iterator<char>(shown)),
                             std::istreambuf_iterator<char>());
  EXPECT_EQ(exported, after.output);
}

TEST_F(ProgramFaults, ExportReadsAgainALedgerThatChangedWhileItWasRead) {
  // Another program rewrites the ledger in place, without the lock, between the
  // export's look for the end of the text and its read of the text: what was
  // read is the start of one text cut at the other's length.
  if (!StraceWorks()) GTEST_SKIP() << "strace is missing or may not trace here";
  std::string longer;
  Undisturbed(longer);
  const std::string trace = state.PathOf("export.txt");
  const std::string ledger = folder.PathOf("H.LED");
  // strace runs a shell that becomes the export (the session would start the
  // dialogue program itself).
  std::vector<std::string> traced =
      Strace(trace, {"-P", ledger, "-e", "inject=pread64:signal=SIGSTOP:when=1"});
  traced.insert(traced.end(), {"sh", "-c", "exec " TARVELONIX_EXPORT_BINARY " H.LED"});
  ProgramSession exporter(folder.Path(), traced);
  for (;;) {
    std::ifstream lines(trace);
    const std::string told((std::istreambuf_iterator<char>(lines)),
                           std::istreambuf_iterator<char>());
    if (told.find("--- stopped by SIGSTOP ---") != std::string::npos) break;
    ASSERT_NE(ProcessState(exporter.Pid()), 0) << "the export ended";
    sched_yield();
  }
  {
    std::ofstream rewrite(ledger, std::ios::binary | std::ios::in | std::ios::out);
    rewrite << longer;
  }
  const pid_t program = TracedProgram(exporter.Pid());
  ASSERT_GT(program, 0);
  ASSERT_EQ(kill(program, SIGCONT), 0);
  const RunOutcome outcome = exporter.Finish();
  const RunOutcome after = RunCommand({TARVELONIX_EXPORT_BINARY, "H.LED"}, "", folder.Path());
  ASSERT_EQ(after.status, 0);
  EXPECT_EQ(outcome.status, 0) << outcome.errors;
  EXPECT_EQ(outcome.errors, "");
  EXPECT_EQ(outcome.output, after.output);
  EXPECT_EQ(folder.ReadFile("H.LED"), longer);
}

// ---- A kill at every system call of the commit ----

TEST_F(ProgramFaults, KillAtAnyCallOfTheCommitLeavesTheOldLedgerOrTheNewOrACompleteCopy) {
  if (!StraceWorks()) GTEST_SKIP() << "strace is missing or may not trace here";
  std::string expected;
  Undisturbed(expected);
  const std::vector<std::string> typed = With({"OLD", "H.LED"}, OneMoreEntry);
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
      ProgramSession run(rehearsal.Path(), Strace(trace, {}));
      run.Type(Typed(typed));
      ASSERT_EQ(run.Finish().status, 0);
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
          here.Path(), Strace("/dev/null", {"-e", "inject=" + call.name + ":signal=SIGKILL:when=" +
                                                      std::to_string(call.ordinal)}));
      run.Type(Typed(typed));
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
      // A torn ledger only ever stands beside a complete copy of the new text.
      EXPECT_TRUE(found != "TORN" || copy == expected) << left;
      if (!copy.empty() || left.find(".unsaved") != std::string::npos) {
        EXPECT_TRUE(copy.empty() || copy == expected || expected.rfind(copy, 0) == 0);
      }
      EXPECT_EQ(IdentityOf(here.PathOf("H.LED")), before);
      table << path << "  " << where << std::string(where.size() < 18 ? 18 - where.size() : 1, ' ')
            << "  " << found << "     " << left << "\n";
    }
  }
  std::cout << table.str();
}

}  // namespace
}  // namespace tarvelonix::testing
