// TakeBankOption and the options' help.
#include "bank/bank_options.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "bank/bank_encoding.h"

namespace tarvelonix {

// Turns the bank options of a command line, one name and value at a time, into a BankOptions, then
// judges the set as a whole. TakeBankOption checks a value by itself and stores it;
// CheckBankOptions belongs after the last one is taken, since a conflict shows only once both
// sides are in. The name lists in the header feed IsBankOption and the two joining functions,
// while the branches of TakeBankOption and this help text repeat the names by hand, so a new
// option needs all three. Column and mark values are kept as views, so the caller's text must
// outlive the options.
const std::string_view BankOptionsHelp =
    "  --options FILE          options one a line, as here (# comments); those on\n"
    "                          the command line win\n"
    "  --encoding NAME         the file's encoding as iconv names it: latin1, cp1252,\n"
    "                          UTF-16LE ... (UTF-8, or UTF-16 by its byte-order mark)\n"
    "  --delimiter C           the field delimiter: one character, or tab (,)\n"
    "  --decimal-comma         amounts as 1.234,56: a comma before the cents\n"
    "  --skip N                lines before the header row to pass over\n"
    "  --skip-row COL=TEXT     pass over the rows whose COL holds TEXT (any case),\n"
    "                          such as Status=Pending; again for more\n"
    "  --skip-end N            rows at the file's end to pass over (a total)\n"
    "  --no-header             no header row: the first line is a row, each column\n"
    "                          named by its number\n"
    "  --date-format FMT       the dates' form: %Y %y %m %d %b %H %M %S and other\n"
    "                          characters\n"
    "  --date COL              the date column (Date, Booking date)\n"
    "  --code COL              the column the code is made from (Reference, Check\n"
    "                          number, Number; else Description, Payee, Memo, Details)\n"
    "  --amount COL            a signed amount: negative is a debit (Amount)\n"
    "  --debit COL             money out (Debit, Withdrawal)\n"
    "  --credit COL            money in (Credit, Deposit); --debit or --credit alone\n"
    "                          for a file of one direction\n"
    "  --direction COL         the column that says which way each --amount went:\n"
    "                          D/C, DR/CR, Debit/Credit, Af/Bij, S/H, Soll/Haben,\n"
    "                          Withdrawal/Deposit, -/+\n"
    "  --debit-mark TEXT       the bank's own word for money out in that column\n"
    "  --credit-mark TEXT      the bank's own word for money in\n"
    "  --balance COL           the balance after each row (Balance)\n"
    "                          COL is a header name or a column number from 1\n";

// A value found wrong is answered before anything is stored, so a fault leaves `options` as it
// was. An option given again overwrites its earlier value, except --skip-row, which adds a rule.
// The two options that stand alone ignore `value`.
Checked<> TakeBankOption(std::string_view name, std::string_view value, BankOptions& options) {
  // Judges only the form of the name: "3" and "Amount" pass, a blank, "0" or "12345" do not.
  // Whether the header has such a column is told when the file is read.
  const auto column = [&](std::optional<std::string_view>& into) -> Checked<> {
    const std::string_view fault = ColumnOptionFault(value);
    if (!fault.empty())
      return Wrong{std::string(name) + " " + std::string(value) + ": " + std::string(fault)};
    into = value;
    return Done{};
  };
  const auto mark = [&](std::optional<std::string_view>& into) -> Checked<> {
    // SameWord trims both sides and matches no empty word, so a blank mark could never match a
    // field.
    if (value.find_first_not_of(" \t") == std::string_view::npos) {
      return Wrong{std::string(name) + " takes the text the direction column holds"};
    }
    into = value;
    return Done{};
  };
  if (name == "--decimal-comma") {
    options.decimalComma = true;
    return Done{};
  }
  if (name == "--encoding") {
    const std::string fault = EncodingFault(value);
    if (!fault.empty()) return Wrong{"--encoding " + std::string(value) + ": " + fault};
    options.encoding = value;
    return Done{};
  }
  if (name == "--no-header") {
    options.csv.noHeader = true;
    return Done{};
  }
  if (name == "--delimiter") {
    // Rewritten before the length test below, which would refuse the three characters of the word
    // and the two of the escape.
    if (value == "tab" || value == "\\t") value = "\t";
    // The length is in bytes: a character that takes two or more in UTF-8 is refused too.
    if (value.size() != 1 || value[0] == '"' || value[0] == '\r' || value[0] == '\n') {
      return Wrong{"--delimiter takes one character other than a quote or a line end, or tab"};
    }
    options.csv.delimiter = value[0];
    return Done{};
  }
  if (name == "--skip" || name == "--skip-end") {
    std::int32_t lines = 0;
    // Four digits at most keep the number within MaxSkipEndRows, on which RowChooser's ring of
    // last rows depends: a larger --skip-end would reach rows already overwritten there. A sign is
    // refused, and so is "00012", though "0012" is 12.
    if (value.empty() || value.size() > 4 ||
        value.find_first_not_of("0123456789") != std::string_view::npos) {
      return Wrong{std::string(name) + " takes a number of lines from 0 to 9999, not " +
                   std::string(value)};
    }
    for (const char c : value) lines = lines * 10 + (c - '0');
    (name == "--skip" ? options.csv.skip : options.skipEnd) = lines;
    return Done{};
  }
  if (name == "--skip-row") {
    // The first equals sign parts the rule: "3=a=b" is column 3 with the text "a=b". A header name
    // that holds one itself has to be given by its number. An empty text is allowed and matches
    // blank fields.
    const std::size_t equals = value.find('=');
    if (equals == std::string_view::npos) {
      return Wrong{
          "--skip-row takes COL=TEXT, the column and the text of the rows to pass over, not " +
          std::string(value)};
    }
    const std::string_view fault = ColumnOptionFault(value.substr(0, equals));
    if (!fault.empty()) {
      return Wrong{"--skip-row " + std::string(value) + ": " + std::string(fault)};
    }
    // Tested before the write below, since the rules sit in an array of fixed size.
    if (options.skipRowCount == options.skipRows.size()) {
      return Wrong{"--skip-row given more than " + std::to_string(MaxSkipRowRules) + " times"};
    }
    // Kept whole: the reading parts it again at the first equals sign and relies on one being
    // there.
    options.skipRows[options.skipRowCount++] = value;
    return Done{};
  }
  if (name == "--date-format") {
    const std::string_view fault = DateFormatFault(value);
    if (!fault.empty()) {
      return Wrong{"--date-format " + std::string(value) + ": " + std::string(fault)};
    }
    options.dateFormat = value;
    return Done{};
  }
  if (name == "--date") return column(options.dateColumn);
  if (name == "--code") return column(options.codeColumn);
  if (name == "--amount") return column(options.amountColumn);
  if (name == "--debit") return column(options.debitColumn);
  if (name == "--credit") return column(options.creditColumn);
  if (name == "--balance") return column(options.balanceColumn);
  if (name == "--direction") return column(options.directionColumn);
  if (name == "--debit-mark") return mark(options.debitMark);
  if (name == "--credit-mark") return mark(options.creditMark);
  // A name added to the lists in the header without a branch above ends here.
  return Wrong{"unknown option " + std::string(name)};
}

namespace {

// N is deduced from the array, so one body serves both lists, whose lengths differ. The program's
// own names come first.
template <std::size_t N>
std::vector<std::string_view> Joined(std::initializer_list<std::string_view> own,
                                     const std::string_view (&bank)[N]) {
  std::vector<std::string_view> names(own);
  names.insert(names.end(), std::begin(bank), std::end(bank));
  return names;
}

}  // namespace

// The match is exact, dashes and letter case included.
bool IsBankOption(std::string_view name) {
  return std::find(std::begin(BankFlagOptions), std::end(BankFlagOptions), name) !=
             std::end(BankFlagOptions) ||
         std::find(std::begin(BankValueOptions), std::end(BankValueOptions), name) !=
             std::end(BankValueOptions);
}

std::vector<std::string_view> WithBankFlags(std::initializer_list<std::string_view> own) {
  return Joined(own, BankFlagOptions);
}

std::vector<std::string_view> WithBankValues(std::initializer_list<std::string_view> own) {
  return Joined(own, BankValueOptions);
}

// Answers the first conflict found. It sees only what was given, not the columns a header turns
// out to have; FindColumns tells the conflicts that arise from those.
Checked<> CheckBankOptions(const BankOptions& options) {
  // With both given, FindColumns would take the debit and credit columns and leave --amount unread
  // without a word.
  if (options.amountColumn && (options.debitColumn || options.creditColumn)) {
    return Wrong{"--amount, or --debit and --credit: not both"};
  }
  if (options.directionColumn && (options.debitColumn || options.creditColumn)) {
    return Wrong{"--direction goes with an --amount column, not with --debit or --credit"};
  }
  // A row's letter is set from these marks only through the direction column, so without one they
  // would change no row.
  if ((options.debitMark || options.creditMark) && !options.directionColumn) {
    return Wrong{
        "--debit-mark and --credit-mark name the marks of the --direction column: give it"};
  }
  // One word for both: every row of it would be read as a debit.
  if (options.debitMark && options.creditMark &&
      SameMark(*options.debitMark, *options.creditMark)) {
    return Wrong{"--debit-mark " + std::string(*options.debitMark) + " and --credit-mark " +
                 std::string(*options.creditMark) + " are one mark: each names its own word"};
  }
  // No day lies between them: every row would be passed over, and the
  // answers enter nothing, as if the file had no row.
  // (The reconcile's --through is the day after which no row counts.)
  const std::optional<std::int32_t> through =
      options.throughDay ? options.throughDay : options.uncountedAfterDay;
  // Equal days pass, as both ends are included: from day 10 through day 10 reads one day, from 10
  // through 9 is refused.
  if (options.fromDay && through && *options.fromDay > *through) {
    return Wrong{
        "--from is after --through: no day lies between them (given the other way round?)"};
  }
  return Done{};
}

}  // namespace tarvelonix
