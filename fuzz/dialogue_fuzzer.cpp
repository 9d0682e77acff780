// The whole program on arbitrary typed answers and an arbitrary existing ledger.
// The input is the typed text, then "#H.LED#" and the bytes of the ledger H.LED
// found in the working folder (no such file when the mark is missing). Every
// run ends with status 0, or 1 after the fatal-stop message alone; a run that
// stops leaves the ledger exactly as it was; no temporary file, no open file is
// left behind; and every ledger the run wrote reloads. The same answers are
// then replayed as a script (--replay H.LED): a replay that ends as asked is
// the plain run of them to the byte (its output, error output and every file),
// and one that stops has written nothing and left no file it made.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue/ledger_dialogue.h"
#include "dialogue/reload.h"
#include "fuzz_support.h"
#include "system/files.h"
#include "text/ledger_lines.h"

namespace {

using namespace tarvelonix;

constexpr std::string_view LedgerName = "H.LED";
constexpr std::string_view LedgerMark = "#H.LED#";

// Typed names can be anything, and these runs are root: the file layer is kept
// to the scratch folder. A path with a "/" anywhere else (the printer and the
// serial line included) is refused as the system refuses a file it may not
// touch. The disk is not synced: the page cache serves a run as well.
std::vector<std::string> temporaries;  // made by this run's rewrites

bool InScratchFolder(const char* path) {
  const std::string_view name = path;
  if (name.find('/') == std::string_view::npos) return true;
  const std::string& folder = fuzzing::ScratchFolder::Get().Path();
  if (name == folder) return true;
  return name.size() > folder.size() + 1 && name.substr(0, folder.size()) == folder &&
         name[folder.size()] == '/' && name.find('/', folder.size() + 1) == std::string_view::npos;
}

int Refused() {
  errno = EACCES;
  return -1;
}

int GuardedOpen(const char* path, int flags, mode_t mode) {
  return InScratchFolder(path) ? RealSystemCalls().open(path, flags, mode) : Refused();
}
int GuardedStat(const char* path, struct stat* status) {
  return InScratchFolder(path) ? RealSystemCalls().stat(path, status) : Refused();
}
int GuardedRename(const char* from, const char* to) {
  return InScratchFolder(from) && InScratchFolder(to) ? RealSystemCalls().rename(from, to)
                                                      : Refused();
}
int GuardedUnlink(const char* path) {
  return InScratchFolder(path) ? RealSystemCalls().unlink(path) : Refused();
}
int GuardedMkstemp(char* pathTemplate) {
  if (!InScratchFolder(pathTemplate)) return Refused();
  const int fd = RealSystemCalls().mkstemp(pathTemplate);
  if (fd >= 0) temporaries.emplace_back(pathTemplate);
  return fd;
}
char* GuardedRealpath(const char* path, char* resolved) {
  if (!InScratchFolder(path)) {
    errno = EACCES;
    return nullptr;
  }
  return RealSystemCalls().realpath(path, resolved);
}
int GuardedMkdir(const char* path, mode_t mode) {
  return InScratchFolder(path) ? RealSystemCalls().mkdir(path, mode) : Refused();
}
int Unsynced(int) { return 0; }

SystemCalls ScratchFolderCalls() {
  SystemCalls calls = RealSystemCalls();
  calls.open = GuardedOpen;
  calls.stat = GuardedStat;
  calls.rename = GuardedRename;
  calls.unlink = GuardedUnlink;
  calls.mkstemp = GuardedMkstemp;
  calls.realpath = GuardedRealpath;
  calls.mkdir = GuardedMkdir;
  calls.fsync = Unsynced;
  return calls;
}

// The descriptors open in this process. The fuzzer itself opens some between
// runs (its symbolizer's pipes), so each run is compared with its own start.
std::vector<int> OpenDescriptors() {
  std::vector<int> open;
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return open;
  const int listing = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    const int fd = std::atoi(entry->d_name);
    if (entry->d_name[0] != '.' && fd != listing) open.push_back(fd);
  }
  ::closedir(dir);
  std::sort(open.begin(), open.end());
  return open;
}

