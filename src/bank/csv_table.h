// A bank's comma-separated file read into fixed tables as its text arrives:
// the header row and the rows chosen of it, each field with the line and
// column it began at, so that every message can point into the file the
// person has open.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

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
  // The text stopped coming (a read failed, a byte not of the encoding) at
  // `place`: the source tells why, not the reader.
  bool sourceStopped = false;
};

// UTF-8 text that arrives a piece at a time.
class TextSource {
 public:
  // The next piece, empty at the end; nothing when the text stopped with a
  // fault the source holds. A piece stays valid until the next call.
  virtual std::optional<std::string_view> NextText() = 0;
  // Why the text stopped, when that is to be told at the place in the file
  // where the reader stands (a byte not of its encoding); nothing for a read
  // that failed.
  virtual std::optional<CsvFault> StopFault() const = 0;

 protected:
  ~TextSource() = default;
};

// Text held whole, handed on as one piece.
class WholeText final : public TextSource {
 public:
  explicit WholeText(std::string_view text) : text_(text) {}
  std::optional<std::string_view> NextText() override { return std::exchange(text_, {}); }
  std::optional<CsvFault> StopFault() const override { return std::nullopt; }

 private:
  std::string_view text_;
};

class CsvTable;

// Which rows the table keeps, decided as each is read, so that a long file
// is held only in the rows wanted of it.
class CsvRowChoice {
 public:
  // The header row is read (row 0; without one, left empty).
  virtual void HeaderRead(const CsvTable& table) = 0;
  // Row `index`, the table's last, is read whole, the `ordinal`th row of the
  // file: true keeps it.
  virtual bool Keep(const CsvTable& table, std::int32_t index, std::int32_t ordinal) = 0;
  // The table is full and its last row is to be kept: the rows held that are
  // not wanted after all may be let go (CsvTable::Retain). Returns the fault's
  // text when no room is left.
  virtual std::string_view MakeRoom(CsvTable& table) = 0;

 protected:
  ~CsvRowChoice() = default;
};

struct CsvField {
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
  FilePlace place;
};

struct CsvRow {
  std::int32_t line = 0;
  std::int32_t ordinal = 0;  // the row's number in the file, from 1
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

  // Rows read in the file after the header, kept or not.
  std::int32_t FileRowCount() const { return fileRows_; }

  // Reads RFC 4180 text: an optional UTF-8 byte-order mark, lines ended by
  // CR LF, LF or a CR alone, fields quoted or not; lines with nothing but
  // blanks are passed over. The first row left is the header, unless the
  // options say the file has none. Each row is offered to `choice` (none:
  // every row kept). Returns the first fault, after which the table holds
  // nothing usable; a well-read table holds every row chosen. A piece of
  // text may end anywhere, inside a field or between a CR and its LF.
  std::optional<CsvFault> Read(TextSource& source, const CsvOptions& options, CsvRowChoice* choice);
  // The same of text held whole.
  std::optional<CsvFault> Read(std::string_view bytes, const CsvOptions& options);

  // Keeps the rows `keep(index)` says, in their order, their text moved down.
  template <typename Keep>
  void Retain(Keep keep) {
    std::int32_t kept = 0;
    for (std::int32_t r = 1; r <= rowCount_; ++r) {
      if (keep(r)) MoveRow(r, ++kept);
    }
    rowCount_ = kept;
    used_ = RowTextEnd(kept);
  }

 private:
  std::uint32_t RowTextEnd(std::int32_t index) const;
  void MoveRow(std::int32_t from, std::int32_t to);

  std::array<char, MaxBankTextBytes> text_{};
  // The header, the rows held, and the row being read.
  std::array<CsvRow, MaxBankRows + 2> rows_{};
  std::int32_t rowCount_ = 0;
  std::int32_t fileRows_ = 0;
  std::uint32_t used_ = 0;
};

}  // namespace tarvelonix
