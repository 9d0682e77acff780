// One unit of the file layer, whatever the name opened or bound: an ordinary
// file, the console, the error output, the null device or a printer or serial
// line. Each kind is a small implementation of this interface; FileUnits
// finds the unit and hands it the call.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string_view>

#include "system/fatal_stop.h"
#include "system/system_calls.h"

namespace tarvelonix {

class Console;
class LedgerLocks;

// The error output as a device: one stream, and the line end it owes, shared
// by every unit bound to ERR.
struct ErrorDevice {
  std::ostream& output;
  bool lineOpen = false;
};

// What every unit may use: the system calls, the console (when the run has
// one), the error output and the run's ledger locks.
struct UnitContext {
  const SystemCalls& calls;
  Console* console;
  ErrorDevice& errorOutput;
  LedgerLocks& locks;
};

class FileUnit {
 public:
  // `name`: the name the unit was opened under, for the messages of its stops.
  FileUnit(UnitContext& context, std::string_view name) : context_(context), name_(name) {}
  virtual ~FileUnit() = default;
  FileUnit(const FileUnit&) = delete;
  FileUnit& operator=(const FileUnit&) = delete;

  // The next line, cut to `length` characters or filled with blanks; false at
  // the end of the unit's input. A failed read is a fatal stop (ReadFailed).
  [[nodiscard]] virtual bool ReadLine(char* line, std::size_t length) = 0;
  // The input ended early, at a line longer than any line the unit takes
  // (LongestLineBytes): what follows it was never read.
  virtual bool LineTooLong() const { return false; }

  // One line and its line end (see FileUnits::WriteLine). A failure is a
  // fatal stop, after which the unit takes no more.
  virtual void WriteLine(std::string_view text) = 0;
  // Whole CR LF lines, as WriteLine would take them one by one.
  virtual void WriteText(std::string_view lines);

  // False once a write failed, or for a file opened for reading only.
  virtual bool TakesWrites() const { return !writeFailed_; }

  // What the unit still owes before it closes (a device's last line end). A
  // failure is a fatal stop; the unit is to be closed all the same.
  virtual void Finish() {}

  std::string_view Name() const { return name_; }

 protected:
  // Ends the unit's writing: nothing more is taken, and the run stops
  // (DiskFull or WriteRefused, "WRITE").
  [[noreturn]] void StopWriting(int error);

  UnitContext& context_;
  std::string_view name_;
  bool writeFailed_ = false;
};

}  // namespace tarvelonix
