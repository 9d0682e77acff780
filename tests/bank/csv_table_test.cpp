// The CSV reading: each shape a bank writes, where every field stands, and
// each fault with the place it is told at.
#include "bank/csv_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tarvelonix {
namespace {

// One file's bytes, the options they are read with and the rows expected. The values in options
// are the delimiter, the number of lines to skip and whether the file has no header. Only in the
// last case does the first line appear among the rows.
struct Shape {
  const char* name;
  std::string bytes;
  CsvOptions options;
  // Every row after the header as its fields, joined by "|".
  std::vector<std::string> rows;
};

// Joins just the fields the row says it has, so a field lost or added changes the text: "1,2,"
// gives "1|2|", while two fields would give "1|2". The cases keep "|" out of their fields, where
// it would read as a boundary.
std::string Joined(const CsvTable& table, std::int32_t row) {
  std::string text;
  for (std::size_t c = 0; c < table.Row(row).fieldCount; ++c) {
    if (c > 0) text += '|';
    text += table.Field(row, c);
  }
  return text;
}

TEST(CsvTable, ReadsEveryShapeABankWrites) {
  const Shape shapes[] = {
      {"plain LF", "Date,Amount\n2024-03-01,12.50\n", {}, {"2024-03-01|12.50"}},
      {"CR LF and no end on the last line", "Date,Amount\r\n1,2\r\n3,4", {}, {"1|2", "3|4"}},
      {"byte-order mark",
       "\xEF\xBB\xBF"
       "Date,Amount\n1,2\n",
       {},
       {"1|2"}},
      {"quotes with commas, quotes and a line end",
       "D,Text\n1,\"a, \"\"b\"\"\r\nc\"\n2,\"\"\n",
       {},
       {"1|a, \"b\"\r\nc", "2|"}},
      {"blank lines and lines of blanks passed over",
       "D,A\n\n1,2\r\n   \n\r\n,\n3,4\n",
       {},
       {"1|2", "3|4"}},
      {"semicolons", "D;A\n1;2,50\n", {';', 0}, {"1|2,50"}},
      {"tabs", "D\tA\n1\t2\n", {'\t', 0}, {"1|2"}},
      {"lines skipped before the header, quotes in them unread",
       "Account \"x\n\"Export,\nD,A\n1,2\n",
       {',', 2},
       {"1|2"}},
      {"a stray quote inside a field is a character", "D,A\n1,ab\"c\n", {}, {"1|ab\"c"}},
      {"an empty last field", "D,A,B\n1,2,\n", {}, {"1|2|"}},
      // An old spreadsheet's own line ends.
      {"CR alone ends a line", "D,A\r1,2\r\"x\ry\",3\r", {}, {"1|2", "x\ry|3"}},
      {"CR alone after skipped lines", "one\rtwo\rD,A\r1,2\r", {',', 2}, {"1|2"}},
      {"no header: the first line is a row", "1,2\n3,4\n", {',', 0, true}, {"1|2", "3|4"}},
  };
  // One table is read into again for each shape, so the counts and fields compared also show that
  // nothing stays behind from the shape before.
  const auto table = std::make_unique<CsvTable>();
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    const std::optional<CsvFault> fault = table->Read(shape.bytes, shape.options);
    ASSERT_FALSE(fault) << fault->reason;
    // Fatal, because the loop below asks the table for as many rows as are expected.
    ASSERT_EQ(table->RowCount(), static_cast<std::int32_t>(shape.rows.size()));
    for (std::size_t r = 0; r < shape.rows.size(); ++r) {
      // The table's row 0 is the header, so the expected row at index r is the table's row r + 1.
      // This holds without a header too: row 0 is then empty and the first line is row 1.
      EXPECT_EQ(Joined(*table, static_cast<std::int32_t>(r + 1)), shape.rows[r]);
    }
  }
}

TEST(CsvTable, KeepsTheLineAndColumnOfEveryField) {
  const auto table = std::make_unique<CsvTable>();
  ASSERT_FALSE(table->Read("\xEF\xBB\xBFSkipped\nDate,Text,Amount\n\n1,\"two\nlines\",3\n4,x,5\n",
                           {',', 1}));
  EXPECT_EQ(table->Header().line, 2);
  EXPECT_EQ(table->PlaceOf(0, 0).column, 1);
  const FilePlace amount = table->PlaceOf(1, 2);
  EXPECT_EQ(amount.line, 5);  // after the line end inside the quotes
  // Columns start again after a line end inside quotes: in `lines",3` the 3 is the eighth
  // character.
  EXPECT_EQ(amount.column, 8);
  EXPECT_EQ(table->PlaceOf(1, 1).line, 4);
  // A quoted field stands where its opening quote does, not at its first character.
  EXPECT_EQ(table->PlaceOf(1, 1).column, 3);
  EXPECT_EQ(table->Row(2).line, 6);
  EXPECT_EQ(table->PlaceOf(2, 2).column, 5);
  // A field the row lacks points at the row's start.
  EXPECT_EQ(table->PlaceOf(2, 7).line, 6);
  EXPECT_EQ(table->Field(2, 7), "");

  // Lines ended by a CR alone count as lines, inside quotes too.
  ASSERT_FALSE(table->Read("D,T,A\r1,\"a\rb\",2\r3,c,4\r", {}));
  EXPECT_EQ(table->PlaceOf(1, 2).line, 3);
  EXPECT_EQ(table->Row(2).line, 4);
  // Without a header, the first row keeps the first line's number.
  ASSERT_FALSE(table->Read("\n1,2\n", {',', 0, true}));
  EXPECT_EQ(table->Header().fieldCount, 0U);
  // A blank line gives no row but still counts as a line.
  EXPECT_EQ(table->Row(1).line, 2);
}

