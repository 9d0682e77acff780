// Opening files by name, reading them line by line, writing them safely, and
// the devices a name can stand for. The ledger is unit 1.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string_view>

#include "records/console.h"
#include "records/fatal_stop.h"
#include "records/text_field.h"

namespace tarvelonix {

inline constexpr int LedgerUnit = 1;
inline constexpr std::size_t MaxFileNameLength = 81;
inline constexpr std::size_t ArgumentNameLength = 80;
inline constexpr std::size_t PromptedNameLength = 79;

enum class OpenFailures { Returned, Stop };

// The operating-system calls the file layer makes, gathered so that a test can
// make one of them fail the way a full disk or a refusing system would.
struct SystemCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  ssize_t (*write)(int fd, const void* data, std::size_t size);
  ssize_t (*read)(int fd, void* data, std::size_t size);
  int (*fsync)(int fd);
  int (*rename)(const char* from, const char* to);
  int (*close)(int fd);
};

// The calls of the running system.
const SystemCalls& RealSystemCalls();

// Command-line arguments, each serving once as the name of an opening whose
// given name is blank.
class CommandArguments {
 public:
  CommandArguments() = default;
  CommandArguments(int count, const char* const* values) : count_(count), values_(values) {}
  // The next unused argument, or nullptr when none is left.
  const char* TakeNext();

 private:
  int count_ = 0;
  const char* const* values_ = nullptr;
  int next_ = 0;
};

// A name as the opening uses it: blanks around it removed.
using FileName = TextField<MaxFileNameLength>;

// Supplies the name for an opening whose name is blank: the next command-line
// argument, otherwise the "File name missing or blank" prompt on the console.
// Writes the name into `name` and returns its length.
std::size_t AskMissingFileName(Console& console, CommandArguments& arguments, int unit,
                               char (&name)[MaxFileNameLength]);

class FileUnits {
 public:
  FileUnits(Console& console, std::ostream& errorOutput, CommandArguments arguments,
            const SystemCalls& calls = RealSystemCalls());
  ~FileUnits();
  FileUnits(const FileUnits&) = delete;
  FileUnits& operator=(const FileUnits&) = delete;

  // Opens the unit by name and status word (OLD or NEW, any case, blanks
  // around ignored). Returns 0 or the IoErrorNumber of the failure; with
  // OpenFailures::Stop a failure is a fatal stop for "OPEN" instead.
  IoErrorNumber OpenByName(int unit, std::string_view name, std::string_view status,
                           OpenFailures failures);

  // Reads the next line, cut to the field or filled with blanks. Returns 0, or
  // -1 at the end of the file when endOfFileExit is true; without it the end of
  // the file is a fatal stop (EndOfFile, "READ").
  template <std::size_t N>
  int ReadLine(int unit, TextField<N>& line, bool endOfFileExit) {
    return ReadInto(unit, line.chars.data(), N, endOfFileExit);
  }

  // Writes one line and its CR LF. The first write after the opening cuts the
  // file at its start. A write the system cannot complete is a fatal stop
  // (DiskFull or WriteRefused, "WRITE").
  void WriteLine(int unit, std::string_view text);

  // Everything written so far reaches the disk; a ledger being rewritten then
  // replaces the old one.
  void Flush(int unit);

  // Closes the unit; the run keeps its hold on the ledger until it ends.
  void Close(int unit);

  // The end of the run: every unit written out and closed, the error device's
  // owed line end written.
  void CloseAll();

  // The name the unit was opened under (blanks removed), empty when closed
  // and never opened.
  std::string_view NameInUse(int unit) const;

 private:
  int ReadInto(int unit, char* line, std::size_t length, bool endOfFileExit);
  // The state of the units, held in fixed storage inside this object.
};

}  // namespace tarvelonix
