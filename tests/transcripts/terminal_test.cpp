// The built program at a real terminal, as a user meets it: a pseudo-terminal
// in its usual canonical mode with echo, and a small job-control shell that
// runs the program as its foreground job. The test types keys only once the
// program waits for them, then reads the screen back line by line.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "support/program_session.h"
#include "support/sample_ledgers.h"
#include "support/scripted_run.h"
#include "support/temp_folder.h"

namespace tarvelonix::testing {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view JobStopped = "[stopped]";
constexpr char CtrlD = 4;
constexpr char CtrlV = 22;
constexpr char CtrlZ = 26;

// The shell side, in the child that owns the terminal: the program becomes its
// own foreground process group, as a shell with job control starts it. A job
// stopped by Ctrl-Z is reported and brought back at once, as "fg" would. A
// shell that `outlivesHangUp` takes the terminal's hang-up and passes nothing
// on, as a shell that does so only later, once the program has met it.
// A job that `ignoresHangUp` is started as nohup starts one.
[[noreturn]] void RunAsForegroundJob(const std::string& folder, bool outlivesHangUp,
                                     bool ignoresHangUp) {
  signal(SIGTTOU, SIG_IGN);  // the shell hands the terminal back and forth
  if (outlivesHangUp) signal(SIGHUP, SIG_IGN);
  const pid_t job = fork();
  if (job == 0) {
    setpgid(0, 0);
    tcsetpgrp(STDIN_FILENO, getpid());
    signal(SIGTTOU, SIG_DFL);
    signal(SIGHUP, ignoresHangUp ? SIG_IGN : SIG_DFL);
    if (chdir(folder.c_str()) != 0) _exit(126);
    execl(TARVELONIX_BINARY, TARVELONIX_BINARY, static_cast<char*>(nullptr));
    _exit(127);
  }
  setpgid(job, job);
  tcsetpgrp(STDIN_FILENO, job);
  for (;;) {
    int status = 0;
    if (waitpid(job, &status, WUNTRACED) != job) _exit(125);
    if (WIFSTOPPED(status)) {
      tcsetpgrp(STDIN_FILENO, getpgrp());
      const std::string notice = "\r\n" + std::string(JobStopped) + "\r\n";
      if (write(STDOUT_FILENO, notice.data(), notice.size()) < 0) _exit(124);
      tcsetpgrp(STDIN_FILENO, job);
      kill(-job, SIGCONT);
      continue;
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  }
}

// What a terminal of unlimited height shows for the bytes written to it.
std::vector<std::string> Render(std::string_view shown) {
  std::vector<std::string> screen(1);
  std::size_t row = 0;
  std::size_t column = 0;
  for (const char c : shown) {
    if (c == '\r') {
      column = 0;
    } else if (c == '\n') {
      if (++row == screen.size()) screen.emplace_back();
    } else if (c == '\b') {
      if (column > 0) --column;
    } else if (static_cast<unsigned char>(c) >= ' ') {
      std::string& line = screen[row];
      if (line.size() <= column) line.resize(column + 1, ' ');
      line[column++] = c;
    }
  }
  // The cursor's own empty line at the very end is no line shown.
  if (screen.back().empty()) screen.pop_back();
  return screen;
}

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

// The program running at a terminal, with the test at its keyboard.
class TerminalRun {
 public:
  explicit TerminalRun(const std::string& folder, bool shellOutlivesHangUp = false,
                       bool jobIgnoresHangUp = false) {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    // Only the kernel's defaults: canonical input, echo, signals, CR to LF on
    // input and LF to CR LF on output, as every new terminal starts.
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
    tcgetattr(slave_, &before_);
    std::cout.flush();
    std::fflush(nullptr);  // nothing buffered here may be written twice by the child
    pid_ = fork();
    if (pid_ == 0) {
      close(master_);
      if (login_tty(slave_) != 0) _exit(123);
      RunAsForegroundJob(folder, shellOutlivesHangUp, jobIgnoresHangUp);
    }
  }

  ~TerminalRun() {
    if (pid_ > 0 && !reaped_) {
      // The job first, a group of its own: a job that a failing test left
      // stopped (Ctrl-Z) or outliving the hang-up would stay behind.
      std::ifstream children("/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) +
                             "/children");
      for (pid_t job = 0; children >> job;) kill(-job, SIGKILL);
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }

  bool Started() const { return pid_ > 0; }

  void Press(std::string_view keys) {
    if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
      ADD_FAILURE() << "the terminal took not every key";
    }
  }

  // The terminal closes, as when its window is closed: nothing more is shown.
  void HangUp() {
    close(master_);
    master_ = -1;
  }

  // Types a line and Enter, which sends a carriage return as a keyboard does.
  void Answer(std::string_view line) { Press(std::string(line) + "\r"); }

  // Waits until the screen has shown `text` `count` times and the program's
  // output stops at the start of a line, as it does when it waits for a key.
  bool WaitForPrompt(std::string_view text, int count = 1) {
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
    while (Occurrences(shown_, text) < count || shown_.empty() || shown_.back() != '\n') {
      if (!Pump(deadline)) return false;
    }
    // The program may change the terminal only while it waits: look now.
    EXPECT_TRUE(SameSettings(Settings(), before_)) << "the settings changed at " << text;
    return true;
  }

  bool WaitFor(std::string_view text) {
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
    while (Occurrences(shown_, text) < 1) {
      if (!Pump(deadline)) return false;
    }
    return true;
  }

  // Waits for the program to end and collects what it showed last; the exit
  // status, or -1 when it did not end in time.
  int Finish() {
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(30);
    int status = 0;
    pid_t done = 0;
    while ((done = waitpid(pid_, &status, WNOHANG)) == 0 && Clock::now() < deadline) {
      // Reads what the run shows meanwhile; a terminal hung up has nothing to read.
      if (!Pump(Clock::now() + std::chrono::milliseconds(20)) && master_ < 0) usleep(20000);
    }
    if (done != pid_) return -1;
    reaped_ = true;
    // Everything the run wrote is in the terminal now. With the test's own end
    // of it closed as well, the terminal gives what it still holds and then
    // reports its end, so the last bytes are read without waiting on the clock.
    if (slave_ >= 0) {
      tcgetattr(slave_, &after_);
      close(slave_);
      slave_ = -1;
    }
    while (Pump(deadline)) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  // The terminal's settings now, or as the run left them once it has ended.
  termios Settings() const {
    if (slave_ < 0) return after_;
    termios now{};
    tcgetattr(slave_, &now);
    return now;
  }
  const termios& SettingsBefore() const { return before_; }
  const std::string& Shown() const { return shown_; }
  std::vector<std::string> Screen() const { return Render(shown_); }

 private:
  // Reads what the terminal shows; false when nothing came before the deadline.
  bool Pump(Clock::time_point deadline) {
    if (master_ < 0) return false;  // hung up: nothing more can be read
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      pollfd ready{master_, POLLIN, 0};
      const int polled = poll(&ready, 1, static_cast<int>(left));
      if (polled < 0 && errno == EINTR) continue;
      if (polled <= 0) return false;
      char chunk[1024];
      const ssize_t count = read(master_, chunk, sizeof chunk);
      if (count <= 0) return false;
      shown_.append(chunk, static_cast<std::size_t>(count));
      return true;
    }
  }

  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  termios before_{};
  termios after_{};
  std::string shown_;
};

// The lines a screen should show, in the console's shapes.
class ScreenLines {
 public:
  ScreenLines& Blank(int count) {
    for (int i = 0; i < count; ++i) lines_.emplace_back(" ");
    return *this;
  }
  ScreenLines& Line(const std::string& text) {
    lines_.push_back(std::string(10, ' ') + text);
    return *this;
  }
  // A line as it stands, such as a typed answer echoed by the terminal.
  ScreenLines& Shown(const std::string& text) {
    lines_.push_back(text);
    return *this;
  }
  ScreenLines& Greeting() {
    return Blank(2)
        .Line("WELCOME TO TARVELONIX " TARVELONIX_VERSION)
        .Blank(1)
        .Line("LET US BEGIN")
        .Blank(2);
  }
  ScreenLines& DateQuestion(bool continued) {
    Blank(2).Line("Enter date of transaction.").Blank(1);
    return continued
               ? Line("If finished with input,enter WRITE.").Line("If you wish to quit enter END.")
               : Line("If finished with input,enter the word WRITE.")
                     .Line("If you wish to quit,enter the word END.");
  }
  ScreenLines& ClosingNotice() {
    return Blank(2)
        .Line("OTHER VERSIONS OF TARVELONIX ARE AVAILIABLE.")
        .Blank(2)
        .Line("CONTACT:")
        .Blank(1)
        .Line("TARVELONIX LEDGER SOFTWARE")
        .Line("1 MAIN STREET")
        .Line("ANYTOWN, ST 00000");
  }
  ScreenLines& EndOfInput() {
    return Shown("").Shown("run-time error F6501: READ(CON)").Shown("- end of file encountered");
  }
  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
};

class Terminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!run.Started()) GTEST_SKIP() << "no pseudo-terminal: " << std::strerror(errno);
  }

  void ExpectScreen(const ScreenLines& expected) {
    EXPECT_EQ(run.Screen(), expected.Lines()) << "as written to the terminal:\n" << run.Shown();
  }

  TempFolder folder{false};
  TerminalRun run{folder.Path()};
};

