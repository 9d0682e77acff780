// A bank's file read as a stream: the same rows and the same notes whichever
// way its bytes are cut into pieces (inside a quoted field, a character, a
// CR LF), and the rows chosen as they go by (by their dates, an order of the
// day and month decided later in the file, the rows at the file's end)
// exactly those a reading of the whole would choose.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bank/bank_encoding.h"
#include "bank/bank_file.h"
#include "bank/bank_statement.h"
#include "checks/calendar_date.h"

namespace tarvelonix {
namespace {

struct Streamed {
  std::int32_t faults = 0;
  std::string told;
  std::vector<std::string> rows;
};

// The file's bytes read `piece` bytes at a time, each row as "LINE DATE
// CODE LETTER CENTS BALANCE".
Streamed ReadInPieces(const std::string& bytes, const BankOptions& options, std::size_t piece) {
  static const auto table = std::make_unique<CsvTable>();
  static const auto statement = std::make_unique<BankStatement>();
  static const auto text = std::make_unique<BankText>();
  HeldBytes held(bytes, piece);
  text->Begin(held, options.encoding);
  std::ostringstream out;
  Streamed streamed;
  streamed.faults = statement->Read(*text, "B.csv", options, *table, out);
  streamed.told = out.str();
  for (std::int32_t r = 1; r <= statement->RowCount(); ++r) {
    const BankRow& row = statement->Row(r);
    streamed.rows.push_back(std::to_string(row.line) + " " + std::string(row.date.View()) + " " +
                            std::string(row.code.View()) + " " + row.letter + " " +
                            std::to_string(row.cents) + " " +
                            (row.hasBalance ? std::to_string(row.balance) : "-"));
  }
  return streamed;
}

constexpr std::size_t PieceSizes[] = {1, 2, 3, 5, 8, 64, BankReadBytes};

TEST(StatementStream, EveryCutOfTheBytesGivesTheSameRows) {
  BankOptions latin1;
  latin1.encoding = "latin1";
  latin1.csv.delimiter = ';';
  latin1.decimalComma = true;
  BankOptions wide;
  wide.csv.delimiter = '\t';
  struct Case {
    const char* name;
    std::string bytes;
    BankOptions options;
    std::size_t rows;
  };
  const std::string utf16 = [] {
    const std::string text =
        "Date\tMemo\tAmount\r\n2024-03-01\t\"Caf\xC3\xA9\r\nsecond line\"\t-3.20\r\n"
        "2024-03-02\tSalary\t1250.00\r\n";
    // UTF-16LE by its mark; the letter beyond ASCII made one unit.
    std::string bytes = "\xFF\xFE";
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text.compare(i, 2, "\xC3\xA9") == 0) {
        bytes += std::string("\xE9\0", 2);
        ++i;
        continue;
      }
      bytes += std::string{text[i], '\0'};
    }
    return bytes;
  }();
  const Case cases[] = {
      {"UTF-8 with its mark, quoted fields over lines, CR LF, doubled quotes",
       "\xEF\xBB\xBF"
       "Date,Description,Amount,Balance\r\n"
       "2024-03-01,\"Caf\xC3\xA9 \"\"Au Lait\"\"\r\nat the corner\",-3.20,96.80\r\n"
       "\r\n"
       "2024-03-02,\"Salary, March\",1250.00,1346.80\r\n"
       "2024-03-05,\xE2\x82\xAC rent,-300.50,1046.30",
       {},
       3},
      {"CR-only line ends", "Date,Memo,Amount\r2024-03-01,A,1\r2024-03-02,\"B\rC\",2\r", {}, 2},
      {"Latin-1, converted as the pieces come",
       "Datum;Omschrijving;Bedrag\n"
       "13-03-2024;Caf\xE9;-3,20\n"
       "14-03-2024;R\xFC"
       "ck;5,00\n",
       latin1, 2},
      {"UTF-16 by its mark, a quoted field over two lines", utf16, wide, 2},
  };
  for (const Case& c : cases) {
    const Streamed whole = ReadInPieces(c.bytes, c.options, BankReadBytes);
    ASSERT_EQ(whole.faults, 0) << c.name << "\n" << whole.told;
    ASSERT_EQ(whole.rows.size(), c.rows) << c.name;
    for (const std::size_t piece : PieceSizes) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      const Streamed cut = ReadInPieces(c.bytes, c.options, piece);
      EXPECT_EQ(cut.faults, 0);
      EXPECT_EQ(cut.told, whole.told);
      EXPECT_EQ(cut.rows, whole.rows);
    }
  }
}

TEST(StatementStream, AFaultIsToldAtTheSamePlaceWhereverThePiecesEnd) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string told;
  };
  const Case cases[] = {
      {"a byte not UTF-8 after a quoted field over lines",
       "Date,Memo,Amount\n2024-03-01,\"A\nB\",1\n2024-03-02,C\xFF,2\n",
       "B.csv:4:13: bytes that are not UTF-8: name the file's encoding with --encoding (latin1, "
       "cp1252, ...)\n"},
      {"a quoted field that never ends", "Date,Memo,Amount\n2024-03-01,\"A\r\n,1\n",
       "B.csv:2:12: a quoted field that never ends\n"},
      {"text after a closing quote", "Date;Memo;Amount\n\"2024-03-01\";\"A\";1\n",
       "B.csv:2:13: text after the closing quote of a field: fields parted by ';' are read "
       "with --delimiter ';'\n"},
  };
  for (const Case& c : cases) {
    for (const std::size_t piece : PieceSizes) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      const Streamed cut = ReadInPieces(c.bytes, {}, piece);
      EXPECT_EQ(cut.faults, 1);
      EXPECT_EQ(cut.told, c.told);
    }
  }
}

