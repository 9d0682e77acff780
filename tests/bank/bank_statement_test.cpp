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

// What one read needs and what it leaves: the table the bytes are parsed into, the statement with
// its rows, and the text written while reading. Rows and faults tell of the latest Read, so a test
// looks at them before it reads again.
struct Storage {
  std::unique_ptr<CsvTable> table = std::make_unique<CsvTable>();
  std::unique_ptr<BankStatement> statement = std::make_unique<BankStatement>();
  std::string faults;

  // Gives back the number of faults, 0 when the file can be taken. Warnings and the note of rows
  // passed over go into faults too but are not counted, so a return of 0 does not mean that faults
  // is empty.
  std::int32_t Read(const std::string& bytes, const BankOptions& options) {
    std::ostringstream out;
    // A new statement for each read keeps rows and columns of an earlier file out of this one. A
    // reference to a row of the old statement dangles from here on. The table is handed on as it
    // is, so it must bear being read into again.
    statement = std::make_unique<BankStatement>();
    const std::int32_t count = statement->Read(bytes, "B.csv", options, *table, out);
    faults = out.str();
    return count;
  }
  // Each row as "DATE CODE LETTER CENTS", the code with its padding.
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    // Rows are numbered from 1 up to and including RowCount.
    for (std::int32_t r = 1; r <= statement->RowCount(); ++r) {
      const BankRow& row = statement->Row(r);
      // The code is seven characters wide, the letter and six of the text: CHK1007 gives DCHK100,
      // and Pay gives CPay and three spaces. The cents carry no sign, so -300 shows as D 30000 and
      // the letter alone tells the direction.
      rows.push_back(std::string(row.date.View()) + " " + std::string(row.code.View()) + " " +
                     row.letter + " " + std::to_string(row.cents));
    }
    return rows;
  }
};

