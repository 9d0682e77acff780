// The console on a real terminal: a child process talks through a
// pseudo-terminal while this process plays the user at the keyboard.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "system/console.h"

namespace tarvelonix {
namespace {

using Clock = std::chrono::steady_clock;

// Reads what the terminal shows until `got` holds `wanted` bytes; false when the
// deadline passes first or the other side is gone.
bool ReadUntilSize(int master, std::string& got, std::size_t wanted, Clock::time_point deadline) {
  while (got.size() < wanted) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd ready{master, POLLIN, 0};
    const int polled = poll(&ready, 1, static_cast<int>(left));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return false;
    char chunk[256];
    const ssize_t count = read(master, chunk, sizeof chunk);
    if (count <= 0) return false;  // EIO once the child has closed the terminal
    got.append(chunk, static_cast<std::size_t>(count));
  }
  return true;
}

// The child: a prompt, one read, one more line, the end of the run. Exit codes
// other than 0 say which step failed.
int RunTerminalDialogue() {
  termios mode{};
  if (tcgetattr(STDIN_FILENO, &mode) != 0) return 10;
  cfmakeraw(&mode);  // bytes pass unchanged and nothing typed is echoed
  if (tcsetattr(STDIN_FILENO, TCSANOW, &mode) != 0) return 11;
  if (isatty(STDIN_FILENO) != 1 || isatty(STDOUT_FILENO) != 1) return 12;
  try {
    Console console(std::cin, std::cout, true);
    console.WriteIndentedLine({"Is output file old or new? "});
    TextField<3> answer;
    console.ReadTextField(answer);
    console.WriteIndentedLine({"Answer: ", answer});
    console.FinishRun();
  } catch (...) {
    return 13;
  }
  std::cout.flush();
  return 0;
}

// Ends and reaps the child however the test leaves.
struct ChildProcess {
  pid_t pid;
  int master;
  bool reaped = false;
  ~ChildProcess() {
    if (!reaped) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    close(master);
  }
};

TEST(ConsoleTerminal, PromptLineEndComesBeforeTheWait) {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);  // nothing buffered here may be written twice by the child
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid < 0) GTEST_SKIP() << "no pseudo-terminal: " << std::strerror(errno);
  if (pid == 0) _exit(RunTerminalDialogue());
  ChildProcess child{pid, master};

  const std::string prompt = std::string(10, ' ') + "Is output file old or new? ";
  const Clock::time_point start = Clock::now();
  std::string shown;
  ASSERT_TRUE(ReadUntilSize(master, shown, prompt.size(), start + std::chrono::seconds(10)))
      << "shown so far: " << shown;
  // Before anything is typed, the line end owed by the prompt is already there.
  ASSERT_TRUE(
      ReadUntilSize(master, shown, prompt.size() + 2, Clock::now() + std::chrono::seconds(3)))
      << "shown so far: " << shown;
  EXPECT_EQ(shown, prompt + "\r\n");

  ASSERT_EQ(write(master, "NEW\n", 4), 4);
  // The next line starts where the typed line end left the cursor: no line end
  // ahead of it, and the typed answer is not echoed by the program.
  const std::string after = std::string(10, ' ') + "Answer: NEW\r\n";
  ASSERT_TRUE(ReadUntilSize(master, shown, prompt.size() + 2 + after.size(),
                            Clock::now() + std::chrono::seconds(10)))
      << "shown so far: " << shown;
  EXPECT_EQ(shown, prompt + "\r\n" + after);

  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  child.reaped = true;
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10-12: terminal setup or isatty failed, 13: console threw";
}

}  // namespace
}  // namespace tarvelonix