// DD/MM/YYYY dates: the first rows fit either order, a later one shows the
// day first; --from and --through take April 2024 of three years of rows,
// which the first rows would be in, were the month first (04/01/2024).
TEST(StatementStream, RowsAreChosenByTheDateOrderTheWholeFileDecides) {
  std::string bank = "Date,Memo,Amount\n";
  std::vector<std::string> april;
  int line = 1;
  char row[64];
  for (int year = 2024; year <= 2026; ++year) {
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= DaysInMonth(month, year); ++day) {
        std::snprintf(row, sizeof row, "%02d/%02d/%04d,R%d,-1.%02d\n", day, month, year, line, day);
        bank += row;
        ++line;
        if (year == 2024 && month == 4) {
          char date[24];
          std::snprintf(date, sizeof date, "%02d/%02d/24", month, day);
          april.push_back(std::to_string(line) + " " + date);
        }
      }
    }
  }
  BankOptions options;
  options.fromDay = DayNumber(CivilDate{2024, 4, 1});
  options.throughDay = DayNumber(CivilDate{2024, 4, 30});
  for (const std::size_t piece : {std::size_t{7}, BankReadBytes}) {
    SCOPED_TRACE("pieces of " + std::to_string(piece));
    const Streamed read = ReadInPieces(bank, options, piece);
    ASSERT_EQ(read.faults, 0) << read.told;
    EXPECT_EQ(read.told, "B.csv: passed over " + std::to_string(line - 1 - 30) +
                             " rows dated outside --from and --through\n");
    ASSERT_EQ(read.rows.size(), april.size());
    for (std::size_t i = 0; i < april.size(); ++i) {
      EXPECT_EQ(read.rows[i].substr(0, april[i].size()), april[i]);
    }
  }
}

// The rows at the file's end are passed over by --skip-end, whatever the
// reading made of them as they went by: let go by their date or by a rule,
// or held.
TEST(StatementStream, TheRowsAtTheEndArePassedOverHoweverTheyWentBy) {
  std::string bank = "Date,Memo,Amount\n";
  for (int i = 0; i < 1500; ++i) {
    char row[64];
    std::snprintf(row, sizeof row, "2024-%02d-%02d,%s,-1.00\n", i / 28 % 12 + 1, i % 28 + 1,
                  i % 100 == 0 ? "PENDING" : "R");
    bank += row;
  }
  // The last three: a row dated outside, a pending one, a total.
  bank += "2024-12-30,R,-1.00\n2024-06-01,PENDING,-1.00\nTotal,,-1503.00\n";
  BankOptions options;
  options.fromDay = DayNumber(CivilDate{2024, 6, 1});
  options.throughDay = DayNumber(CivilDate{2024, 6, 28});
  options.skipRows[0] = "Memo=pending";
  options.skipRowCount = 1;
  options.skipEnd = 3;
  const Streamed read = ReadInPieces(bank, options, BankReadBytes);
  ASSERT_EQ(read.faults, 0) << read.told;
  // June's rows of the 1500: five times 28 days, less the pending ones
  // (every hundredth row).
  std::int32_t june = 0;
  std::int32_t pending = 0;
  for (int i = 0; i < 1500; ++i) {
    const bool isPending = i % 100 == 0;
    pending += isPending ? 1 : 0;
    june += !isPending && i / 28 % 12 + 1 == 6 ? 1 : 0;
  }
  EXPECT_EQ(read.rows.size(), static_cast<std::size_t>(june));
  EXPECT_EQ(read.told, "B.csv: passed over " + std::to_string(pending + 3) + " rows (" +
                           std::to_string(pending) + " by --skip-row, 3 by --skip-end)\nB.csv: " +
                           "passed over " + std::to_string(1500 - pending - june) +
                           " rows dated outside --from and --through\n");
}

// More rows than the table holds: the cure told is the one that would make
// them fit, whether the rows chosen are too many or only undecided.
TEST(StatementStream, MoreRowsThanTheTableHoldsNameTheirCure) {
  std::string undecided = "Date,Memo,Amount\n";
  for (int i = 0; i < MaxBankRows + 1; ++i) undecided += "12/05/2024,R,-1.00\n";
  BankOptions december;
  december.fromDay = DayNumber(CivilDate{2024, 12, 1});
  december.throughDay = DayNumber(CivilDate{2024, 12, 31});
  BankOptions dayFirst = december;
  dayFirst.dateFormat = "%d/%m/%Y";
  BankOptions monthFirst = december;
  monthFirst.dateFormat = "%m/%d/%Y";
  struct Case {
    const char* name;
    BankOptions options;
    std::string told;
  };
  const std::string line = "B.csv:" + std::to_string(MaxBankRows + 2) + ":1: more than 1000 rows";
  const Case cases[] = {
      {"no days chosen", {}, line + ": choose the days to read with --from and --through\n"},
      {"12 May or 5 December, either way round", december,
       line + " that may be dated from --from through --through, their day and month either "
              "way round: give --date-format, or choose fewer days\n"},
      {"5 December, every one of them", monthFirst,
       line + " dated from --from through --through: choose fewer days\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Streamed read = ReadInPieces(undecided, c.options, BankReadBytes);
    EXPECT_EQ(read.faults, 1);
    EXPECT_EQ(read.told, c.told);
  }
  // Read day first, none of them is in December: nothing is held.
  const Streamed read = ReadInPieces(undecided, dayFirst, BankReadBytes);
  EXPECT_EQ(read.faults, 0) << read.told;
  EXPECT_TRUE(read.rows.empty());
}

}  // namespace
}  // namespace tarvelonix