// Each case is a whole small file with the options a user would give for it, and the rows expected
// from it. Columns an option does not name are looked for by their header names.
TEST(BankStatement, FindsTheColumnsAndReadsEachShape) {
  // For the file a,b,c whose columns have no telling names: the date is the second field, the
  // amount the third, the code the first. The empty fourth field after the trailing comma is no
  // fault.
  BankOptions numbered;
  numbered.dateColumn = "2";
  numbered.amountColumn = "3";
  numbered.codeColumn = "1";
  // The option says when and the header When: names match whatever the letter case. The code
  // column is left out here and Memo is found by its name.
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
  // In the first case the reference is preferred for the code, but a row where it is blank falls
  // back to the description: the first row gives CPay, the second DCHK100.
  const Case cases[] = {
      {"signed amount, reference before description",
       "Date,Description,Reference,Amount\n2024-03-01,Pay,,1250.00\n2024-03-02,Rent,CHK1007,-"
       "300\n",
       {},
       {"03/01/24 CPay    C 125000", "03/02/24 DCHK100 D 30000"}},
      // Signs written on most rows: a column of DEBIT and CREDIT is the card
      // paid with, and a refund on the debit card is money in.
      {"signed amounts beside the card each was paid with",
       "Date,Description,Amount,Card\n2024-03-01,Shop,-5.00,DEBIT\n2024-03-02,Hotel,-70.00,"
       "CREDIT\n2024-03-03,Refund,5.00,DEBIT\n",
       {},
       {"03/01/24 DShop   D 500", "03/02/24 DHotel  D 7000", "03/03/24 CRefund C 500"}},
      {"debit and credit columns, zero in the other",
       "Booking Date,Payee,Withdrawal,Deposit\n01/15/2024,Shop,12.5,0.00\n01/16/2024,Wage,,99\n",
       {},
       {"01/15/24 DShop   D 1250", "01/16/24 CWage   C 9900"}},
      {"semicolons, decimal commas, day first shown by one date",
       "Datum;Details;Amount\n"
       "13.03.2024;Miete;-1.234,56\n01.03.2024;Lohn;2.000,00\n",
       [] {
         // With the decimal comma the point groups thousands, so -1.234,56 is 123456 cents, a
         // debit. The 13 of 13.03.2024 can only be a day, and that settles 01.03.2024 as the first
         // of March.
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
      {"a negative credit is a debit, a negative debit a credit",
       "Date,Memo,Debit,Credit\n2024-01-02,Back,,-5.00\n2024-01-03,Refund,-3,\n",
       {},
       {"01/02/24 DBack   D 500", "01/03/24 CRefund C 300"}},
      // Where every debit, two or more, is written negative, the minus is
      // the bank's way of writing money out, not money back.
      {"every debit written negative",
       "Date,Memo,Debit,Credit\n2024-01-02,Shop,-5.00,\n2024-01-03,Pay,,9\n2024-01-04,Rent,-3,\n",
       {},
       {"01/02/24 DShop   D 500", "01/03/24 CPay    C 900", "01/04/24 DRent   D 300"}},
      {"a card's charges: --debit alone",
       "Date,Memo,Charge\n2024-01-02,Shop,12.00\n2024-01-03,Refund,-2.00\n",
       [] {
         // A plain 12.00 in the debit column is money out, D 1200, and the single -2.00 turns
         // round into a credit, C 200. The other charge is positive, so the minus is not taken as
         // the bank's way of writing debits.
         BankOptions o;
         o.debitColumn = "Charge";
         return o;
       }(),
       {"01/02/24 DShop   D 1200", "01/03/24 CRefund C 200"}},
      {"a savings account's deposits: --credit alone",
       "Date,Memo,Paid in\n2024-01-02,Save,50\n",
       [] {
         // The column is named by its number, counted from 1: Paid in is the third, and its 50
         // becomes C 5000.
         BankOptions o;
         o.creditColumn = "3";
         return o;
       }(),
       {"01/02/24 CSave   C 5000"}},
      {"a Dutch-style file: Af/Bij beside an unsigned amount, its own header names",
       "Datum;Naam / Omschrijving;Af Bij;Bedrag (EUR)\n20240301;Huur;Af;750,00\n"
       "20240302;Loon;bij;2.100,00\n",
       [] {
         // The amounts have no sign, so Af and Bij alone decide: 750,00 with Af is D 75000,
         // 2.100,00 with bij is C 210000. The small b shows that the marks match in either letter
         // case. Date, code and amount are found by name, without an option.
         BankOptions o;
         o.csv.delimiter = ';';
         o.decimalComma = true;
         o.directionColumn = "Af Bij";
         return o;
       }(),
       {"03/01/24 DHuur   D 75000", "03/02/24 CLoon   C 210000"}},
      {"the bank's own direction words, a sign that agrees",
       "Date,Memo,Amount,Way\n2024-01-02,Shop,-4.00,OUT\n2024-01-03,Pay,9.00,in\n",
       [] {
         // The marks are given in another letter case than the file has and still match. The minus
         // of -4.00 agrees with OUT, so it is not applied a second time and the row stays a debit.
         BankOptions o;
         o.directionColumn = "Way";
         o.debitMark = "out";
         o.creditMark = "IN";
         return o;
       }(),
       {"01/02/24 DShop   D 400", "01/03/24 CPay    C 900"}},
      {"no header row: every column by number, the first line a row",
       "2024-03-01,Pay,12.00\n2024-03-02,Fee,-1\n",
       [] {
         BankOptions o;
         o.csv.noHeader = true;
         o.dateColumn = "1";
         o.codeColumn = "2";
         o.amountColumn = "3";
         return o;
       }(),
       {"03/01/24 CPay    C 1200", "03/02/24 DFee    D 100"}},
      // A number above 12 decides for the whole file, and only such a number:
      // 12/05 stays December beside 11/30.
      {"a US file: one date above 12 keeps December",
       "Date,Description,Amount\n11/30/2024,A,1\n12/05/2024,B,2\n",
       {},
       {"11/30/24 CA      C 100", "12/05/24 CB      C 200"}},
      {"two-digit years a year above 31 decides",
       "Date,Description,Amount\n99-12-31,A,1\n99-01-02,B,2\n",
       {},
       {"12/31/99 CA      C 100", "01/02/99 CB      C 200"}},
      {"a German-style file by its header names alone",
       "Buchungstag;Verwendungszweck;Betrag\n13.03.2024;Miete;-1.234,56\n",
       [] {
         // Buchungstag, Verwendungszweck and Betrag are known names, so no column is given. The
         // delimiter and the decimal comma still have to be, since they are not worked out from
         // the file.
         BankOptions o;
         o.csv.delimiter = ';';
         o.decimalComma = true;
         return o;
       }(),
       {"03/13/24 DMiete  D 123456"}},
      {"a time of day after the date",
       "Date,Description,Amount\n2022-01-02 12:16:55,A,1\n",
       {},
       {"01/02/22 CA      C 100"}},
  };
  // One Storage serves all the cases, so the table still holds the last file when the next is
  // read. A case that passes alone but fails here points to something left over in the table.
  Storage storage;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The count must be 0 before the rows are compared, as the rows of a refused file mean nothing
    // here. A failure ends the whole test and shows the faults.
    ASSERT_EQ(storage.Read(c.bytes, c.options), 0) << storage.faults;
    EXPECT_EQ(storage.Rows(), c.rows);
  }
}

// Reading goes on past a bad row, so that a user sees all the faults of a file in one run.
TEST(BankStatement, TellsEveryFaultOfEveryRowWhereItStands) {
  Storage storage;
  // Four rows are wrong in different ways and the last is good, so a count of 5 would mean that a
  // good row was refused. February 2024 has 29 days, which makes the 30th the fault and not the
  // year.
  const std::string bytes =
      "Date,Description,Amount\n"
      "2024-02-30,A,1.00\n"
      "2024-03-01,B,abc\n"
      "2024-03-02,C\n"
      "2024-03-03,D,10000000\n"
      "2024-03-04,E,1.00\n";
  EXPECT_EQ(storage.Read(bytes, {}), 4);
  // The place is line and column, both from 1. In the third line the date, the B and two commas
  // fill 13 characters, so abc stands at 14. The row that is too short has no such field to point
  // at and is told at column 1.
  EXPECT_EQ(
      storage.faults,
      "B.csv:2:1: 2024-02-30: a day the month does not have\n"
      "B.csv:3:14: abc: no number\n"
      "B.csv:4:1: the row has no amount field (column 3)\n"
      "B.csv:5:14: 10000000: an amount of 10,000,000 or more, which the ledger cannot hold\n");
}

// Faults of the whole file, beside those of single rows: columns not found, found twice or used
// twice, a header that is none, and dates or currencies that do not agree. The whole output is
// compared, so a second message following from the first would fail the case.
TEST(BankStatement, TellsMissingColumnsAtTheHeader) {
  struct Case {
    const char* name;
    std::string bytes;
    BankOptions options;
    std::string faults;
  };
  // Datum is a known date name, but a column named by option must be in the header, which has
  // Date. The number 9 lies past its two columns. Both are told in one read.
  BankOptions noSuch;
  noSuch.dateColumn = "Datum";
  noSuch.amountColumn = "9";
  // Naming the column does not help where the header has both Amount and "amount ": letter case
  // and the blank at the end do not part them, so the number is asked for.
  BankOptions amountNamed;
  amountNamed.amountColumn = "Amount";
  // One name and one number for the same column: Debit is column 2 of that header. The options
  // have to be compared by the column they lead to, since their texts differ.
  BankOptions debitTwice;
  debitTwice.debitColumn = "Debit";
  debitTwice.creditColumn = "2";
  BankOptions directionOfItself;
  directionOfItself.amountColumn = "Amount";
  directionOfItself.directionColumn = "amount";
  // No option names the balance here. It is found by its header name and then meets the amount
  // option on column 3, so the message has to tell a found column from a named one.
  BankOptions amountIsBalance;
  amountIsBalance.amountColumn = "Balance";
  const Case cases[] = {
      {"no date, no amount",
       "\nWhen,What\n1,2\n",
       {},
       "B.csv:2:1: no date column: name it with --date\n"
       "B.csv:2:1: no amount column: name it with --amount, or with --debit and --credit (one "
       "of them alone for a file of one direction)\n"},
      {"only a debit column",
       "Date,Debit\n2024-01-01,1\n",
       {},
       "B.csv:1:1: no amount column: name it with --amount, or with --debit and --credit (one "
       "of them alone for a file of one direction)\n"},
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
      // One column in two roles: once each row was told as wrong, not the
      // options that name the column twice.
      {"the debit and the credit one column", "Date,Debit,Credit\n2024-01-01,1,\n", debitTwice,
       "B.csv:1:1: --debit Debit and --credit 2 are one column, number 2: each names a column "
       "of its own\n"},
      {"the amount its own direction", "Date,Amount\n2024-01-01,1\n", directionOfItself,
       "B.csv:1:1: --amount Amount and --direction amount are one column, number 2: each names "
       "a column of its own\n"},
      {"the amount the balance found by name", "Date,Amount,Balance\n2024-01-01,1,1\n",
       amountIsBalance,
       "B.csv:1:1: --amount Balance and the balance column found by its name are one column, "
       "number 3: each names a column of its own\n"},
      {"both debit and credit",
       "Date,Debit,Credit\n2024-01-01,1,2\n2024-01-02,,\n",
       {},
       "B.csv:2:12: both the debit and the credit column hold an amount\n"
       "B.csv:3:12: no amount in the debit or the credit column\n"},
      {"zero in both columns",
       "Date,Debit,Credit\n2024-01-01,0.00,0\n",
       {},
       "B.csv:2:12: no amount other than 0 in the debit or the credit column\n"},
      {"a blank row of a one-direction file", "Date,Charge\n2024-01-01,\n",
       [] {
         // With the debit column alone in use, a blank amount is told of that column and no credit
         // column is mentioned. Column 12 is where the empty field begins, after ten characters of
         // date and a comma.
         BankOptions o;
         o.debitColumn = "Charge";
         return o;
       }(),
       "B.csv:2:12: no amount in the debit column\n"},
      {"an unsigned amount beside a column of direction words",
       "Date,Description,Amount,Type\n2024-01-01,A,5.00,DEBIT\n2024-01-02,B,7.00,CREDIT\n",
       {},
       "B.csv:2:19: DEBIT: the amounts are never negative and column 4 says which way the money "
       "went: name it with --direction 4\n"},
      // A multi-currency account's export: 70.00 USD is no 70.00 of the
      // ledger's one currency. The same currency in another letter case is one.
      {"a second currency in the currency column",
       "Date,Description,Amount,Currency\n2024-01-01,A,-5.00,EUR\n2024-01-02,B,-5.00,eur\n"
       "2024-01-03,C,-70.00,USD\n",
       {},
       "B.csv:4:21: USD: a second currency, where line 2 has EUR: the ledger holds one; read one "
       "currency's rows at a time, as with --skip-row 4=USD\n"},
      // One reversal written negative: the other rows' direction is the
      // column's, and the debits of 5.00 and 3.00 would go in as money in.
      {"unsigned debits beside a column of direction words, one row negative",
       "Date,Description,Amount,Type\n2024-01-01,A,5.00,DEBIT\n2024-01-02,B,-5.00,DEBIT\n"
       "2024-01-03,C,7.00,CREDIT\n2024-01-04,D,3.00,DEBIT\n",
       {},
       "B.csv:2:19: DEBIT: column 4 says which way the money went, and this row's amount says "
       "the other way: name the column with --direction 4\n"},
      {"a direction neither way, a sign against its direction",
       "Date,Amount,Type\n2024-01-01,5.00,DEBIT\n2024-01-02,7.00,transfer\n"
       "2024-01-03,-1.00,Credit\n",
       [] {
         // The first row passes, as 5.00 without a sign does not speak against DEBIT. An unknown
         // word is told where the word stands, column 17, and a sign that disagrees where the
         // amount stands, column 12.
         BankOptions o;
         o.directionColumn = "Type";
         return o;
       }(),
       "B.csv:3:17: transfer: neither a debit nor a credit mark (D/C, DR/CR, Debit/Credit, "
       "Af/Bij, S/H, Soll/Haben, -/+): name the bank's with --debit-mark and --credit-mark\n"
       "B.csv:4:12: -1.00: the amount's sign says debit, the --direction column Credit\n"},
      {"a first row taken for a header: its date", "2024-03-01,Pay,12.00\n2024-03-02,Fee,-1\n",
       [] {
         BankOptions o;
         o.dateColumn = "1";
         o.amountColumn = "3";
         return o;
       }(),
       "B.csv:1:1: 2024-03-01: the header row holds a date here: a file without a header row "
       "is read with --no-header\n"},
      {"a first row taken for a header: its amount", "x,Pay,12.00\n2024-03-02,Fee,-1\n",
       [] {
         // Here x in the date column shows nothing, so the amount is what gives the row away:
         // 12.00 is a number, at column 7 after "x,Pay,".
         BankOptions o;
         o.dateColumn = "1";
         o.amountColumn = "3";
         return o;
       }(),
       "B.csv:1:7: 12.00: the header row holds a number here: a file without a header row is "
       "read with --no-header\n"},
      {"no header, a column named by its header name", "2024-03-01,12.00\n",
       [] {
         // The date, given as 1, is accepted. Amount cannot be looked up without a header, and as
         // there is no header row to point at, the fault is told at the start of the file.
         BankOptions o;
         o.csv.noHeader = true;
         o.dateColumn = "1";
         o.amountColumn = "Amount";
         return o;
       }(),
       "B.csv:1:1: --amount Amount: a file without a header row has its columns named by "
       "number\n"},
      {"--no-header on a file with a header", "Date,Amount\n2024-03-01,12.00\n",
       [] {
         // The opposite mistake: the header is read as a transaction. The word Date in the date
         // column is recognised as a header name and told once, with no further fault for Amount
         // not being a number.
         BankOptions o;
         o.csv.noHeader = true;
         o.dateColumn = "1";
         o.amountColumn = "2";
         return o;
       }(),
       "B.csv:1:1: Date: a header name where a date should be: a file with a header row is "
       "read without --no-header\n"},
      {"the header further down",
       "Account 1001\nFrom 2024-01-01\n\nDate,Description,Amount\n2024-01-02,A,1\n",
       {},
       "B.csv:1:1: no date column here, but line 4 holds header names: pass over the lines "
       "before it with --skip 3\n"},
      {"two-digit years nothing decides",
       "Date,Amount\n24-03-01,1\n24-03-13,1\n",
       {},
       "B.csv:2:1: 24-03-01: the year could be first or last; give --date-format (%y-%m-%d or "
       "%d-%m-%y)\n"
       "B.csv:3:1: 24-03-13: the year could be first or last; give --date-format (%y-%m-%d or "
       "%d-%m-%y)\n"},
      {"a semicolon file read with commas",
       "Datum;Betrag\n01.03.2024;5,00\n",
       {},
       "B.csv:1:1: the header row is one field; fields parted by ';' are read with --delimiter "
       "';'\n"},
      {"two currencies",
       "Date,Amount\n2024-01-01,$5\n2024-01-02,-1.00 EUR\n",
       {},
       "B.csv:3:12: -1.00 EUR: an amount in EUR where line 2 has $: the ledger holds one "
       "currency\n"},
      {"a balance column in use is read",
       "Date,Amount,Balance\n2024-01-01,5,n/a\n",
       {},
       "B.csv:2:14: n/a: no number\n"},
      {"dates in two orders",
       "Date,Amount\n13/01/2024,1\n01/13/2024,1\n",
       {},
       "B.csv:2:1: 13/01/2024: a date whose numbers fit no order the file's other dates do; "
       "give --date-format\n"
       "B.csv:3:1: 01/13/2024: a date whose numbers fit no order the file's other dates do; "
       "give --date-format\n"},
  };
  Storage storage;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The count is not looked at in this test; the text compared below tells the faults
    // themselves.
    storage.Read(c.bytes, c.options);
    EXPECT_EQ(storage.faults, c.faults);
  }
}