TEST_F(Terminal, EveryPromptHasItsOwnLineAndTheAnswerTheNextAfterRefusalsToo) {
  struct Step {
    const char* prompt;
    const char* answer;
  };
  // A new ledger with one refused amount and one refused date on the way.
  const Step steps[] = {
      {"Is output file old or new? ", "NEW"},
      {"Enter file name.", "H.LED"},
      {"Enter account name.", "HOUSEHOLD ACCOUNT"},
      {"Enter account I.D.", "ACCT 1001"},
      {"Enter opening date.", "01/02/89"},
      {"Enter beginning balance.", " 500"},
      {"Error in last input.Re-enter now.", "500"},
      {"If you wish to quit,enter the word END.", "1/x/89"},
      {"Re-enter date now.", "01/05/89"},
      {"Enter transaction code.", "D1001"},
      {"Enter debt to account.", "45.50"},
  };
  for (const Step& step : steps) {
    ASSERT_TRUE(run.WaitForPrompt(step.prompt)) << run.Shown();
    run.Answer(step.answer);
  }
  ASSERT_TRUE(run.WaitForPrompt("If you wish to quit,enter the word END.", 2)) << run.Shown();
  run.Answer("WRITE");
  EXPECT_EQ(run.Finish(), 0);

  ScreenLines expected;
  expected.Greeting()
      .Line("Is output file old or new? ")
      .Shown("NEW")
      .Blank(2)
      .Line("Enter file name.")
      .Shown("H.LED")
      .Blank(2)
      .Line("Enter account name.")
      .Shown("HOUSEHOLD ACCOUNT")
      .Blank(2)
      .Line("Enter account I.D.")
      .Shown("ACCT 1001")
      .Blank(2)
      .Line("Enter opening date.")
      .Shown("01/02/89")
      .Blank(2)
      .Line("Enter beginning balance.")
      .Shown(" 500")
      .Blank(2)
      .Line("Error in last input.Re-enter now.")
      .Shown("500")
      .DateQuestion(false)
      .Shown("1/x/89")
      .Shown("20")
      .Blank(2)
      .Line("Error in date.1/x/89     Re-enter date now.")
      .Shown("01/05/89")
      .Blank(2)
      .Line("Enter transaction code.")
      .Shown("D1001")
      .Blank(2)
      .Line("Enter debt to account.")
      .Shown("45.50")
      .DateQuestion(false)
      .Shown("WRITE")
      .ClosingNotice();
  ExpectScreen(expected);
  EXPECT_TRUE(SameSettings(run.Settings(), run.SettingsBefore()));

  // The ledger is the one the same answers give from a file of answers.
  TempFolder scripted(false);
  std::vector<std::string> typed;
  for (const Step& step : steps) typed.emplace_back(step.answer);
  typed.emplace_back("WRITE");
  ASSERT_EQ(RunProgram(Typed(typed), scripted.Path()).status, 0);
  EXPECT_EQ(folder.ReadFile("H.LED"), scripted.ReadFile("H.LED"));
  EXPECT_EQ(folder.Listing(), "H.LED\n");
}

