// CsvTable::Read: one pass over the text as it arrives, each field's text
// copied once, each row offered to the choice as soon as it is whole.
#include "bank/csv_table.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

namespace tarvelonix {

namespace {

// Passed over before the first line; otherwise it would stick to the first header name, and "Date"
// would not match.
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// True for an empty text too, so a line of delimiters alone is blank.
bool IsBlankText(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// The faults that name a limit, written from the limit itself.
const std::string TooManyFields =
    "a row of more than " + std::to_string(MaxBankColumns) + " fields";
const std::string TooLong = "a field longer than " + std::to_string(MaxBankFieldBytes) + " bytes";
const std::string TooManyRows = "more than " + std::to_string(MaxBankRows) + " rows";
const std::string TooManyFileRows = "more than " + std::to_string(MaxBankFileRows) +
                                    " rows, more than a bank file is read: download fewer "
                                    "months at a time";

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

// The text a piece at a time, looked at one byte ahead.
class Cursor {
 public:
  explicit Cursor(TextSource& source) : source_(source) {}
  // The next byte, or -1 at the end of the text (or where it stopped).
  int Peek() {
    if (at_ == piece_.size() && !Refill()) return -1;
    return static_cast<unsigned char>(piece_[at_]);
  }
  void Take() {
    ++at_;
    ++taken_;
  }
  // The first bytes of the text, without taking them: the first piece as
  // long as the source makes it.
  std::string_view Start() {
    if (at_ == piece_.size()) Refill();
    return piece_.substr(at_);
  }
  void Skip(std::size_t count) { at_ += count; }
  // The bytes from here to the first that `stops` (or the piece's end),
  // taken; empty where the next byte stops, or at the end.
  template <typename Stops>
  std::string_view TakeRun(Stops stops) {
    if (at_ == piece_.size() && !Refill()) return {};
    std::size_t end = at_;
    while (end < piece_.size() && !stops(piece_[end])) ++end;
    const std::string_view run = piece_.substr(at_, end - at_);
    at_ = end;
    taken_ += run.size();
    return run;
  }
  std::uint64_t Taken() const { return taken_; }
  bool Stopped() const { return stopped_; }

 private:
  bool Refill() {
    while (!ended_) {
      const std::optional<std::string_view> next = source_.NextText();
      if (!next || next->empty()) {
        stopped_ = !next;
        ended_ = true;
        return false;
      }
      piece_ = *next;
      at_ = 0;
      return true;
    }
    return false;
  }

  TextSource& source_;
  std::string_view piece_;
  std::size_t at_ = 0;
  std::uint64_t taken_ = 0;
  bool ended_ = false;
  bool stopped_ = false;
};

}  // namespace

// The view points into text_, which the next Read overwrites.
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

std::uint32_t CsvTable::RowTextEnd(std::int32_t index) const {
  for (std::int32_t r = index; r >= 0; --r) {
    const CsvRow& row = rows_[static_cast<std::size_t>(r)];
    if (row.fieldCount > 0) {
      const CsvField& last = row.fields[row.fieldCount - 1];
      return last.offset + last.length;
    }
  }
  return 0;
}

void CsvTable::MoveRow(std::int32_t from, std::int32_t to) {
  if (from == to) return;
  CsvRow& row = rows_[static_cast<std::size_t>(from)];
  const std::uint32_t destination = RowTextEnd(to - 1);
  if (row.fieldCount > 0) {
    const std::uint32_t start = row.fields[0].offset;
    const std::uint32_t end = RowTextEnd(from);
    std::memmove(text_.data() + destination, text_.data() + start, end - start);
    for (std::size_t c = 0; c < row.fieldCount; ++c) row.fields[c].offset -= start - destination;
  }
  rows_[static_cast<std::size_t>(to)] = row;
}

std::optional<CsvFault> CsvTable::Read(std::string_view bytes, const CsvOptions& options) {
  WholeText whole(bytes);
  return Read(whole, options, nullptr);
}

std::optional<CsvFault> CsvTable::Read(TextSource& source, const CsvOptions& options,
                                       CsvRowChoice* choice) {
  rowCount_ = 0;
  fileRows_ = 0;
  used_ = 0;
  Cursor text(source);
  std::int32_t line = 1;
  std::uint64_t lineStart = 0;
  const auto place = [&] {
    return FilePlace{line, static_cast<std::int32_t>(text.Taken() - lineStart + 1)};
  };
  // Text that stopped is told at the place it stopped, by its source.
  const auto stopped = [&](FilePlace at, std::string_view reason) {
    return text.Stopped() ? CsvFault{place(), {}, true} : CsvFault{at, reason};
  };
  if (text.Start().substr(0, ByteOrderMark.size()) == ByteOrderMark) {
    text.Skip(ByteOrderMark.size());
  }
  for (; line <= options.skip; ++line) {
    int c = text.Peek();
    while (c != -1 && c != '\r' && c != '\n') {
      text.Take();
      c = text.Peek();
    }
    if (c == -1) return stopped({line, 1}, "the file ends before the lines --skip passes over");
    text.Take();
    if (c == '\r' && text.Peek() == '\n') text.Take();
    lineStart = text.Taken();
  }
  bool headerRead = false;
  if (options.noHeader) {
    rows_[0] = CsvRow{};
    rows_[0].line = line;
    headerRead = true;
    if (choice != nullptr) choice->HeaderRead(*this);
  }
  const char delimiter = options.delimiter;
  const auto isEnd = [delimiter](int c) {
    return c == -1 || c == delimiter || c == '\n' || c == '\r';
  };

  while (text.Peek() != -1) {
    // The header is row 0; each row after it is read into the slot after
    // the rows held, and stays there only if it is kept.
    const std::int32_t index = headerRead ? rowCount_ + 1 : 0;
    CsvRow& row = rows_[static_cast<std::size_t>(index)];
    // Only the fields the row reads are looked at: the rest stay as they were.
    row.line = line;
    row.ordinal = 0;
    row.fieldCount = 0;
    bool rowBlank = true;
    const std::uint32_t rowStartUsed = used_;
    for (;;) {
      if (row.fieldCount == MaxBankColumns) return stopped(place(), TooManyFields);
      CsvField& field = row.fields[row.fieldCount++];
      field.place = place();
      field.offset = used_;
      bool quoted = false;
      if (text.Peek() == '"') {
        quoted = true;
        text.Take();
        for (;;) {
          // The bytes that need no look, at once.
          for (std::string_view run =
                   text.TakeRun([](char b) { return b == '"' || b == '\n' || b == '\r'; });
               !run.empty();
               run = text.TakeRun([](char b) { return b == '"' || b == '\n' || b == '\r'; })) {
            if (used_ - field.offset + run.size() > MaxBankFieldBytes) {
              return stopped(field.place, TooLong);
            }
            std::memcpy(text_.data() + used_, run.data(), run.size());
            used_ += static_cast<std::uint32_t>(run.size());
          }
          int c = text.Peek();
          if (c == -1) return stopped(field.place, "a quoted field that never ends");
          text.Take();
          if (c == '"') {
            if (text.Peek() != '"') break;
            text.Take();
          } else if (c == '\n' || (c == '\r' && text.Peek() != '\n')) {
            // A line end inside the quotes: CR LF, LF, or a CR alone.
            ++line;
            lineStart = text.Taken();
          }
          if (used_ - field.offset == MaxBankFieldBytes) return stopped(field.place, TooLong);
          text_[used_++] = static_cast<char>(c);
        }
        const int after = text.Peek();
        if (!isEnd(after)) return stopped(place(), AfterQuoteFault(static_cast<char>(after)));
      } else {
        const auto ends = [delimiter](char b) { return b == delimiter || b == '\n' || b == '\r'; };
        for (std::string_view run = text.TakeRun(ends); !run.empty(); run = text.TakeRun(ends)) {
          if (used_ - field.offset + run.size() > MaxBankFieldBytes) {
            return stopped(field.place, TooLong);
          }
          std::memcpy(text_.data() + used_, run.data(), run.size());
          used_ += static_cast<std::uint32_t>(run.size());
        }
      }
      field.length = used_ - field.offset;
      if (quoted || !IsBlankText({text_.data() + field.offset, field.length})) rowBlank = false;
      if (text.Peek() == delimiter) {
        text.Take();
        continue;
      }
      // The row ends here: CR LF, LF, a CR alone, or the end of the file
      // (where text that stopped keeps the place it stopped at).
      bool lineEnd = false;
      if (text.Peek() == '\r') {
        text.Take();
        lineEnd = true;
      }
      if (text.Peek() == '\n') {
        text.Take();
        lineEnd = true;
      }
      if (lineEnd || !text.Stopped()) {
        ++line;
        lineStart = text.Taken();
      }
      break;
    }
    if (rowBlank) {
      used_ = rowStartUsed;
      continue;
    }
    if (!headerRead) {
      headerRead = true;
      if (choice != nullptr) choice->HeaderRead(*this);
      continue;
    }
    if (fileRows_ == MaxBankFileRows) return stopped({row.line, 1}, TooManyFileRows);
    row.ordinal = ++fileRows_;
    ++rowCount_;
    if (choice != nullptr && !choice->Keep(*this, rowCount_, row.ordinal)) {
      --rowCount_;
      used_ = rowStartUsed;
      continue;
    }
    if (rowCount_ <= MaxBankRows) continue;
    const std::string_view full = choice != nullptr ? choice->MakeRoom(*this) : TooManyRows;
    if (rowCount_ > MaxBankRows) return stopped({row.line, 1}, full);
  }
  if (text.Stopped()) return CsvFault{place(), {}, true};
  if (!headerRead) return CsvFault{{options.skip + 1, 1}, "no header row"};
  if (rowCount_ == 0 && options.noHeader && fileRows_ == 0) {
    return CsvFault{{options.skip + 1, 1}, "no rows"};
  }
  return std::nullopt;
}

}  // namespace tarvelonix