// The same file grows from five rows to six to seven, so that the change in the outcome comes from
// the one row added.
TEST(BankStatement, ASignedColumnNeverNegativeIsWarnedOfPastAFewRows) {
  Storage storage;
  std::string bank = "Date,Description,Amount\n";
  // The day is put after a fixed 0, which makes a date for the days 1 to 9 and no further.
  for (int day = 1; day <= 5; ++day) bank += "2024-01-0" + std::to_string(day) + ",A,1\n";
  // Five rows without a minus may just be a few deposits, so nothing is said.
  ASSERT_EQ(storage.Read(bank, {}), 0);
  EXPECT_EQ(storage.faults, "");
  bank += "2024-01-06,A,1\n";
  // The sixth row brings the warning, yet the return stays 0: the file is still taken, with all
  // its rows as money in.
  ASSERT_EQ(storage.Read(bank, {}), 0);
  EXPECT_EQ(storage.faults,
            "B.csv: warning: no amount of column 3 is negative in its 6 rows, so every row is "
            "money in: a column that says which way the money went is named with --direction, "
            "a file of charges only is read with --debit 3\n");
  // One negative amount shows that the bank does write signs, so the warning goes away.
  bank += "2024-01-07,A,-1\n";
  ASSERT_EQ(storage.Read(bank, {}), 0);
  EXPECT_EQ(storage.faults, "");
}