std::string startFolder;

// Fixed storage for the whole process, as the program keeps it.
Ledger* const ledger = new Ledger();
std::optional<FileUnits> files;

// A ledger the run wrote is reloaded by a later run without a fault.
void ExpectReloads(const std::string& name, const SystemCalls& calls) {
  std::istringstream input;
  std::ostringstream output;
  std::ostringstream errors;
  Console console(input, output, false);
  *ledger = Ledger{};
  files.emplace(console, errors, CommandArguments(), calls);
  // By the name the run used, which may be as long as the opening allows.
  TARVELONIX_REQUIRE(::chdir(fuzzing::ScratchFolder::Get().Path().c_str()) == 0);
  TARVELONIX_REQUIRE(files->OpenByName(LedgerUnit, name, "OLD", OpenFailures::Returned).Ok());
  const ReloadResult result = ReloadLedger(console, *files, *ledger);
  files->CloseAll();
  files.reset();
  TARVELONIX_REQUIRE(::chdir(startFolder.c_str()) == 0);
  if (result != ReloadResult::Reloaded) {
    std::fprintf(stderr, "\nwritten ledger %s does not reload:%s\n", name.c_str(),
                 output.str().c_str());
  }
  TARVELONIX_REQUIRE(result == ReloadResult::Reloaded);
}

// A continued ledger keeps the old one: its nine header lines as they were
// (each held at 80 characters), and every old entry's date, code and amount,
// the amount in the form FormatAmount gives it.
void ExpectOldLedgerKept(std::string_view before, std::string_view after) {
  const std::vector<std::string> old = fuzzing::FileLines(before);
  const std::vector<std::string> now = fuzzing::FileLines(after);
  TARVELONIX_REQUIRE(old.size() >= 12 && now.size() >= old.size());
  for (std::size_t j = 0; j < 9; ++j) {
    TARVELONIX_REQUIRE(now[j] == fuzzing::Filled(old[j], LineWidth));
  }
  for (std::size_t j = 9; j + 3 < old.size(); ++j) {
    const std::string was = fuzzing::Filled(old[j], LineWidth);
    const std::string is = fuzzing::Filled(now[j], LineWidth);
    const auto columns = [](const std::string& line, std::size_t first, std::size_t width) {
      return line.substr(first - 1, width);
    };
    TARVELONIX_REQUIRE(columns(is, EntryDateColumn, EntryDateWidth) ==
                       columns(was, EntryDateColumn, EntryDateWidth));
    TARVELONIX_REQUIRE(columns(is, EntryCodeColumn, EntryCodeWidth) ==
                       columns(was, EntryCodeColumn, EntryCodeWidth));
    const std::size_t amountColumn = was[EntryCodeColumn - 1] == 'C' ? CreditColumn : DebitColumn;
    const ParsedAmount amount = ParseAmount(columns(was, amountColumn, AmountFieldWidth));
    TARVELONIX_REQUIRE(columns(is, amountColumn, AmountFieldWidth) ==
                       FormatAmount(amount.value).View());
  }
}

// One run on the answers in the scratch folder, set up as `before` holds
// (no ledger when it is not given): its status, its outputs and every file
// the folder holds afterwards.
struct Outcome {
  int status = -1;
  std::string output;
  std::string errors;
  std::map<std::string, std::string> files;
};

