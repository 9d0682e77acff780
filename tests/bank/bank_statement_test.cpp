// A bank's file read as rows the ledger would take: the columns found by
// their names or numbers, the letter and amount, and every fault told.
#include "bank/bank_statement.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace tarvelonix {
namespace {

// One table and one statement serve all the files a test reads, so a Read has to replace the rows
// of the file before it; a row left over would show up in the next case's Rows().
struct Storage {
  std::unique_ptr<CsvTable> table = std::make_unique<CsvTable>();
  std::unique_ptr<BankStatement> statement = std::make_unique<BankStatement>();
  std::string faults;

  // Gives back the number of faults, 0 for a file read whole. The stream is new on each call, so
  // faults holds the text of the latest file alone.
  std::int32_t Read(const std::string& bytes, const BankOptions& options) {
    std::ostringstream out;
    const std::int32_t count = statement->Read(bytes, "B.csv", options, *table, out);
    faults = out.str();
    return count;
  }
  // Each row as "DATE CODE LETTER CENTS", the code with its padding.
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    // Rows count from 1, so the bound is inclusive.
    for (std::int32_t r = 1; r <= statement->RowCount(); ++r) {
      const BankRow& row = statement->Row(r);
      // The sum begins with a std::string so that each + joins text. The amount is in whole cents
      // without a sign, since the letter tells the direction: -300 becomes "D 30000".
      rows.push_back(std::string(row.date.View()) + " " + std::string(row.code.View()) + " " +
                     row.letter + " " + std::to_string(row.cents));
    }
    return rows;
  }
};

TEST(BankStatement, FindsTheColumnsAndReadsEachShape) {
  // Columns given by number count from 1 and may stand in any order. The header "a,b,c" gives no
  // hint, so the numbers alone place the code first, the date second and the amount third.
  BankOptions numbered;
  numbered.dateColumn = "2";
  numbered.amountColumn = "3";
  numbered.codeColumn = "1";
  // "when" has to find the header's "When": letter case does not count in a name.
  BankOptions named;
  named.debitColumn = "Out";
  named.creditColumn = "In";
  named.dateColumn = "when";
  struct Case {
    const char* name;
    std::string bytes;
    BankOptions options;
    std::vector<std::string> rows;
  };
  // A code is the letter and up to six characters of text, padded to seven: CHK1007 after a D
  // becomes "DCHK100". The reference comes first, and where it is empty, as in the first row, the
  // description "Pay" takes its place.
  const Case cases[] = {
      {"signed amount, reference before description",
       "Date,Description,Reference,Amount\n2024-03-01,Pay,,1250.00\n2024-03-02,Rent,CHK1007,-"
       "300\n",
       {},
       {"03/01/24 CPay    C 125000", "03/02/24 DCHK100 D 30000"}},
      {"debit and credit columns, zero in the other",
       "Booking Date,Payee,Withdrawal,Deposit\n01/15/2024,Shop,12.5,0.00\n01/16/2024,Wage,,99\n",
       {},
       {"01/15/24 DShop   D 1250", "01/16/24 CWage   C 9900"}},
      {"semicolons, decimal commas, day first shown by one date",
       "Datum;Details;Amount\n"
       "13.03.2024;Miete;-1.234,56\n01.03.2024;Lohn;2.000,00\n",
       [] {
         // 13.03.2024 can only be day first, and that settles 01.03.2024 in the next row as 1
         // March. With the decimal comma the points only group thousands, so -1.234,56 is a debit
         // of 123456 cents.
         BankOptions o;
         o.csv.delimiter = ';';
         o.decimalComma = true;
         o.dateColumn = "datum";
         return o;
       }(),
       {"03/13/24 DMiete  D 123456", "03/01/24 CLohn   C 200000"}},
      {"numbered columns, a trailing delimiter",
       "a,b,c\nX1,2024-01-02,-5,\n",
       numbered,
       {"01/02/24 DX1     D 500"}},
      {"named debit and credit columns",
       "When,Out,In,Memo\n2024-01-02,,7,Gift\n",
       named,
       {"01/02/24 CGift   C 700"}},
  };
  Storage storage;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Rows are compared only after a reading without faults; otherwise the fault text explains the
    // failure better than a list of rows.
    ASSERT_EQ(storage.Read(c.bytes, c.options), 0) << storage.faults;
    EXPECT_EQ(storage.Rows(), c.rows);
  }
}