TEST(BankStatement, TellsTheAmountsTheLedgerKeepsOtherwiseAndBareCodes) {
  Storage storage;
  // The third amount is just under 100,000, keeps its cents and must not be told. The other two
  // change: 1234567.89 goes up to 1234568.00, 100000.05 down to 100000.00.
  ASSERT_EQ(storage.Read("Date,Amount\n2024-01-01,1234567.89\n2024-01-02,-100000.05\n"
                         "2024-01-03,-99999.99\n",
                         {}),
            0);
  std::ostringstream out;
  // The changes are told by a call of its own after the read, with a name of the caller's: the
  // lines begin with r.csv, though the file was read as B.csv. The second amount is told without
  // its minus.
  storage.statement->TellLedgerChanges("r.csv", out);
  EXPECT_EQ(out.str(),
            "r.csv:2: 1234567.89 is kept as 1234568.00\n"
            "r.csv:3: 100000.05 is kept as 100000.00\n"
            "r.csv: warning: no column to make the codes from (Reference, Description, Payee, "
            "Memo ...): every code is a bare C or D; name one with --code\n");
  // A small amount and a Memo column for the codes leave neither reason to speak, so nothing at
  // all is written.
  ASSERT_EQ(storage.Read("Date,Memo,Amount\n2024-01-01,A,12.34\n", {}), 0);
  std::ostringstream quiet;
  storage.statement->TellLedgerChanges("r.csv", quiet);
  EXPECT_EQ(quiet.str(), "");
}

