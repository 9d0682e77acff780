// CsvTable::Read: one pass over the bytes, each field's text copied once.
#include "bank/csv_table.h"

#include <algorithm>
#include <string>

namespace tarvelonix {

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

bool IsBlankText(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// The faults that name a limit, written from the limit itself.
const std::string TooLarge =
    "the file's text is larger than " + std::to_string(MaxBankTextBytes) + " bytes";
const std::string TooManyFields =
    "a row of more than " + std::to_string(MaxBankColumns) + " fields";
const std::string TooLong = "a field longer than " + std::to_string(MaxBankFieldBytes) + " bytes";
const std::string TooManyRows = "more than " + std::to_string(MaxBankRows) + " rows";

// What follows a closing quote where the delimiter should: a file whose
// fields are parted by another character is told which one.
std::string_view AfterQuoteFault(char found) {
  switch (found) {
    case ';':
      return "text after the closing quote of a field: fields parted by ';' are read with "
             "--delimiter ';'";
    case '\t':
      return "text after the closing quote of a field: fields parted by tabs are read with "
             "--delimiter tab";
    case '|':
      return "text after the closing quote of a field: fields parted by '|' are read with "
             "--delimiter '|'";
    case ',':
      return "text after the closing quote of a field: fields parted by ',' are read with "
             "--delimiter ','";
    default:
      return "text after the closing quote of a field";
  }
}

}  // namespace

std::string_view CsvTable::Field(std::int32_t row, std::size_t column) const {
  const CsvRow& held = Row(row);
  if (column >= held.fieldCount) return {};
  const CsvField& field = held.fields[column];
  return {text_.data() + field.offset, field.length};
}

FilePlace CsvTable::PlaceOf(std::int32_t row, std::size_t column) const {
  const CsvRow& held = Row(row);
  if (column >= held.fieldCount) return {held.line, 1};
  return held.fields[column].place;
}

std::optional<CsvFault> CsvTable::Read(std::string_view bytes, const CsvOptions& options) {
  rowCount_ = 0;
  if (bytes.size() > text_.size()) return CsvFault{{1, 1}, TooLarge};
  std::size_t at =
      bytes.substr(0, ByteOrderMark.size()) == ByteOrderMark ? ByteOrderMark.size() : 0;
  std::int32_t line = 1;
  for (; line <= options.skip; ++line) {
    const std::size_t end = bytes.find_first_of("\r\n", at);
    if (end == std::string_view::npos) {
      return CsvFault{{line, 1}, "the file ends before the lines --skip passes over"};
    }
    at = end + 1;
    if (bytes[end] == '\r' && at < bytes.size() && bytes[at] == '\n') ++at;
  }
  std::size_t lineStart = at;
  std::uint32_t used = 0;
  std::int32_t rowsHeld = -1;  // the header is row 0
  if (options.noHeader) {
    rows_[0] = CsvRow{};
    rows_[0].line = line;
    rowsHeld = 0;
  }
  const char delimiter = options.delimiter;
  const auto place = [&](std::size_t position) {
    return FilePlace{line, static_cast<std::int32_t>(position - lineStart + 1)};
  };

  while (at < bytes.size()) {
    CsvRow row;
    row.line = line;
    bool rowBlank = true;
    std::uint32_t rowStartUsed = used;
    for (;;) {
      if (row.fieldCount == MaxBankColumns) {
        return CsvFault{place(at), TooManyFields};
      }
      CsvField& field = row.fields[row.fieldCount++];
      field.place = place(at);
      field.offset = used;
      bool quoted = false;
      if (at < bytes.size() && bytes[at] == '"') {
        quoted = true;
        ++at;
        for (;;) {
          if (at >= bytes.size()) return CsvFault{field.place, "a quoted field that never ends"};
          const char c = bytes[at];
          if (c == '"') {
            if (at + 1 < bytes.size() && bytes[at + 1] == '"') {
              at += 2;
            } else {
              ++at;
              break;
            }
          } else {
            ++at;
            // A line end inside the quotes: CR LF, LF, or a CR alone.
            if (c == '\n' || (c == '\r' && (at >= bytes.size() || bytes[at] != '\n'))) {
              ++line;
              lineStart = at;
            }
          }
          if (used - field.offset == MaxBankFieldBytes) {
            return CsvFault{field.place, TooLong};
          }
          text_[used++] = c;
        }
        if (at < bytes.size() && bytes[at] != delimiter && bytes[at] != '\n' && bytes[at] != '\r') {
          return CsvFault{place(at), AfterQuoteFault(bytes[at])};
        }
      } else {
        while (at < bytes.size() && bytes[at] != delimiter && bytes[at] != '\n' &&
               bytes[at] != '\r') {
          if (used - field.offset == MaxBankFieldBytes) {
            return CsvFault{field.place, TooLong};
          }
          text_[used++] = bytes[at++];
        }
      }
      field.length = used - field.offset;
      if (quoted || !IsBlankText({text_.data() + field.offset, field.length})) rowBlank = false;
      if (at < bytes.size() && bytes[at] == delimiter) {
        ++at;
        continue;
      }
      // The row ends here: CR LF, LF, a CR alone, or the end of the file.
      if (at < bytes.size() && bytes[at] == '\r') ++at;
      if (at < bytes.size() && bytes[at] == '\n') ++at;
      ++line;
      lineStart = at;
      break;
    }
    if (rowBlank) {
      used = rowStartUsed;
      continue;
    }
    if (rowsHeld == MaxBankRows) return CsvFault{{row.line, 1}, TooManyRows};
    rows_[static_cast<std::size_t>(++rowsHeld)] = row;
  }
  if (rowsHeld < 0) return CsvFault{{options.skip + 1, 1}, "no header row"};
  if (rowsHeld == 0 && options.noHeader) return CsvFault{{options.skip + 1, 1}, "no rows"};
  rowCount_ = rowsHeld;
  return std::nullopt;
}

}  // namespace tarvelonix
