// The companion programs' command line, messages and read-only ledger reading.
#include "companion/companion_front.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <ostream>

#include "system/files.h"
#include "system/program_start.h"

namespace tarvelonix {

CommandLine ReadCommandLine(int count, const char* const* arguments,
                            std::initializer_list<std::string_view> valueOptions,
                            const OptionTaker& takeOption, const OperandTaker& takeOperand) {
  return ReadCommandLine(count, arguments, {}, valueOptions, takeOption, takeOperand);
}

CommandLine ReadCommandLine(int count, const char* const* arguments,
                            std::initializer_list<std::string_view> flagOptions,
                            std::initializer_list<std::string_view> valueOptions,
                            const OptionTaker& takeOption, const OperandTaker& takeOperand) {
  return ReadCommandLine(
      count, arguments, std::span<const std::string_view>(flagOptions.begin(), flagOptions.size()),
      std::span<const std::string_view>(valueOptions.begin(), valueOptions.size()), takeOption,
      takeOperand);
}

CommandLine ReadCommandLine(int count, const char* const* arguments,
                            std::span<const std::string_view> flagOptions,
                            std::span<const std::string_view> valueOptions,
                            const OptionTaker& takeOption, const OperandTaker& takeOperand) {
  CommandLine line;
  bool optionsEnded = false;
  for (int i = 0; i < count; ++i) {
    const std::string_view argument = arguments[i];
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
      continue;
    }
    if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
      if (argument.empty()) {
        line.fault = "an empty name is no ledger";
        return line;
      }
      line.fault = takeOperand(argument);
      if (!line.fault.empty()) return line;
      continue;
    }
    if (argument == "--help") {
      line.help = true;
      return line;
    }
    if (argument == "--version") {
      line.version = true;
      return line;
    }
    // --name VALUE or --name=VALUE
    const std::size_t equals = argument.find('=');
    const std::string_view name = argument.substr(0, equals);
    if (std::find(flagOptions.begin(), flagOptions.end(), name) != flagOptions.end()) {
      if (equals != std::string_view::npos) {
        line.fault = std::string(name) + " takes no value";
        return line;
      }
      line.fault = takeOption(name, {});
      if (!line.fault.empty()) return line;
      continue;
    }
    if (std::find(valueOptions.begin(), valueOptions.end(), name) == valueOptions.end()) {
      line.fault = "unknown option " + std::string(name);
      return line;
    }
    std::string_view value;
    if (equals != std::string_view::npos) {
      value = argument.substr(equals + 1);
    } else if (i + 1 < count) {
      value = arguments[++i];
    } else {
      line.fault = std::string(name) + " needs a value";
      return line;
    }
    line.fault = takeOption(name, value);
    if (!line.fault.empty()) return line;
  }
  return line;
}

std::ostream& Tell(std::ostream& err, const CompanionProgram& program) {
  return err << program.name << ": ";
}

int TellHelpOrVersion(const CompanionProgram& program, const CommandLine& line, std::ostream& out,
                      std::ostream& err) {
  if (line.help) {
    out << program.usage << '\n' << program.help;
  } else {
    out << program.name << ' ' << TARVELONIX_VERSION << '\n';
  }
  out.flush();
  if (out) return CompanionDone;
  Tell(err, program) << "standard output: write failed\n";
  return CompanionFailed;
}

int TellWrongCommandLine(const CompanionProgram& program, std::string_view fault,
                         std::ostream& err) {
  Tell(err, program) << fault << '\n' << program.usage;
  return CompanionUsage;
}

int RunCompanionMain(int argc, char** argv, CompanionRun run) {
  PrepareProcess(ClosedOutput::Refused);
  std::ios::sync_with_stdio(false);
  int status = run(argc - 1, argv + 1, std::cout, std::cerr, RealSystemCalls());
  std::cerr.flush();
  // A notice the error output refused (a full disk, a file-size limit) was
  // never told: the run did not end as asked. A status that already says so
  // keeps its own meaning.
  if (std::cerr.bad() && status == CompanionDone) status = CompanionFailed;
  return status;
}

bool FinishCompanionOutput(const CompanionProgram& program, std::ostream& out, std::ostream& err) {
  out.flush();
  if (out) return true;
  Tell(err, program) << "standard output: write failed\n";
  return false;
}

void TellRefusal(std::ostream& err, const LedgerRefusal& refusal) {
  for (std::size_t i = 0; i < refusal.LineCount(); ++i) {
    const RefusalLine line = refusal.Line(i);
    err << line.text << line.field << '\n';
  }
}

Result<> LedgerBytes::Open(std::string_view name, ReadingLock lock) {
  Close();
  Result<int> opened = OpenReadOnly(calls_, name, status_);
  if (!opened) return opened.Fail();
  fd_ = Descriptor(calls_, opened.Value());
  if (lock == ReadingLock::WaitForWriter) {
    // As the reading does: a commit in place holds the write lock for its
    // instant, and the bytes are taken once it has ended.
    struct flock shared {};
    shared.l_type = F_RDLCK;
    shared.l_whence = SEEK_SET;
    (void)Retrying([&] { return calls_.lockRange(fd_.Get(), F_OFD_SETLKW, &shared); });
    (void)calls_.fstat(fd_.Get(), &status_);
  }
  return Done{};
}