TEST(BankStatement, KeepsTheTimeOfDayWhereTheBankGivesOne) {
  Storage storage;
  ASSERT_EQ(storage.Read("Date,Memo,Amount\n2022-01-02 12:16:55,A,1\n2022-01-02,B,1\n", {}), 0)
      << storage.faults;
  // hasTime tells a time given from none. Without it the second row, with its date alone, could
  // not be told from one at midnight.
  EXPECT_TRUE(storage.statement->Row(1).hasTime);
  // Seconds since midnight: 43200 for the 12 hours, 960 for the 16 minutes and 55 more, 44215 in
  // all.
  EXPECT_EQ(storage.statement->Row(1).secondOfDay, 12 * 3600 + 16 * 60 + 55);
  EXPECT_FALSE(storage.statement->Row(2).hasTime);
}

TEST(BankStatement, PassesOverTheRowsNamedAndCountsThem) {
  Storage storage;
  BankOptions options;
  // A rule names its column by header or by number. Its text matches whatever the letter case and
  // the blanks around the field, so pending takes out " PENDING ". The options are filled in
  // directly here, so the count has to be set to match.
  options.skipRows = {"Status=pending", "1=Posted Transactions"};
  options.skipRowCount = 2;
  options.skipEnd = 1;
  const std::string bank =
      "Date,Status,Description,Amount\n"
      "Posted Transactions\n"
      "2024-01-02,Posted,Shop,-4.00\n"
      "2024-01-03, PENDING ,Hotel,not yet\n"
      "2024-01-04,Posted,Pay,9.00\n"
      "Total,,,5.00\n";
  // Rows passed over are not checked: the amount "not yet" and the heading with its single field
  // would be faults otherwise, as the second read shows.
  ASSERT_EQ(storage.Read(bank, options), 0) << storage.faults;
  EXPECT_EQ(storage.Rows(),
            (std::vector<std::string>{"01/02/24 DShop   D 400", "01/04/24 CPay    C 900"}));
  EXPECT_EQ(storage.statement->Row(2).line, 5);
  EXPECT_EQ(storage.faults, "B.csv: passed over 3 rows (2 by --skip-row, 1 by --skip-end)\n");
  // Without the rules, each of those rows is refused where it stands, a row
  // of no date once, with the rule that passes it over.
  EXPECT_EQ(storage.Read(bank, {}), 3);
  // The rule suggested can be pasted into a shell: it is quoted where the text has a space, as in
  // Posted Transactions, and bare for Total. The --skip-end way is offered for Total, the last
  // row, and not for the heading.
  EXPECT_EQ(storage.faults,
            "B.csv:2:1: Posted Transactions: no date, so no transaction (a heading, a total?): "
            "pass such rows over with --skip-row '1=Posted Transactions'\n"
            "B.csv:4:28: not yet: no number\n"
            "B.csv:6:1: Total: no date, so no transaction (a heading, a total?): pass such rows "
            "over with --skip-row 1=Total, or the last with --skip-end 1\n");
}