Outcome RunOnce(std::string_view typed, bool ledgerGiven, std::string_view before,
                const SystemCalls& calls, const ReplayOptions& replay) {
  static const char* const arguments[] = {"H.LED"};
  const fuzzing::ScratchFolder& folder = fuzzing::ScratchFolder::Get();
  folder.Clear();
  if (ledgerGiven) folder.WriteFile(LedgerName, before);
  temporaries.clear();
  TARVELONIX_REQUIRE(::chdir(folder.Path().c_str()) == 0);
  std::istringstream input{std::string(typed)};
  std::ostringstream output;
  std::ostringstream errors;
  Console console(input, output, false);
  *ledger = Ledger{};
  files.emplace(console, errors, CommandArguments(1, arguments), calls);
  Outcome outcome;
  outcome.status = RunLedgerProgram(console, *files, *ledger, errors, replay);
  files.reset();
  TARVELONIX_REQUIRE(::chdir(startFolder.c_str()) == 0);
  outcome.output = output.str();
  outcome.errors = errors.str();
  for (const std::string& name : folder.Names()) {
    TARVELONIX_REQUIRE(folder.ReadFile(name, outcome.files[name]));
  }
  for (const std::string& temporary : temporaries) {
    TARVELONIX_REQUIRE(::access(temporary.c_str(), F_OK) != 0);
  }
  return outcome;
}

void ExpectReplayIsThePlainRunOrNothing(std::string_view typed, bool ledgerGiven,
                                        std::string_view before, const SystemCalls& calls) {
  const std::vector<int> openBefore = OpenDescriptors();
  ReplayOptions replay;
  replay.replay = true;
  replay.ledgerName = LedgerName;
  const Outcome replayed = RunOnce(typed, ledgerGiven, before, calls, replay);
  TARVELONIX_REQUIRE(OpenDescriptors() == openBefore);
  TARVELONIX_REQUIRE(replayed.status == 0 || replayed.status == 1 || replayed.status == 2);
  std::map<std::string, std::string> untouched;
  if (ledgerGiven) untouched[std::string(LedgerName)] = std::string(before);
  if (replayed.status == 0) {
    const Outcome plain = RunOnce(typed, ledgerGiven, before, calls, ReplayOptions{});
    TARVELONIX_REQUIRE(plain.status == 0);
    TARVELONIX_REQUIRE(plain.output == replayed.output);
    TARVELONIX_REQUIRE(plain.errors == replayed.errors);
    TARVELONIX_REQUIRE(plain.files == replayed.files);
  } else if (replayed.status == 2) {
    // Stopped at an answer, or the old ledger refused: nothing written, no
    // file made, and a stop told in its one line, last.
    TARVELONIX_REQUIRE(replayed.files == untouched);
    // A quoted answer shows no line end, so the last line is the stop's.
    const std::string_view errors = replayed.errors;
    TARVELONIX_REQUIRE(errors.size() > 2 && errors.compare(errors.size() - 2, 2, "\r\n") == 0);
    const std::size_t end = errors.rfind("\r\n", errors.size() - 3);
    const std::string_view told = errors.substr(end == std::string_view::npos ? 0 : end + 2);
    const bool stop = told.rfind("tarvelonix: answers line ", 0) == 0;
    const bool refusal = told.find(" shows the line at fault\r\n") != std::string_view::npos;
    TARVELONIX_REQUIRE(stop != refusal);
    if (stop) {
      constexpr std::string_view Ending = "; nothing was written\r\n";
      TARVELONIX_REQUIRE(told.size() > Ending.size() &&
                         told.substr(told.size() - Ending.size()) == Ending);
      TARVELONIX_REQUIRE(told.find('\n') == told.size() - 1);
    }
  } else {
    // A fatal stop keeps the old ledger as it was and the new one only as a
    // recovery copy; the empty file a new ledger's opening made is gone.
    for (const auto& [name, bytes] : replayed.files) {
      if (ledgerGiven && name == LedgerName) {
        TARVELONIX_REQUIRE(bytes == before);
      } else {
        TARVELONIX_REQUIRE(name.find(".unsaved") != std::string::npos);
      }
    }
  }
}

}  // namespace

