/*
 * Runs a dialogue or a command on typed answers and returns its status with both outputs.
 * RunDialogue stays in this process, while RunProgram and the three-argument RunCommand fill a
 * CommandRun for the other RunCommand, which forks, redirects the streams, drains the pipes and
 * reaps the child. One deadline, fixed before the fork, bounds both the draining and the wait for
 * the exit.
 */
#include "support/scripted_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <sstream>
#include <stdexcept>

#include "dialogue/ledger_dialogue.h"
#include "support/redirected_run.h"

namespace tarvelonix::testing {

// The outputs are taken straight from the string streams, not through Shown(), which would call
// FinishRun itself and hide a run that left its last line open.
RunOutcome RunDialogue(std::string_view typed, const std::vector<std::string>& arguments) {
  RedirectedRun run{std::string(typed), arguments};
  auto ledger = std::make_unique<Ledger>();
  RunOutcome outcome;
  outcome.status = RunLedgerProgram(run.console, run.Files(), *ledger, run.errors);
  outcome.output = run.output.str();
  outcome.errors = run.errors.str();
  return outcome;
}

int MillisecondsLeft(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  // A negative timeout would make poll wait without limit, so a passed deadline becomes 0.
  return left < 0 ? 0 : static_cast<int>(left);
}

namespace {

// A pipe for a stream that is collected; -1 for one that goes to a path.
struct Stream {
  int readEnd = -1;
  int writeEnd = -1;
};

Stream OpenStream(const std::string& path) {
  Stream stream;
  if (!path.empty()) return stream;
  int ends[2];
  // Close-on-exec shuts these ends in the command; only the copies made by dup2, which lose the
  // flag, stay open there.
  if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  stream.readEnd = ends[0];
  stream.writeEnd = ends[1];
  return stream;
}

// In the child: the stream onto its descriptor, from the pipe or the path.
void Redirect(const Stream& stream, const std::string& path, int target) {
  // Opened without O_CREAT, so the path must exist already; otherwise the child leaves with 125.
  // _exit skips the exit handlers and stdio buffers copied from the parent.
  const int fd = path.empty() ? stream.writeEnd : open(path.c_str(), O_WRONLY);
  if (fd < 0 || dup2(fd, target) < 0) _exit(125);
}

}  // namespace

RunOutcome RunCommand(const CommandRun& run, std::string_view typed) {
  // The answers go through a file, so the program sees redirected input that ends.
  char inputName[] = "/tmp/tarvelonix-input-XXXXXX";
  const int inputFd = mkostemp(inputName, O_CLOEXEC);
  if (inputFd < 0) throw std::runtime_error("mkstemp failed");
  unlink(inputName);
  if (write(inputFd, typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) {
    throw std::runtime_error("cannot write the typed answers");
  }
  // The child shares this file offset; left at the end by the write, its first read would find no
  // answers.
  lseek(inputFd, 0, SEEK_SET);

  const Stream out = OpenStream(run.outputPath);
  const Stream err = OpenStream(run.errorPath);
  std::vector<std::string> copies(run.command);
  std::vector<char*> argv;
  for (auto& word : copies) argv.push_back(word.data());
  argv.push_back(nullptr);

  const Clock::time_point deadline = Clock::now() + run.limit;
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    // A group of its own, so that the kill after the limit reaches every
    // process the command started.
    setpgid(0, 0);
    if (dup2(inputFd, STDIN_FILENO) < 0) _exit(125);
    Redirect(out, run.outputPath, STDOUT_FILENO);
    Redirect(err, run.errorPath, STDERR_FILENO);
    // The folder changes before execvp, so a relative path in the command is resolved from
    // run.folder. Status 126 stands for a failure here, 127 for a command that could not be
    // started.
    if (chdir(run.folder.c_str()) != 0) _exit(126);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  // Parent and child both set the group, since either may run first and the kill below needs it to
  // exist.
  setpgid(child, child);
  close(inputFd);
  // A pipe reports its end only when every write end is closed, the parent's included.
  for (int end : {out.writeEnd, err.writeEnd}) {
    if (end >= 0) close(end);
  }

  RunOutcome outcome;
  // Both pipes are drained together so that neither can fill and stall the child.
  pollfd fds[2] = {{out.readEnd, POLLIN, 0}, {err.readEnd, POLLIN, 0}};
  int open = (out.readEnd >= 0) + (err.readEnd >= 0);
  while (open > 0 && MillisecondsLeft(deadline) > 0) {
    if (poll(fds, 2, MillisecondsLeft(deadline)) <= 0) continue;
    for (auto& fd : fds) {
      if (fd.fd < 0 || fd.revents == 0) continue;
      char chunk[4096];
      const ssize_t got = read(fd.fd, chunk, sizeof chunk);
      if (got <= 0) {
        close(fd.fd);
        fd.fd = -1;
        --open;
        continue;
      }
      (fd.fd == out.readEnd ? outcome.output : outcome.errors)
          .append(chunk, static_cast<std::size_t>(got));
    }
  }
  for (auto& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
  int waitStatus = 0;
  pid_t done = 0;
  // A child may close its outputs and still run, hence this second wait, which looks every 10 ms.
  while ((done = waitpid(child, &waitStatus, WNOHANG)) == 0 && MillisecondsLeft(deadline) > 0) {
    usleep(10000);
  }
  if (done != child) {
    kill(-child, SIGKILL);
    waitpid(child, nullptr, 0);
    outcome.status = -1;
    return outcome;
  }
  // A death by signal is told as a shell tells it: SIGSEGV, 11, gives 139.
  outcome.status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
  return outcome;
}

RunOutcome RunProgram(std::string_view typed, const std::string& folder,
                      const std::vector<std::string>& arguments) {
  CommandRun run;
  run.command.push_back(TARVELONIX_BINARY);
  run.command.insert(run.command.end(), arguments.begin(), arguments.end());
  run.folder = folder;
  return RunCommand(run, typed);
}

RunOutcome RunCommand(const std::vector<std::string>& command, std::string_view typed,
                      const std::string& folder) {
  CommandRun run;
  run.command = command;
  run.folder = folder;
  return RunCommand(run, typed);
}

std::string Typed(const std::vector<std::string>& lines) { return CrLfLines(lines); }

std::string CrLfLines(const std::vector<std::string>& lines) {
  std::string joined;
  for (const auto& line : lines) joined += line + "\r\n";
  return joined;
}

}  // namespace tarvelonix::testing