ssize_t LedgerBytes::ReadAt(char* into, std::size_t size, off_t offset) const {
  return Retrying([&] { return calls_.pread(fd_.Get(), into, size, offset); });
}

bool LedgerBytes::Unchanged(std::string_view name) const {
  // A commit renames a new file over the name; a writing in place changes the
  // time or the length of this one.
  struct stat now {};
  struct stat named {};
  const std::string path(name);
  if (!fd_.IsOpen() || calls_.fstat(fd_.Get(), &now) != 0 ||
      calls_.stat(path.c_str(), &named) != 0) {
    return false;
  }
  return named.st_dev == status_.st_dev && named.st_ino == status_.st_ino &&
         now.st_size == status_.st_size && now.st_mtim.tv_sec == status_.st_mtim.tv_sec &&
         now.st_mtim.tv_nsec == status_.st_mtim.tv_nsec &&
         now.st_ctim.tv_sec == status_.st_ctim.tv_sec &&
         now.st_ctim.tv_nsec == status_.st_ctim.tv_nsec;
}

off_t LedgerBytes::DataEnd() const { return EndOfData(calls_, fd_.Get(), status_.st_size); }

void LedgerBytes::Close() { fd_.Close(); }

namespace {

constexpr std::string_view DeviceNameStep = "take a ledger file, not a device";
constexpr std::string_view ReadStep = "read the ledger";

// Nothing once the ledger is open as the unit, or why it cannot be opened.
Result<> OpenLedger(FileUnits& files, std::string_view name, ReadingLock lock) {
  if (IsDeviceName(name)) return Failure{InvalidRequest, "", DeviceNameStep, 0};
  return files.OpenForReading(LedgerUnit, name, lock);
}

}  // namespace

std::string ReadingFaultText(const Failure& failure) {
  if (failure.step == DeviceNameStep) return "a device name, not a ledger file";
  if (failure.step == ReadStep) return std::string(IoErrorText(failure.number));
  if (failure.number == InvalidRequest) return "not a regular file";
  return "cannot open: " + std::string(IoErrorText(failure.number));
}

CompanionReading ReadCompanionLedger(const CompanionProgram& program, std::string_view name,
                                     LedgerTables& tables, std::ostream& err,
                                     LedgerFindings* findings, LedgerBytes* bytes, ReadingLock lock,
                                     const SystemCalls& calls) {
  // No console and no names asked for: a companion opens one path, to read it.
  FileUnits files(FileUnits::ReadingOnly{}, err, calls);
  CompanionReading reading;
  try {
    // A ledger that changed while it was read (another program writing it
    // without the lock, or replacing it) may have been read half old, half
    // new: it is read again, and never told or refused on such a reading.
    for (int attempt = 1;; ++attempt) {
      if (const Result<> opened = OpenLedger(files, name, lock); !opened) {
        Tell(err, program) << name << ": " << ReadingFaultText(opened.Fail()) << '\n';
        reading.failure = opened.Fail();
        reading.status = CompanionRefused;
        files.CloseAll();
        return reading;
      }
      // Each reading starts from empty tables: the totals add up as they go.
      tables.buffer.lineCount = 0;
      tables.entries.nextEntry = 0;
      tables.totals = {};
      reading.refusal =
          ReadLedger(files, LedgerUnit, tables.buffer, tables.entries, tables.totals, findings);
      files.Close(LedgerUnit);
      // The bytes are opened once the reading's descriptor is closed: a file
      // put in place of the one read, or one written since, shows as a change
      // of the name against what the reading opened. A name they refuse is
      // told as the reading's opening tells it.
      if (bytes != nullptr) {
        if (const Result<> opened = bytes->Open(name, lock); !opened) {
          Tell(err, program) << name << ": " << ReadingFaultText(opened.Fail()) << '\n';
          reading.failure = opened.Fail();
          reading.refusal.reset();
          reading.status = CompanionRefused;
          files.CloseAll();
          return reading;
        }
      }
      const bool changed =
          files.ChangedSinceOpened(LedgerUnit) || (bytes != nullptr && !bytes->Unchanged(name));
      if (!changed) break;
      if (attempt == MaxCompanionReadings) {
        Tell(err, program) << name << ": changed while it was read, " << MaxCompanionReadings
                           << " times\n";
        reading.refusal.reset();
        reading.status = CompanionFailed;
        files.CloseAll();
        return reading;
      }
    }
    if (reading.refusal) reading.status = CompanionRefused;
  } catch (const FatalStop& stop) {
    reading.failure = Failure{stop.Number(), "", ReadStep, 0};
    Tell(err, program) << name << ": " << ReadingFaultText(*reading.failure) << '\n';
    reading.refusal.reset();
    reading.status = CompanionFailed;
  }
  files.CloseAll();
  return reading;
}

}  // namespace tarvelonix
