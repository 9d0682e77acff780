#include "support/scripted_run.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <sstream>
#include <stdexcept>

#include "dialogue/ledger_dialogue.h"

namespace tarvelonix::testing {

RunOutcome RunDialogue(std::string_view typed, const std::vector<std::string>& arguments) {
  std::istringstream input{std::string(typed)};
  std::ostringstream output;
  std::ostringstream errors;
  std::vector<const char*> values;
  for (const auto& argument : arguments) values.push_back(argument.c_str());
  auto ledger = std::make_unique<Ledger>();
  Console console(input, output, false);
  FileUnits files(console, errors,
                  CommandArguments(static_cast<int>(values.size()), values.data()));
  RunOutcome outcome;
  outcome.status = RunLedgerProgram(console, files, *ledger, errors);
  outcome.output = output.str();
  outcome.errors = errors.str();
  return outcome;
}

RunOutcome RunProgram(std::string_view typed, const std::string& folder,
                      const std::vector<std::string>& arguments) {
  std::vector<std::string> command = {TARVELONIX_BINARY};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return RunCommand(command, typed, folder);
}

RunOutcome RunCommand(const std::vector<std::string>& command, std::string_view typed,
                      const std::string& folder) {
  // The answers go through a file, so the program sees redirected input that ends.
  char inputName[] = "/tmp/tarvelonix-input-XXXXXX";
  const int inputFd = mkstemp(inputName);
  if (inputFd < 0) throw std::runtime_error("mkstemp failed");
  unlink(inputName);
  if (write(inputFd, typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) {
    throw std::runtime_error("cannot write the typed answers");
  }
  lseek(inputFd, 0, SEEK_SET);

  int outPipe[2];
  int errPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0) throw std::runtime_error("pipe failed");
  std::vector<char*> argv;
  std::vector<std::string> copies(command);
  for (auto& word : copies) argv.push_back(word.data());
  argv.push_back(nullptr);

  const pid_t child = fork();
  if (child == 0) {
    dup2(inputFd, STDIN_FILENO);
    dup2(outPipe[1], STDOUT_FILENO);
    dup2(errPipe[1], STDERR_FILENO);
    close(outPipe[0]);
    close(errPipe[0]);
    if (chdir(folder.c_str()) != 0) _exit(126);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(inputFd);
  close(outPipe[1]);
  close(errPipe[1]);
  RunOutcome outcome;
  // Both pipes are drained together so that neither can fill and stall the child.
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  int open = 2;
  while (open > 0) {
    if (poll(fds, 2, 20000) <= 0) break;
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
      (fd.fd == outPipe[0] ? outcome.output : outcome.errors)
          .append(chunk, static_cast<std::size_t>(got));
    }
  }
  for (auto& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
  int waitStatus = 0;
  waitpid(child, &waitStatus, 0);
  outcome.status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
  return outcome;
}

std::string Typed(const std::vector<std::string>& lines) { return CrLfLines(lines); }

std::string CrLfLines(const std::vector<std::string>& lines) {
  std::string joined;
  for (const auto& line : lines) joined += line + "\r\n";
  return joined;
}

}  // namespace tarvelonix::testing
