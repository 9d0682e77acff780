// The read-only reading of a ledger for the companion programs.
#include "companion/companion_ledger.h"

#include <ostream>

namespace tarvelonix {

namespace {

constexpr std::string_view DeviceNameStep = "take a ledger file, not a device";
constexpr std::string_view ReadStep = "read the ledger";

// Nothing once the ledger is open as the unit, or why it cannot be opened.
Result<> OpenLedger(FileUnits& files, std::string_view name, ReadingLock lock) {
  if (IsDeviceName(name)) return Failure{InvalidRequest, "", DeviceNameStep, 0};
  return files.OpenForReading(LedgerUnit, name, lock);
}

// "-" names the standard input to the bank's side of a command line; a
// ledger is read from its file, which can be read again and locked.
std::string_view StandardInputNote(std::string_view name) {
  return name == "-" ? " (a ledger is read from its file, never the standard input: give its name)"
                     : "";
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
        Tell(err, program) << name << ": " << ReadingFaultText(opened.Fail())
                           << StandardInputNote(name) << '\n';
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