TEST_F(Terminal, EndOfInputKeysEndTheRunWithTheFatalMessage) {
  // Ctrl-D at the start of a line: the read gets nothing, the end of input.
  ASSERT_TRUE(run.WaitForPrompt("Is output file old or new? ")) << run.Shown();
  run.Press(std::string(1, CtrlD));
  EXPECT_EQ(run.Finish(), 1);
  ScreenLines expected;
  expected.Greeting().Line("Is output file old or new? ").EndOfInput();
  ExpectScreen(expected);
  EXPECT_TRUE(SameSettings(run.Settings(), run.SettingsBefore()));
  EXPECT_EQ(folder.Listing(), "");
}

TEST_F(Terminal, CtrlDAfterTypedTextSendsTheTextAndTheLineGoesOn) {
  // Ctrl-D after some characters hands them over without a line end; the
  // line is finished by what is typed next, and the run goes on.
  ASSERT_TRUE(run.WaitForPrompt("Is output file old or new? ")) << run.Shown();
  run.Press("NE" + std::string(1, CtrlD));
  run.Answer("W");
  ASSERT_TRUE(run.WaitForPrompt("Enter file name.")) << run.Shown();
  run.Press(std::string(1, CtrlD));
  EXPECT_EQ(run.Finish(), 1);
  ScreenLines expected;
  expected.Greeting()
      .Line("Is output file old or new? ")
      .Shown("NEW")
      .Blank(2)
      .Line("Enter file name.")
      .EndOfInput();
  ExpectScreen(expected);
  EXPECT_TRUE(SameSettings(run.Settings(), run.SettingsBefore()));
}

