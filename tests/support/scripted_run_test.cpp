// The scripted-run helper itself: a command that outlives its limit is killed
// with everything it started, so a hanging program fails its test instead of
// holding up the suite.
#include "support/scripted_run.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>

#include "support/program_session.h"
#include "support/temp_folder.h"

namespace tarvelonix::testing {
namespace {

// True while the process exists and has not yet been reaped as a zombie.
bool Running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string pidField, name, state;
  if (!(stat >> pidField >> name >> state)) return false;
  return state != "Z" && state != "X";
}

TEST(ScriptedRun, CommandOutlivingItsLimitIsKilledWithWhatItStarted) {
  CommandRun run;
  // The shell starts a second process, tells its number, and waits on it;
  // neither would end for a minute.
  run.command = {"sh", "-c", "sleep 60 & echo $!; wait; echo never"};
  run.limit = std::chrono::milliseconds(500);
  const RunOutcome outcome = RunCommand(run, "");
  EXPECT_EQ(outcome.status, -1);
  ASSERT_FALSE(outcome.output.empty());
  EXPECT_EQ(outcome.output.find("never"), std::string::npos);
  const pid_t started = std::stoi(outcome.output);
  // The killed process is reaped by whoever adopted it; give that a moment.
  for (int tries = 0; tries < 200 && Running(started); ++tries) usleep(10000);
  EXPECT_FALSE(Running(started));
}

TEST(ScriptedRun, CommandEndingInTimeGivesItsStatusAndBothOutputs) {
  CommandRun run;
  run.command = {"sh", "-c", "read line; echo \"out $line\"; echo err >&2; exit 3"};
  const RunOutcome outcome = RunCommand(run, "typed\n");
  EXPECT_EQ(outcome.status, 3);
  EXPECT_EQ(outcome.output, "out typed\n");
  EXPECT_EQ(outcome.errors, "err\n");
}

// A session a failing test leaves (an ASSERT returns before Finish) takes
// down with it whatever it started: a program stopped under its tracer is
// never left behind, stopped, once the tracer is gone.
TEST(ProgramSession, SessionLeftUnfinishedLeavesNoStoppedProgramBehind) {
  if (!StraceWorks()) GTEST_SKIP() << "strace is missing or may not trace here";
  const TempFolder folder;
  pid_t program = 0;
  {
    ProgramSession run(folder.Path(),
                       Strace("/dev/null", {"-e", "inject=read:signal=SIGSTOP:when=1"}));
    // The program stops at its first read of the answers.
    for (int tries = 0; tries < 2000; ++tries) {
      std::ifstream children("/proc/" + std::to_string(run.Pid()) + "/task/" +
                             std::to_string(run.Pid()) + "/children");
      children >> program;
      if (program > 0) {
        std::ifstream stat("/proc/" + std::to_string(program) + "/stat");
        std::string pidField, name, state;
        stat >> pidField >> name >> state;
        if (state == "T" || state == "t") break;
      }
      program = 0;
      usleep(5000);
    }
    ASSERT_GT(program, 0) << "the traced program never stopped";
  }
  for (int tries = 0; tries < 200 && Running(program); ++tries) usleep(10000);
  EXPECT_FALSE(Running(program));
}

}  // namespace
}  // namespace tarvelonix::testing
