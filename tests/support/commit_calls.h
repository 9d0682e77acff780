// The system calls of a ledger's commit, as strace shows them in a traced
// run: where a test kills the program, one call after the other.
#pragma once

#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace tarvelonix::testing {

struct CommitCall {
  std::string name;
  int ordinal;  // its count among the run's calls of that name, from 1
};

// The system calls of the commit, from the signals held to the signals let go,
// in a traced run of the session.
inline std::vector<CommitCall> CommitCalls(const std::string& trace) {
  std::vector<CommitCall> calls;
  std::map<std::string, int> seen;
  std::ifstream lines(trace);
  std::string line;
  int depth = 0;
  while (std::getline(lines, line)) {
    const std::size_t paren = line.find('(');
    if (paren == std::string::npos || line.rfind("+++", 0) == 0 || line.rfind("---", 0) == 0) {
      continue;
    }
    const std::string name = line.substr(0, paren);
    // The library asks for random bits as often as it likes while it makes a
    // temporary name, so no ordinal of getrandom names the same moment twice;
    // a kill there is one at the opening beside it.
    if (name == "getrandom") continue;
    const int ordinal = ++seen[name];
    // The commit holds the signals, and the recovery copy within it holds them
    // again: the commit ends where the outer hold is let go. It holds every
    // terminating signal, which strace shows as all signals but the others;
    // SIGINT is among them, where the wait for an answer lets Ctrl-C act.
    const bool holds = line.rfind("rt_sigprocmask(SIG_BLOCK, ~[ILL ", 0) == 0;
    if (holds) ++depth;
    if (depth > 0) calls.push_back({name, ordinal});
    if (depth > 0 && !holds && line.rfind("rt_sigprocmask(SIG_SETMASK", 0) == 0 && --depth == 0) {
      break;
    }
  }
  return calls;
}

}  // namespace tarvelonix::testing