TEST(CsvTable, RefusesWhatItCannotReadAndSaysWhere) {
  struct Case {
    const char* name;
    std::string bytes;
    CsvOptions options;
    FilePlace place;
    std::string reason;
  };
  // Places are line and column, both from 1. A quoted field without an end and a field too long
  // are told at the field's start, text after a quote at the first character past it: in `1,"ab"c`
  // that is column 7. In the row of 32 commas, the 33rd field starts at column 33.
  const Case cases[] = {
      {"unended quote", "D,A\n1,\"abc\n2,3\n", {}, {2, 3}, "a quoted field that never ends"},
      {"text after a quote",
       "D,A\n1,\"ab\"c\n",
       {},
       {2, 7},
       "text after the closing quote of a field"},
      {"a semicolon after a quote names the delimiter",
       "\"D\";\"A\"\n",
       {},
       {1, 4},
       "text after the closing quote of a field: fields parted by ';' are read with "
       "--delimiter ';'"},
      {"a tab after a quote names the delimiter",
       "\"D\"\t\"A\"\n",
       {},
       {1, 4},
       "text after the closing quote of a field: fields parted by tabs are read with "
       "--delimiter tab"},
      {"a file of no rows, without a header", "\n\n", {',', 0, true}, {1, 1}, "no rows"},
      {"nothing but blank lines", "\n\n  \n", {}, {1, 1}, "no header row"},
      {"nothing after the lines skipped", "a\nb\n\n", {',', 2}, {3, 1}, "no header row"},
      {"skip past the end",
       "a\nb\n",
       {',', 3},
       {3, 1},
       "the file ends before the lines --skip passes over"},
      {"field of 257 bytes",
       "D,A\n1," + std::string(257, 'x') + "\n",
       {},
       {2, 3},
       "a field longer than 256 bytes"},
      {"33 fields",
       "D\n" + std::string(32, ',') + "x\n",
       {},
       {2, 33},
       "a row of more than 32 fields"},
  };
  const auto table = std::make_unique<CsvTable>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<CsvFault> fault = table->Read(c.bytes, c.options);
    // Fatal, because the lines below read through the optional, which must hold a fault.
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->place.line, c.place.line);
    EXPECT_EQ(fault->place.column, c.place.column);
    EXPECT_EQ(fault->reason, c.reason);
  }
}

TEST(CsvTable, HoldsUpToItsLimitsAndNoFurther) {
  const auto table = std::make_unique<CsvTable>();
  std::string rows = "D,A\n";
  // The header and each row take four bytes, which the substr calls below count on to cut the text
  // at row boundaries.
  for (int i = 0; i < MaxBankRows; ++i) rows += "1,2\n";
  ASSERT_FALSE(table->Read(rows, {}));
  EXPECT_EQ(table->RowCount(), MaxBankRows);
  const std::string full = "D,A\n1," + std::string(MaxBankFieldBytes, 'x') + "\n";
  ASSERT_FALSE(table->Read(full, {}));
  EXPECT_EQ(table->Field(1, 1).size(), MaxBankFieldBytes);

  rows += "3,4\n";
  const std::optional<CsvFault> fault = table->Read(rows, {});
  ASSERT_TRUE(fault);
  EXPECT_EQ(fault->place.line, MaxBankRows + 2);
  EXPECT_EQ(fault->reason, "more than 1000 rows");

  // Without a header, the same number of rows: the first line is one of them.
  const std::optional<CsvFault> noHeader = table->Read(rows.substr(4), {',', 0, true});
  ASSERT_TRUE(noHeader);
  EXPECT_EQ(noHeader->place.line, MaxBankRows + 1);
  // From offset 4, this length takes exactly the rows that fit and leaves out the "3,4" at the
  // end.
  ASSERT_FALSE(table->Read(rows.substr(4, 4 * MaxBankRows), {',', 0, true}));
  EXPECT_EQ(table->RowCount(), MaxBankRows);
}

}  // namespace
}  // namespace tarvelonix
