// What every kind of unit shares: whole lines taken one by one, and the end
// of a unit's writing.
#include "system/file_unit.h"

#include "system/recovery_placement.h"

namespace tarvelonix {

namespace {

constexpr std::string_view LineEnd = "\r\n";

}  // namespace

void FileUnit::WriteText(std::string_view lines) {
  while (!lines.empty()) {
    const std::size_t end = lines.find(LineEnd);
    if (!TakesWrites()) FatalIoStop(WriteRefused, IoStatement::Write, name_);
    WriteLine(lines.substr(0, end));
    lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + LineEnd.size());
  }
}

void FileUnit::StopWriting(int error) {
  writeFailed_ = true;
  FatalIoStop(IsDiskFull(error) ? DiskFull : WriteRefused, IoStatement::Write, name_);
}

}  // namespace tarvelonix
