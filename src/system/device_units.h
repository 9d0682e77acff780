// The units a device name is bound to: the console, the error output, the
// null device, and a printer or serial line opened when first used.
#pragma once

#include <cstddef>
#include <string_view>

#include "system/descriptor.h"
#include "system/file_unit.h"
#include "system/ledger_commit.h"
#include "system/line_reader.h"

namespace tarvelonix {

// Lines typed at the console are read; lines written go out by the console's
// line rules (the first character is the carriage control).
class ConsoleUnit final : public FileUnit {
 public:
  using FileUnit::FileUnit;
  bool ReadLine(char* line, std::size_t length) override;
  void WriteLine(std::string_view text) override;
};

// Takes lines by the console's line rules; has no input.
class ErrorOutputUnit final : public FileUnit {
 public:
  using FileUnit::FileUnit;
  bool ReadLine(char*, std::size_t) override { return false; }
  void WriteLine(std::string_view text) override;
};

// Takes everything and gives nothing.
class NullUnit final : public FileUnit {
 public:
  using FileUnit::FileUnit;
  bool ReadLine(char*, std::size_t) override { return false; }
  void WriteLine(std::string_view) override {}
};

// A printer or a serial line: its device file is opened at the first read or
// write, its lines go out at once by the console's line rules, and its owed
// line end is written when it closes.
class DeviceUnit final : public FileUnit {
 public:
  DeviceUnit(UnitContext& context, std::string_view name, const char* devicePath)
      : FileUnit(context, name), devicePath_(devicePath) {}
  bool ReadLine(char* line, std::size_t length) override;
  bool LineTooLong() const override { return reader_.LineTooLong(); }
  void WriteLine(std::string_view text) override;
  void Finish() override;

 private:
  void OpenOnFirstUse(int accessFlags, IoErrorNumber failure, IoStatement statement);
  void WriteBytes(std::string_view bytes);

  const char* devicePath_;
  Descriptor fd_;
  bool lineOpen_ = false;
  LineReader reader_;
  LedgerText line_;  // the line on its way, with what goes ahead of it
};

}  // namespace tarvelonix