// The header again halfway down (two downloads joined), a blank date under
// a closing balance: refused at the row, naming the rule that passes it over
// in place of a date format, which no format could cure.
TEST(BankStatement, ARowOfNoDateNamesTheRuleThatPassesItOver) {
  Storage storage;
  const std::string bank =
      "Date,Description,Amount,Balance\n2024-01-02,Shop,-4.00,96.00\n"
      "Date,Description,Amount,Balance\n2024-01-03,Pay,9.00,105.00\n,Closing balance,,105.00\n";
  EXPECT_EQ(storage.Read(bank, {}), 2);
  EXPECT_EQ(storage.faults,
            "B.csv:3:1: Date: the header row again: pass such rows over with --skip-row 1=Date\n"
            "B.csv:5:1: : no date, so no transaction (a heading, a total?): pass such rows over "
            "with --skip-row '2=Closing balance', or the last with --skip-end 1\n");
  // The rules the messages suggested, now given as options, let the file through. The second is in
  // small letters on purpose, as the match ignores the case.
  BankOptions options;
  options.skipRows = {"1=Date", "2=closing balance"};
  options.skipRowCount = 2;
  ASSERT_EQ(storage.Read(bank, options), 0) << storage.faults;
  EXPECT_EQ(storage.Rows(),
            (std::vector<std::string>{"01/02/24 DShop   D 400", "01/03/24 CPay    C 900"}));
  // A text a shell word cannot carry as it stands (here a line end inside a
  // quoted field) is not spelt out: each fault stays one line.
  EXPECT_EQ(storage.Read("Date,Description,Amount\n2024-01-02,Shop,-4.00\n,\"Total\nof the "
                         "month\",-4.00\n",
                         {}),
            1);
  EXPECT_EQ(storage.faults,
            "B.csv:3:1: : no date, so no transaction (a heading, a total?): pass such rows over "
            "with --skip-row COLUMN=TEXT\n");
}