TEST_F(Terminal, LineEndingInCtrlZTypedThroughCtrlVEndsTheRun) {
  // An old ledger, so that the ledger is shown to stay as it was.
  const std::string household = CrLfLines(HouseholdLedgerLines());
  folder.WriteFile("H.LED", household);
  ASSERT_TRUE(run.WaitForPrompt("Is output file old or new? ")) << run.Shown();
  run.Answer("OLD");
  ASSERT_TRUE(run.WaitForPrompt("Enter file name.")) << run.Shown();
  run.Answer("H.LED");
  ASSERT_TRUE(run.WaitForPrompt("If you wish to quit enter END.")) << run.Shown();
  // Ctrl-V takes the next key as it is: the code-26 character ends the line,
  // and what was typed ahead of it is lost with it.
  run.Answer("WRITE" + std::string{CtrlV, CtrlZ});
  EXPECT_EQ(run.Finish(), 1);
  ScreenLines expected;
  expected.Greeting()
      .Line("Is output file old or new? ")
      .Shown("OLD")
      .Blank(2)
      .Line("Enter file name.")
      .Shown("H.LED")
      .DateQuestion(true)
      .Shown("WRITE^Z")
      .EndOfInput();
  ExpectScreen(expected);
  EXPECT_TRUE(SameSettings(run.Settings(), run.SettingsBefore()));
  EXPECT_EQ(folder.ReadFile("H.LED"), household);
  EXPECT_EQ(folder.Listing(), "H.LED\n");
}