TEST(BankStatement, TellsEveryFaultOfEveryRowWhereItStands) {
  Storage storage;
  const std::string bytes =
      "Date,Description,Amount\n"
      "2024-02-30,A,1.00\n"
      "2024-03-01,B,abc\n"
      "2024-03-02,C\n"
      "2024-03-03,D,10000000\n"
      "2024-03-04,E,1.00\n";
  // Four of the five rows are faulty, and a fault does not stop the reading, so one run names them
  // all.
  EXPECT_EQ(storage.Read(bytes, {}), 4);
  // A bad value is told at its own field: in "2024-03-01,B,abc" the amount begins at column 14. A
  // missing field has no place of its own, so the row's start stands in and the header's column
  // number is named.
  EXPECT_EQ(
      storage.faults,
      "B.csv:2:1: 2024-02-30: a day the month does not have\n"
      "B.csv:3:14: abc: no number\n"
      "B.csv:4:1: the row has no amount field (column 3)\n"
      "B.csv:5:14: 10000000: an amount of 10,000,000 or more, which the ledger cannot hold\n");
}

TEST(BankStatement, TellsMissingColumnsAtTheHeader) {
  struct Case {
    const char* name;
    std::string bytes;
    BankOptions options;
    std::string faults;
  };
  BankOptions noSuch;
  noSuch.dateColumn = "Datum";
  noSuch.amountColumn = "9";
  BankOptions amountNamed;
  amountNamed.amountColumn = "Amount";
  // Faults of the header stand at its own line, which is 2 when a blank line comes before it.
  // "amount " matches Amount because case and outer blanks do not count. In the ambiguous dates no
  // number is above 12, so nothing settles the order and both rows are told.
  const Case cases[] = {
      {"no date, no amount",
       "\nWhen,What\n1,2\n",
       {},
       "B.csv:2:1: no date column: name it with --date\n"
       "B.csv:2:1: no amount column: name it with --amount, or with --debit and --credit\n"},
      {"only a debit column",
       "Date,Debit\n2024-01-01,1\n",
       {},
       "B.csv:1:1: no amount column: name it with --amount, or with --debit and --credit\n"},
      {"named columns the header lacks", "Date,Amount\n2024-01-01,1\n", noSuch,
       "B.csv:1:1: --date Datum: the header row has no such column\n"
       "B.csv:1:1: --amount 9: the header row has no such column\n"},
      {"ambiguous dates",
       "Date,Amount\n01/02/2024,1\n03/04/2024,1\n",
       {},
       "B.csv:2:1: 01/02/2024: the day and the month could be either way round; give "
       "--date-format (%d/%m/%Y or %m/%d/%Y)\n"
       "B.csv:3:1: 03/04/2024: the day and the month could be either way round; give "
       "--date-format (%d/%m/%Y or %m/%d/%Y)\n"},
      // Two columns of one name, such as an amount in two currencies: which
      // one is meant is the user's to say, not the first one's.
      {"two amount columns",
       "Date,Amount,Currency,Amount\n2024-01-01,1,EUR,2\n",
       {},
       "B.csv:1:1: Amount: columns 2 and 4 have this name: name one by its number with "
       "--amount\n"},
      {"a name given twice in the header", "Date,Amount,amount \n2024-01-01,1,2\n", amountNamed,
       "B.csv:1:1: Amount: columns 2 and 3 have this name: name one by its number with "
       "--amount\n"},
      {"both debit and credit",
       "Date,Debit,Credit\n2024-01-01,1,2\n2024-01-02,,\n",
       {},
       "B.csv:2:12: both the debit and the credit column hold an amount\n"
       "B.csv:3:12: no amount in the debit or the credit column\n"},
  };
  Storage storage;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    storage.Read(c.bytes, c.options);
    EXPECT_EQ(storage.faults, c.faults);
  }
}

TEST(BankStatement, KeepsTheBalanceWhereTheBankGivesOne) {
  Storage storage;
  ASSERT_EQ(storage.Read("Date,Amount,Balance\n2024-01-01,5,105.00\n2024-01-02,1,\n", {}), 0);
  ASSERT_TRUE(storage.statement->HasBalanceColumn());
  EXPECT_TRUE(storage.statement->Row(1).hasBalance);
  EXPECT_EQ(storage.statement->Row(1).balance, 10500);
  // The column exists but this row's field is empty. The flag belongs to the row, so a missing
  // balance is not taken for a balance of zero.
  EXPECT_FALSE(storage.statement->Row(2).hasBalance);
}

}  // namespace
}  // namespace tarvelonix