// Crash reports land where the fuzzer was started, not in the scratch folder
// the runs are made in.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  char here[4096];
  if (::getcwd(here, sizeof here) == nullptr) fuzzing::PropertyFailed("getcwd", __FILE__, __LINE__);
  startFolder = here;
  bool prefixGiven = false;
  for (int i = 1; i < *argc; ++i) {
    prefixGiven = prefixGiven || std::string_view((*argv)[i]).rfind("-artifact_prefix=", 0) == 0 ||
                  std::string_view((*argv)[i]).rfind("-exact_artifact_path=", 0) == 0;
  }
  if (!prefixGiven) {
    static std::string prefix = "-artifact_prefix=" + startFolder + "/";
    static std::vector<char*> arguments(*argv, *argv + *argc);
    arguments.push_back(prefix.data());
    arguments.push_back(nullptr);
    *argv = arguments.data();
    *argc = static_cast<int>(arguments.size() - 1);
  }
  fuzzing::ScratchFolder::Get();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const SystemCalls calls = ScratchFolderCalls();
  const fuzzing::ScratchFolder& folder = fuzzing::ScratchFolder::Get();
  const std::string_view bytes = fuzzing::AsText(data, size);
  const std::size_t mark = bytes.find(LedgerMark);
  const std::string_view typed = bytes.substr(0, mark);
  const bool ledgerGiven = mark != std::string_view::npos;
  const std::string_view before =
      ledgerGiven ? bytes.substr(mark + LedgerMark.size()) : std::string_view();

  const std::vector<int> openBefore = OpenDescriptors();
  folder.Clear();
  if (ledgerGiven) folder.WriteFile(LedgerName, before);
  temporaries.clear();

  TARVELONIX_REQUIRE(::chdir(folder.Path().c_str()) == 0);
  std::istringstream input{std::string(typed)};
  std::ostringstream output;
  std::ostringstream errors;
  Console console(input, output, false);
  *ledger = Ledger{};
  files.emplace(console, errors, CommandArguments(), calls);
  const int status = RunLedgerProgram(console, *files, *ledger, errors);
  files.reset();
  TARVELONIX_REQUIRE(::chdir(startFolder.c_str()) == 0);

  TARVELONIX_REQUIRE(status == 0 || status == 1 || status == 2);
  // A refused old ledger has told why, in one of its two message forms.
  if (status == 2) {
    const std::string told = output.str();
    TARVELONIX_REQUIRE(told.find("Check file and correct.") != std::string::npos ||
                       told.find("Correct trans no. on date: ") != std::string::npos);
  }
  const std::string shown = errors.str();
  if (status == 1) {
    TARVELONIX_REQUIRE(shown.rfind("\r\nrun-time error F", 0) == 0);
    TARVELONIX_REQUIRE(shown.size() > 2 && shown.compare(shown.size() - 2, 2, "\r\n") == 0);
  }
  for (const std::string& temporary : temporaries) {
    TARVELONIX_REQUIRE(::access(temporary.c_str(), F_OK) != 0);
  }
  TARVELONIX_REQUIRE(OpenDescriptors() == openBefore);

  std::string after;
  if (ledgerGiven) {
    TARVELONIX_REQUIRE(folder.ReadFile(LedgerName, after));
    // A run that stops, or refuses the ledger, has written nothing.
    if (status != 0) TARVELONIX_REQUIRE(after == before);
    if (after != before) ExpectOldLedgerKept(before, after);
  }
  for (const std::string& name : folder.Names()) {
    std::string written;
    TARVELONIX_REQUIRE(folder.ReadFile(name, written));
    if (written.empty() || (ledgerGiven && name == LedgerName && written == before)) continue;
    // A stop keeps the new ledger only as a recovery copy, which reloads too.
    const bool recoveryCopy = name.find(".unsaved") != std::string::npos;
    TARVELONIX_REQUIRE(status == 0 || recoveryCopy);
    ExpectReloads(name, calls);
  }
  TARVELONIX_REQUIRE(OpenDescriptors() == openBefore);
  ExpectReplayIsThePlainRunOrNothing(typed, ledgerGiven, before, calls);
  return 0;
}