TEST_F(Terminal, CtrlZAloneStopsTheJobAndTheRunGoesOnWhenItIsBack) {
  ASSERT_TRUE(run.WaitForPrompt("Is output file old or new? ")) << run.Shown();
  run.Press(std::string(1, CtrlZ));
  ASSERT_TRUE(run.WaitFor(JobStopped)) << run.Shown();
  // Brought back to the foreground, the program still waits for the same answer.
  run.Answer("NEW");
  ASSERT_TRUE(run.WaitForPrompt("Enter file name.")) << run.Shown();
  run.Answer("H.LED");
  ASSERT_TRUE(run.WaitForPrompt("Enter account name.")) << run.Shown();
  run.Press(std::string{CtrlV, CtrlZ} + "\r");
  EXPECT_EQ(run.Finish(), 1);
  ScreenLines expected;
  expected.Greeting()
      .Line("Is output file old or new? ")
      .Shown("^Z")
      .Shown(std::string(JobStopped))
      .Shown("NEW")
      .Blank(2)
      .Line("Enter file name.")
      .Shown("H.LED")
      .Blank(2)
      .Line("Enter account name.")
      .Shown("^Z")
      .EndOfInput();
  ExpectScreen(expected);
  EXPECT_TRUE(SameSettings(run.Settings(), run.SettingsBefore()));
  // The new ledger stays as the opening made it.
  EXPECT_EQ(folder.ReadFile("H.LED"), "");
}

TEST(TerminalHangUp, TerminalThatClosesKeepsTheTypedEntriesThoughNoHangUpSignalCame) {
  // The program waits for the next date when the terminal closes; its shell
  // passes no hang-up on, so the program meets only the closed terminal.
  const std::string household = CrLfLines(HouseholdLedgerLines());
  const std::vector<std::string> typed = {"OLD", "H.LED", "01/20/89", "C9", "100"};
  TempFolder elsewhere(false);
  elsewhere.WriteFile("H.LED", household);
  std::vector<std::string> written = typed;
  written.emplace_back("WRITE");
  ASSERT_EQ(RunProgram(Typed(written), elsewhere.Path()).status, 0);
  struct Row {
    const char* why;
    bool ignoresHangUp;
    int status;
  };
  const Row rows[] = {
      {"SIGHUP at its default: the run ends as by the hang-up", false, 128 + SIGHUP},
      // Started under nohup, the run outlives the hang-up: its input has
      // ended (the end-of-file stop), but what was typed is kept all the same.
      {"SIGHUP ignored, as under nohup", true, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    TempFolder folder(false);
    folder.WriteFile("H.LED", household);
    TerminalRun run(folder.Path(), true, row.ignoresHangUp);
    if (!run.Started()) GTEST_SKIP() << "no pseudo-terminal: " << std::strerror(errno);
    const char* const prompts[] = {"Is output file old or new? ", "Enter file name.",
                                   "If you wish to quit enter END.", "Enter transaction code.",
                                   "**** Enter credit to account ****."};
    for (std::size_t k = 0; k < typed.size(); ++k) {
      ASSERT_TRUE(run.WaitForPrompt(prompts[k])) << run.Shown();
      run.Answer(typed[k]);
    }
    ASSERT_TRUE(run.WaitForPrompt("If you wish to quit enter END.", 2)) << run.Shown();
    run.HangUp();
    EXPECT_EQ(run.Finish(), row.status);
    EXPECT_EQ(folder.ReadFile("H.LED"), household);
    EXPECT_EQ(folder.ReadFile("H.LED.unsaved"), elsewhere.ReadFile("H.LED"));
    EXPECT_EQ(folder.Listing(), "H.LED\nH.LED.unsaved\n");
  }
}

}  // namespace
}  // namespace tarvelonix::testing
