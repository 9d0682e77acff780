#include "support/program_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace tarvelonix::testing {

namespace {

// Starts `command` with the given standard streams in `folder`; -1 for a
// stream leaves the test's own. The child's _exit code 127 means exec failed.
pid_t Start(const std::vector<std::string>& command, const std::string& folder, int input,
            int output, int errors) {
  std::vector<std::string> copies(command);
  std::vector<char*> argv;
  for (auto& word : copies) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child != 0) {
    // Set on both sides, so that the group exists before either goes on.
    if (child > 0) setpgid(child, child);
    return child;
  }
  // A group of its own: a session ended early kills the command with all it
  // started, the program under a wrapper too.
  setpgid(0, 0);
  if (input >= 0) dup2(input, STDIN_FILENO);
  if (output >= 0) dup2(output, STDOUT_FILENO);
  if (errors >= 0) dup2(errors, STDERR_FILENO);
  if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(126);
  execvp(argv[0], argv.data());
  _exit(127);
}

// The whole group: a wrapper killed alone (strace) would leave its program
// running, or stopped for good where the wrapper had stopped it.
void KillSession(pid_t pid) {
  kill(-pid, SIGKILL);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

}  // namespace

ProgramSession::ProgramSession(const std::string& folder, const std::vector<std::string>& wrapper,
                               const std::vector<std::string>& arguments) {
  // Every end the test keeps is closed in the child by exec, so a second
  // session never holds this one's input open.
  int in[2];
  int out[2];
  int err[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  std::vector<std::string> command(wrapper);
  command.push_back(TARVELONIX_BINARY);
  command.insert(command.end(), arguments.begin(), arguments.end());
  pid_ = Start(command, folder, in[0], out[1], err[1]);
  // The child's ends must be closed here: while the test itself held a write end open, reading the
  // output would never reach its end.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  input_ = in[1];
  output_ = out[0];
  errors_ = err[0];
  if (pid_ < 0) throw std::runtime_error("fork failed");
}

ProgramSession::~ProgramSession() {
  if (!reaped_ && pid_ > 0) KillSession(pid_);
  for (int fd : {input_, output_, errors_}) {
    if (fd >= 0) close(fd);
  }
}

void ProgramSession::Type(std::string_view text) {
  if (input_ < 0) return;
  // A program that has already ended must not take the test down with SIGPIPE:
  // the signal is held back during the write and dropped.
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
  // A pipe may take only part of the text, so the rest is offered again until nothing is left.
  while (!text.empty()) {
    const ssize_t written = write(input_, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      const timespec none{};
      // Takes the pending SIGPIPE away before the old mask returns; otherwise it would be
      // delivered on unblocking. The zero timeout keeps this from waiting if none is pending.
      sigtimedwait(&pipeSignal, nullptr, &none);
      break;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

// Waits once, then reads at most one chunk from each stream. True means that a stream is still
// open, even if the time ran out with nothing read; false means that both have ended or poll
// failed. A closed stream is kept as -1, which poll ignores.
bool ProgramSession::Pump(int timeoutMs) {
  pollfd fds[2] = {{output_, POLLIN, 0}, {errors_, POLLIN, 0}};
  if (output_ < 0 && errors_ < 0) return false;
  const int ready = poll(fds, 2, timeoutMs);
  if (ready < 0 && errno != EINTR) return false;
  for (auto& fd : fds) {
    if (fd.fd < 0 || fd.revents == 0) continue;
    char chunk[4096];
    const ssize_t got = read(fd.fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    std::string& into = fd.fd == output_ ? outcome_.output : outcome_.errors;
    if (got <= 0) {
      close(fd.fd);
      (fd.fd == output_ ? output_ : errors_) = -1;
      continue;
    }
    into.append(chunk, static_cast<std::size_t>(got));
  }
  return output_ >= 0 || errors_ >= 0;
}

bool ProgramSession::WaitForOutput(std::string_view text, int count,
                                   std::chrono::milliseconds within) {
  const Clock::time_point deadline = Clock::now() + within;
  while (Occurrences(outcome_.output, text) < count) {
    const int left = MillisecondsLeft(deadline);
    // Counted once more because the last Pump may have brought the text while finding both streams
    // at their end.
    if (left == 0 || !Pump(left)) return Occurrences(outcome_.output, text) >= count;
  }
  return true;
}

RunOutcome ProgramSession::Finish(std::chrono::milliseconds within) {
  if (input_ >= 0) {
    close(input_);
    input_ = -1;
  }
  const Clock::time_point deadline = Clock::now() + within;
  while (MillisecondsLeft(deadline) > 0 && Pump(MillisecondsLeft(deadline))) {
  }
  int waitStatus = 0;
  pid_t done = 0;
  while ((done = waitpid(pid_, &waitStatus, WNOHANG)) == 0 && MillisecondsLeft(deadline) > 0) {
    usleep(10000);
  }
  if (done != pid_) {
    KillSession(pid_);
    outcome_.status = -1;
  } else {
    outcome_.status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
  }
  reaped_ = true;
  return outcome_;
}

bool CommandSucceeds(const std::vector<std::string>& command) {
  const int nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (nothing < 0) return false;
  const pid_t child = Start(command, "", nothing, nothing, nothing);
  close(nothing);
  if (child < 0) return false;
  int waitStatus = 0;
  if (waitpid(child, &waitStatus, 0) != child) return false;
  return WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == 0;
}

// Gives an empty wrapper when the test is not root, as there is nothing to drop. As root,
// `possible` tells whether setpriv really works, tried on the harmless command true.
std::vector<std::string> UnprivilegedWrapper(bool& possible) {
  possible = true;
  if (geteuid() != 0) return {};
  std::vector<std::string> wrapper = {"setpriv", "--reuid=65534", "--regid=65534",
                                      "--clear-groups"};
  std::vector<std::string> probe(wrapper);
  probe.push_back("true");
  possible = CommandSucceeds(probe);
  return wrapper;
}

bool StraceWorks() { return CommandSucceeds({"strace", "-qq", "-o", "/dev/null", "true"}); }

std::vector<std::string> Strace(const std::string& traceFile, std::vector<std::string> options) {
  // Leak detection does not work under ptrace, so it is turned off for the traced program. Options
  // already set are kept in front: a=1 becomes a=1:detect_leaks=0.
  const char* given = std::getenv("ASAN_OPTIONS");
  const std::string sanitizer =
      (given != nullptr && *given != '\0' ? std::string(given) + ":" : "") + "detect_leaks=0";
  std::vector<std::string> command = {"strace",  "-qq", "-o",
                                      traceFile, "-E",  "ASAN_OPTIONS=" + sanitizer};
  command.insert(command.end(), options.begin(), options.end());
  // Ends strace's own options, so that the program and its arguments can follow.
  command.emplace_back("--");
  return command;
}

// Overlapping matches count, as the search moves on by one character: aa is found twice in aaa. An
// empty part counts as 0, since it would match at every position.
int Occurrences(std::string_view text, std::string_view part) {
  if (part.empty()) return 0;
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos;
       at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

}  // namespace tarvelonix::testing
