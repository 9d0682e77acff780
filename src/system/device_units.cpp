// The device units: each takes a line by the console's line rules.
#include "system/device_units.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <ostream>

#include "system/console.h"
#include "system/stop_signals.h"

namespace tarvelonix {

namespace {

constexpr std::string_view LineEnd = "\r\n";

// A device shows a line by the console's rules: its first character is the
// carriage control, never shown; an empty line is one blank.
std::string_view Record(std::string_view text) { return text.empty() ? " " : text; }

}  // namespace

bool ConsoleUnit::ReadLine(char* line, std::size_t length) {
  std::size_t got = 0;
  if (!context_.console->ReadTypedLine(line, length, got)) return false;
  std::fill(line + got, line + length, ' ');
  return true;
}

void ConsoleUnit::WriteLine(std::string_view text) { context_.console->WriteRecord(Record(text)); }

void ErrorOutputUnit::WriteLine(std::string_view text) {
  const std::string_view record = Record(text);
  ErrorDevice& device = context_.errorOutput;
  device.output << LineStart(record.front(), device.lineOpen) << record.substr(1);
  device.lineOpen = true;
}

void DeviceUnit::OpenOnFirstUse(int accessFlags, IoErrorNumber failure, IoStatement statement) {
  if (fd_.IsOpen()) return;
  // A device that waits at its opening (a serial line without its carrier) is
  // no reason to ignore a hang-up or SIGTERM: the noted signal acts.
  fd_ = Descriptor(
      context_.calls,
      Retrying(
          [&] { return context_.calls.open(devicePath_, accessFlags | O_NOCTTY | O_CLOEXEC, 0); },
          ActOnStopSignal));
  if (!fd_.IsOpen()) {
    if (statement == IoStatement::Write) StopWriting(errno);
    FatalIoStop(failure, statement, name_);
  }
}

bool DeviceUnit::ReadLine(char* line, std::size_t length) {
  OpenOnFirstUse(O_RDONLY, ReadFailed, IoStatement::Read);
  // A device whose write failed has nothing more to give.
  if (writeFailed_) return false;
  return reader_.ReadLine(context_.calls, fd_.Get(), false, line, length, name_);
}

void DeviceUnit::WriteLine(std::string_view text) {
  OpenOnFirstUse(O_WRONLY, WriteRefused, IoStatement::Write);
  const std::string_view record = Record(text);
  line_.Clear();
  if (!line_.Append(LineStart(record.front(), lineOpen_)) || !line_.Append(record.substr(1)))
    StopWriting(EFBIG);
  lineOpen_ = true;
  WriteBytes(line_.View());
  line_.Clear();
}

void DeviceUnit::WriteBytes(std::string_view bytes) {
  for (std::string_view rest = bytes; !rest.empty();) {
    // A printer or serial line that waits (flow control, a printer offline)
    // is no reason to ignore a hang-up or SIGTERM: the noted signal acts,
    // keeping the typed entries, before the write is tried again.
    const ssize_t n = Retrying(
        [&] { return context_.calls.write(fd_.Get(), rest.data(), rest.size()); }, ActOnStopSignal);
    // A write that takes nothing would be tried for ever.
    if (n <= 0) StopWriting(n < 0 ? errno : EIO);
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}

void DeviceUnit::Finish() {
  // A device whose write has failed is not tried again for its line end: the
  // run has stopped on it once already.
  if (lineOpen_ && fd_.IsOpen() && !writeFailed_) {
    lineOpen_ = false;
    WriteBytes(LineEnd);
  }
}

}  // namespace tarvelonix
