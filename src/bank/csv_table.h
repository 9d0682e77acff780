// A bank's comma-separated file read into fixed tables: the header row and
// every row after it, each field with the line and column it began at, so
// that every message can point into the file the person has open.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "bank/bank_limits.h"

namespace tarvelonix {

// Where in the file something stands: lines and columns count from 1, the
// column in bytes from the start of its line (a byte-order mark not counted).
struct FilePlace {
  std::int32_t line = 0;
  std::int32_t column = 0;
};

// Why the file cannot be read as rows at all; the text is one of this
// reader's fixed messages.
struct CsvFault {
  FilePlace place;
  std::string_view reason;
};

struct CsvField {
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
  FilePlace place;
};

struct CsvRow {
  std::int32_t line = 0;
  std::uint32_t fieldCount = 0;
  std::array<CsvField, MaxBankColumns> fields{};
};

struct CsvOptions {
  char delimiter = ',';
  // Lines passed over before the header row, whatever they hold.
  std::int32_t skip = 0;
  // A file of rows only: the header row is left empty and the first line
  // read is row 1.
  bool noHeader = false;
};

class CsvTable {
 public:
  // Rows after the header; rows are numbered from 1, the header is row 0.
  std::int32_t RowCount() const { return rowCount_; }
  const CsvRow& Row(std::int32_t index) const { return rows_[static_cast<std::size_t>(index)]; }
  const CsvRow& Header() const { return rows_[0]; }
  // The field's text without its quotes, a doubled quote as one; empty for a
  // field the row does not have.
  std::string_view Field(std::int32_t row, std::size_t column) const;
  // Where the field begins, or where the row begins for a field it lacks.
  FilePlace PlaceOf(std::int32_t row, std::size_t column) const;

  // Reads RFC 4180 text: an optional UTF-8 byte-order mark, lines ended by
  // CR LF, LF or a CR alone, fields quoted or not; lines with nothing but
  // blanks are passed over. The first row left is the header, unless the
  // options say the file has none. Returns the first fault,
  // after which the table holds nothing usable; a well-read table holds
  // every row. Never reads past `bytes` or writes past its tables.
  std::optional<CsvFault> Read(std::string_view bytes, const CsvOptions& options);

 private:
  std::array<char, MaxBankTextBytes> text_{};
  std::array<CsvRow, MaxBankRows + 1> rows_{};
  std::int32_t rowCount_ = 0;
};

}  // namespace tarvelonix