TEST(BankStatement, AColumnTheRunDoesNotUseIsNotRead) {
  Storage storage;
  BankOptions options;
  // With the balance read, n/a would be a fault, "no number". Turned off, the column is neither
  // read nor reported as there, though the header names it.
  options.readBalance = false;
  ASSERT_EQ(storage.Read("Date,Amount,Balance\n2024-01-01,5,n/a\n", options), 0) << storage.faults;
  EXPECT_FALSE(storage.statement->HasBalanceColumn());
}

TEST(BankStatement, KeepsTheBalanceWhereTheBankGivesOne) {
  Storage storage;
  // A blank balance is no fault, unlike n/a: the second row is taken and just has none.
  ASSERT_EQ(storage.Read("Date,Amount,Balance\n2024-01-01,5,105.00\n2024-01-02,1,\n", {}), 0);
  ASSERT_TRUE(storage.statement->HasBalanceColumn());
  EXPECT_TRUE(storage.statement->Row(1).hasBalance);
  // Kept in cents, as the amounts are: 105.00 is 10500.
  EXPECT_EQ(storage.statement->Row(1).balance, 10500);
  // A caller must ask hasBalance row by row, since a file with a balance column can still have
  // rows without one.
  EXPECT_FALSE(storage.statement->Row(2).hasBalance);
}

}  // namespace
}  // namespace tarvelonix
