// The rows of a bank's file as the ledger would take them: the date, the
// letter and amount, the code, and the balance where the bank gives one.
// Import and reconcile read a file the same way, through this.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string_view>

#include "bank/bank_amount.h"
#include "bank/bank_date.h"
#include "bank/csv_table.h"
#include "text/ledger_format.h"

namespace tarvelonix {

// How to read the file, from the command line. A column is a header name
// (any letter case, blanks around ignored) or a number from 1.
struct BankOptions {
  CsvOptions csv;
  std::string_view encoding;  // empty: UTF-8, or UTF-16 by its byte-order mark
  bool decimalComma = false;
  std::string_view dateFormat;  // empty: the forms that show the day order
  std::optional<std::string_view> dateColumn;
  std::optional<std::string_view> codeColumn;
  std::optional<std::string_view> amountColumn;
  std::optional<std::string_view> debitColumn;
  std::optional<std::string_view> creditColumn;
  std::optional<std::string_view> balanceColumn;
  bool readBalance = true;  // false where the program has no use for the bank's balances
  // The column that says which way the money went, beside an unsigned
  // amount, and the marks it uses besides the known ones.
  std::optional<std::string_view> directionColumn;
  std::optional<std::string_view> debitMark;
  std::optional<std::string_view> creditMark;
  // Rows passed over: COL=TEXT, a row whose field in COL is TEXT (any
  // letter case, blanks around ignored); and rows at the file's end.
  std::array<std::string_view, MaxSkipRowRules> skipRows{};
  std::size_t skipRowCount = 0;
  std::int32_t skipEnd = 0;
  // Rows dated outside these days (DayNumber) are passed over, and counted.
  std::optional<std::int32_t> fromDay;
  std::optional<std::int32_t> throughDay;
  // Rows dated after this day are passed over without a word: the
  // reconcile's --through, after which nothing counts.
  std::optional<std::int32_t> uncountedAfterDay;
};

// One row as the ledger would take it. Every field is zero until the row is
// read, so that a table of rows takes no room in the program's file.
struct BankRow {
  std::int32_t line = 0;
  EntryDate date;
  std::int32_t day = 0;  // DayNumber of the date
  // The time of day the bank gives, in seconds, for the order of one day's rows.
  bool hasTime = false;
  std::int32_t secondOfDay = 0;
  char letter = 0;  // C money in, D money out
  // HeldAmount(cents): what an entry of the ledger is compared with, worked
  // out once as the row is read (beside the letter, where it takes no room).
  Amount held = 0;
  Cents cents = 0;  // the amount, never negative
  TransactionCode code;
  // The code is the bank's own reference (a payment's or a contract's
  // number), never a check's number, though it be digits alone.
  bool codeIsReference = false;
  bool hasBalance = false;
  Cents balance = 0;
};

// The rows a --skip-row rule passed over between two rows read, in the
// file's order, as the bank's balances run across them: the first and the
// last of them that shows a balance (its line, its balance, its own amount,
// and the amounts of the rows passed over before the first and after the
// last), and the sum of all their amounts; money in positive.
struct PassedRows {
  bool hasBalance = false;
  std::int32_t firstLine = 0;
  Cents firstBalance = 0;
  Cents firstOwn = 0;
  Cents beforeFirst = 0;
  std::int32_t lastLine = 0;
  Cents lastBalance = 0;
  Cents lastOwn = 0;
  Cents afterLast = 0;
  Cents total = 0;

  void Append(std::int32_t line, Cents amount, std::optional<Cents> balance);
};

class BankStatement {
 public:
  std::int32_t RowCount() const { return rowCount_; }
  const BankRow& Row(std::int32_t index) const { return rows_[static_cast<std::size_t>(index)]; }
  bool HasBalanceColumn() const { return hasBalanceColumn_; }
  // The rows passed over by a --skip-row rule after row index - 1 and
  // before row `index`, where nothing else stands between the two; else
  // nullptr.
  const PassedRows* PassedBefore(std::int32_t index) const;

  // Reads the rows of the file's text as it arrives, keeping only those
  // the options choose; each fault is one line "NAME:LINE:COLUMN: TEXT" on
  // `faults`, every row's faults told. Returns the number of faults; with
  // any, the rows are not to be used. Text that stopped where no place is
  // to be told (a read of the file failed) counts as one fault, told by its
  // source. The table is the reader's scratch storage.
  std::int32_t Read(TextSource& text, std::string_view name, const BankOptions& options,
                    CsvTable& table, std::ostream& faults);
  // The same of UTF-8 text held whole.
  std::int32_t Read(std::string_view bytes, std::string_view name, const BankOptions& options,
                    CsvTable& table, std::ostream& faults);

  // What the reading keeps of each of the file's last rows, for --skip-end:
  // how it passed a row over, and the date orders its date fits.
  struct LastRow {
    std::uint8_t passed = 0;
    std::uint8_t fits = 0;
  };
  // Rows passed over by a rule as the file was read, between the rows of
  // ordinals `afterOrdinal` and `beforeOrdinal`, both held then.
  struct PassedGap {
    PassedRows rows;
    std::int32_t afterOrdinal = 0;
    std::int32_t beforeOrdinal = 0;
  };
  struct PassedGaps {
    std::array<PassedGap, MaxBankRows + 1> gap{};
    std::int32_t count = 0;
  };

  // What the ledger makes of the rows read otherwise than the bank wrote
  // them, one line each on `out`: "NAME:LINE: 1234567.89 is kept as
  // 1234568.00" for an amount its single precision changes, and a warning
  // when no column gives the codes.
  void TellLedgerChanges(std::string_view name, std::ostream& out) const;

 private:
  std::array<BankRow, MaxBankRows + 1> rows_{};
  // The table's row each row was read from: rows passed over have none.
  std::array<std::int32_t, MaxBankRows + 1> tableRows_{};
  std::array<LastRow, MaxSkipEndRows + 1> lastRows_{};
  PassedGaps gaps_;
  // The gap before each row, as its index in gaps_ plus one; 0 for none.
  std::array<std::int32_t, MaxBankRows + 1> gapBefore_{};
  // Which gap stands before each row read, once they are read.
  void FindGaps(const CsvTable& table);

  std::int32_t rowCount_ = 0;
  bool hasBalanceColumn_ = false;
  bool hasCodeColumn_ = false;
};

// The option value of a column as usable, or why not (an empty name, 0).
std::string_view ColumnOptionFault(std::string_view value);

// Whether two marks of a direction column are read as one word: blanks
// around them and letter case aside, as a field is matched against a mark.
bool SameMark(std::string_view a, std::string_view b);

}  // namespace tarvelonix
