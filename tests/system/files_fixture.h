// A real temporary folder, entered for the test, and the redirected run's
// console: what every file-layer test starts from.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/redirected_run.h"
#include "support/temp_folder.h"
#include "system/console.h"
#include "system/fatal_stop.h"
#include "system/files.h"

namespace tarvelonix::testing {

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Recovery copies that find no room beside the ledger go to folders of the
    // test's own, never to the user's.
    char stateTemplate[] = "/tmp/tarvelonix-state-XXXXXX";
    ASSERT_NE(::mkdtemp(stateTemplate), nullptr);
    stateRoot = stateTemplate;
    ASSERT_EQ(::chmod(stateRoot.c_str(), 0777), 0);
    ::setenv("XDG_STATE_HOME", (stateRoot + "/state").c_str(), 1);
    ::setenv("TMPDIR", (stateRoot + "/tmp").c_str(), 1);
  }

  void TearDown() override {
    ::unsetenv("XDG_STATE_HOME");
    ::unsetenv("TMPDIR");
    std::error_code ignoredState;
    std::filesystem::remove_all(stateRoot, ignoredState);
  }

  std::unique_ptr<FileUnits> MakeUnits(std::vector<const char*> arguments = {},
                                       const SystemCalls& calls = RealSystemCalls()) {
    argumentValues = std::move(arguments);
    return std::make_unique<FileUnits>(
        run.console, run.errors,
        CommandArguments(static_cast<int>(argumentValues.size()), argumentValues.data()), calls);
  }

  std::string Path(const std::string& name) const { return folder + "/" + name; }

  static void WriteFile(const std::string& name, const std::string& content) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << content;
  }

  static std::string ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
  }

  static bool Exists(const std::string& name) {
    struct stat status {};
    return ::lstat(name.c_str(), &status) == 0;
  }

  static ino_t Inode(const std::string& name) {
    struct stat status {};
    return ::stat(name.c_str(), &status) == 0 ? status.st_ino : 0;
  }

  // Everything in a folder, sorted: a temporary file left behind shows here.
  static std::vector<std::string> Entries(const std::string& where = ".") {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(where)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  static int OpenDescriptors() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
      ++count;
    return count;
  }

  TempFolder temp;
  const std::string folder = temp.Path();
  std::string stateRoot;
  RedirectedRun run;
  std::istringstream& typed = run.input;
  std::ostringstream& shown = run.output;
  std::ostringstream& errors = run.errors;
  Console& console = run.console;
  std::vector<const char*> argumentValues;
};

// Runs `action` and gives back the fatal stop it must end in.
template <typename Action>
inline FatalStop StopOf(Action action) {
  try {
    action();
  } catch (const FatalStop& stop) {
    return stop;
  }
  ADD_FAILURE() << "no fatal stop";
  return FatalStop(0, IoStatement::Read, "");
}

// Exit code of a child that could not become an unprivileged user.
inline constexpr int CannotDropPrivileges = 77;

// Runs `body` in a forked child and returns its result (0 when every check in
// it held). As root, where file modes refuse nothing, the child first becomes
// the unprivileged user 65534 so that the system really refuses.
inline int RunRefused(const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::geteuid() == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
          ::setresuid(65534, 65534, 65534) != 0)
        ::_exit(CannotDropPrivileges);
    }
    ::_exit(body());
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace tarvelonix::testing
