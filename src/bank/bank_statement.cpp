// BankStatement::Read: the columns found by the header row, then every row
// read, each fault told where it stands.
#include "bank/bank_statement.h"

#include <ostream>

#include "bank/bank_code.h"

namespace tarvelonix {

namespace {

// Both marks lie past the last index a row can have, 31, so `column < NoColumn` is the test for a
// column that was found.
constexpr std::size_t NoColumn = MaxBankColumns;
// Kept apart from NoColumn because a column asked for and not found is a fault, while an absent
// optional one, such as the balance, is not.
constexpr std::size_t NamedColumnMissing = MaxBankColumns + 1;

// The usual header names of each column, compared without letter case.
constexpr std::string_view DateNames[] = {"date", "booking date", "transaction date",
                                          "posting date", "value date"};
// In each of these lists the order is the preference: with both a Memo and a Payee column, Payee
// is taken wherever it stands.
constexpr std::string_view DescriptionNames[] = {"description", "payee", "memo", "details"};
constexpr std::string_view ReferenceNames[] = {"reference", "check number", "number", "check no.",
                                               "ref"};
constexpr std::string_view AmountNames[] = {"amount"};
constexpr std::string_view DebitNames[] = {"debit", "withdrawal", "withdrawals"};
constexpr std::string_view CreditNames[] = {"credit", "deposit", "deposits"};
constexpr std::string_view BalanceNames[] = {"balance", "running balance"};
// SameName refuses an empty name, so this list finds nothing and the code column is set by --code
// alone.
constexpr std::string_view NoNames[] = {""};

// Changes A to Z only, so the bytes of accented UTF-8 letters must match exactly.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// An empty name matches nothing, not even an empty header field, so a column without a header can
// be chosen only by its number.
bool SameName(std::string_view header, std::string_view name) {
  header = Trimmed(header);
  name = Trimmed(name);
  if (header.size() != name.size() || name.empty()) return false;
  for (std::size_t i = 0; i < header.size(); ++i) {
    if (Lower(header[i]) != Lower(name[i])) return false;
  }
  return true;
}

// Decides whether an option's value is a number or a name: a header that reads "2024" cannot be
// named, since the value is taken as a column number.
bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

// A field's text in a message: control bytes shown as "?", at most 40 bytes.
void TellText(std::ostream& out, std::string_view text) {
  text = Trimmed(text);
  const std::size_t shown = text.size() > 40 ? WholeCharacterCut(text, 40) : text.size();
  for (std::size_t i = 0; i < shown; ++i) {
    // Without the cast, a platform whose char is signed would see bytes from 0x80 up as negative,
    // and so show UTF-8 letters as "?".
    const auto byte = static_cast<unsigned char>(text[i]);
    out << (byte < 0x20 || byte == 0x7F ? '?' : text[i]);
  }
  if (shown < text.size()) out << "...";
}

// Counts the faults as they are told, so that the number BankStatement::Read returns matches the
// lines written. A caller of Begin must end the line itself, and must call it once for each fault.
class FaultTeller {
 public:
  FaultTeller(std::ostream& out, std::string_view name) : out_(out), name_(name) {}
  // NAME:LINE:COLUMN: then the field's text where one is given, then why.
  std::ostream& Begin(FilePlace place) {
    ++count_;
    return out_ << name_ << ':' << place.line << ':' << place.column << ": ";
  }
  void Tell(FilePlace place, std::string_view text) { Begin(place) << text << '\n'; }
  void TellField(FilePlace place, std::string_view field, std::string_view text) {
    std::ostream& out = Begin(place);
    TellText(out, field);
    out << ": " << text << '\n';
  }
  std::int32_t Count() const { return count_; }

 private:
  std::ostream& out_;
  std::string_view name_;
  std::int32_t count_ = 0;
};

// The column the option names, or the first of the usual names the header
// has; NoColumn when none, NamedColumnMissing when the option names none.
template <std::size_t N>
std::size_t FindColumn(const CsvTable& table, const std::optional<std::string_view>& given,
                       const std::string_view (&names)[N]) {
  const CsvRow& header = table.Header();
  if (given) {
    if (AllDigits(*given)) {
      std::size_t number = 0;
      // No more than four digits are summed, and a longer number is refused below. Under a header
      // of 8 fields "3" gives index 2, while "0" and "9" give NamedColumnMissing.
      for (const char c : given->substr(0, 4)) {
        number = number * 10 + static_cast<std::size_t>(c - '0');
      }
      if (given->size() <= 4 && number >= 1 && number <= header.fieldCount) return number - 1;
      return NamedColumnMissing;
    }
    for (std::size_t c = 0; c < header.fieldCount; ++c) {
      if (SameName(table.Field(0, c), *given)) return c;
    }
    return NamedColumnMissing;
  }
  // Names outside, columns inside: the other way round, the leftmost column would win over the
  // preferred name.
  for (const std::string_view name : names) {
    for (std::size_t c = 0; c < header.fieldCount; ++c) {
      if (SameName(table.Field(0, c), name)) return c;
    }
  }
  return NoColumn;
}

// Indexes from 0, or one of the two marks above. A code column, when given, rules out both
// reference and description as the source of the code.
struct Columns {
  std::size_t date = NoColumn;
  std::size_t code = NoColumn;         // given by --code
  std::size_t reference = NoColumn;    // found by name
  std::size_t description = NoColumn;  // found by name
  std::size_t amount = NoColumn;
  std::size_t debit = NoColumn;
  std::size_t credit = NoColumn;
  std::size_t balance = NoColumn;
};

// An amount column's field of one row: nothing, or its cents; a fault told.
struct FieldAmount {
  bool present = false;
  bool faulty = false;
  Cents cents = 0;
};

// Tells the fault itself, so a caller that sees `faulty` must not tell another for the same field.
// Neither flag set means that the field is blank.
FieldAmount AmountField(const CsvTable& table, std::int32_t row, std::size_t column,
                        bool decimalComma, FaultTeller& faults) {
  FieldAmount result;
  const std::string_view text = table.Field(row, column);
  const BankAmount amount = ReadBankAmount(text, decimalComma);
  if (amount.blank) return result;
  if (!amount.fault.empty()) {
    faults.TellField(table.PlaceOf(row, column), text, amount.fault);
    result.faulty = true;
    return result;
  }
  result.present = true;
  result.cents = amount.cents;
  return result;
}

}  // namespace

// Leading zeros pass, so "0003" is column 3, but "0" and "000" are refused, as is "12345". The
// upper end is checked against the header later, in FindColumn.
std::string_view ColumnOptionFault(std::string_view value) {
  if (Trimmed(value).empty()) return "a column is named by its header or its number from 1";
  if (AllDigits(value) &&
      (value.size() > 4 || value.find_first_not_of('0') == std::string_view::npos)) {
    return "a column number runs from 1 to 9999";
  }
  return {};
}

// Settles the columns first and stops there on any fault, since the rows could not be read by
// them. Then one pass over the dates finds the day order and a second fills rows_. A fault in a
// row does not end that pass, so one run tells the faults of all rows.
std::int32_t BankStatement::Read(std::string_view bytes, std::string_view name,
                                 const BankOptions& options, CsvTable& table, std::ostream& out) {
  rowCount_ = 0;
  hasBalanceColumn_ = false;
  FaultTeller faults(out, name);
  if (const std::optional<CsvFault> fault = table.Read(bytes, options.csv)) {
    faults.Tell(fault->place, fault->reason);
    return faults.Count();
  }
  const FilePlace headerPlace{table.Header().line, 1};
  Columns columns;
  // Wraps FindColumn to tell what went wrong: a column asked for and missing, or a name that two
  // columns share. A mark is still returned, and the fault count stops the reading later.
  const auto find = [&](const std::optional<std::string_view>& given, const auto& names,
                        std::string_view option) {
    const std::size_t found = FindColumn(table, given, names);
    if (found == NamedColumnMissing) {
      std::ostream& told = faults.Begin(headerPlace);
      told << option << ' ';
      TellText(told, *given);
      told << ": the header row has no such column\n";
    }
    // A column found by its name is the one of that name only.
    if (found < NoColumn && !(given && AllDigits(*given))) {
      // FindColumn gives the leftmost match, so a second column of the same name can stand only to
      // its right. A column chosen by number skips this, which is how the user settles a doubled
      // name.
      for (std::size_t c = found + 1; c < table.Header().fieldCount; ++c) {
        if (!SameName(table.Field(0, c), table.Field(0, found))) continue;
        std::ostream& told = faults.Begin(headerPlace);
        TellText(told, table.Field(0, found));
        told << ": columns " << found + 1 << " and " << c + 1
             << " have this name: name one by its number with " << option << '\n';
        break;
      }
    }
    return found;
  };
  columns.date = find(options.dateColumn, DateNames, "--date");
  columns.code = find(options.codeColumn, NoNames, "--code");
  // Searched without `find`, so a doubled name here is no fault and its leftmost column serves.
  columns.reference = FindColumn(table, std::nullopt, ReferenceNames);
  columns.description = FindColumn(table, std::nullopt, DescriptionNames);
  columns.balance = find(options.balanceColumn, BalanceNames, "--balance");
  // Either of --debit and --credit turns the amount search off, so an Amount column in the same
  // file does not compete with them.
  const bool separateGiven = options.debitColumn || options.creditColumn;
  if (!separateGiven) columns.amount = find(options.amountColumn, AmountNames, "--amount");
  // An --amount that names no column leaves NamedColumnMissing, not NoColumn, so debit and credit
  // are not tried in its place and only the one fault is told.
  if (separateGiven || (columns.amount == NoColumn && !options.amountColumn)) {
    columns.debit = find(options.debitColumn, DebitNames, "--debit");
    columns.credit = find(options.creditColumn, CreditNames, "--credit");
  }
  if (columns.date == NoColumn) faults.Tell(headerPlace, "no date column: name it with --date");
  const bool separate = columns.amount == NoColumn;
  if (separate && (columns.debit == NoColumn || columns.credit == NoColumn) &&
      !options.amountColumn) {
    faults.Tell(headerPlace,
                "no amount column: name it with --amount, or with --debit and --credit");
  }
  if (faults.Count() > 0) return faults.Count();
  hasBalanceColumn_ = columns.balance < NoColumn;

  // Without a format, the dates that show their order (a number above 12)
  // decide it for those that do not.
  DayOrder order = DayOrder::Unknown;
  if (options.dateFormat.empty()) {
    // 03/14/2024 shows the month first, 14/03/2024 the day first. When the file holds both kinds,
    // or neither, the order stays Unknown rather than going by the majority.
    bool dayFirst = false;
    bool monthFirst = false;
    for (std::int32_t r = 1; r <= table.RowCount(); ++r) {
      const DayOrder said = OrderSaidBy(table.Field(r, columns.date));
      dayFirst = dayFirst || said == DayOrder::DayFirst;
      monthFirst = monthFirst || said == DayOrder::MonthFirst;
    }
    if (dayFirst != monthFirst) order = dayFirst ? DayOrder::DayFirst : DayOrder::MonthFirst;
  }

  for (std::int32_t r = 1; r <= table.RowCount(); ++r) {
    BankRow& row = rows_[static_cast<std::size_t>(r)];
    // The array outlives a reading, so values from an earlier file would otherwise remain in the
    // fields not set below.
    row = BankRow{};
    row.line = table.Row(r).line;
    const CsvRow& held = table.Row(r);
    const std::uint32_t headerFields = table.Header().fieldCount;
    // Empty fields past the header's are a trailing delimiter some banks write.
    bool extraText = false;
    // Under a header of 4 fields, "a,b,c,d," has a blank fifth and passes, while "a,b,c,d,e" is a
    // fault.
    for (std::size_t c = headerFields; c < held.fieldCount; ++c) {
      extraText = extraText || !Trimmed(table.Field(r, c)).empty();
    }
    if (extraText) {
      std::ostream& told = faults.Begin(table.PlaceOf(r, headerFields));
      told << "a row of " << held.fieldCount << " fields under a header of " << headerFields
           << ": a delimiter inside an unquoted field?\n";
      // A stray delimiter shifts the fields after it, so the date and amount would be taken from
      // the wrong places and tell misleading faults.
      continue;
    }
    // CsvTable::Field gives an empty text for a column past the row's end, so this test is what
    // tells a row cut short from a field left blank.
    const auto lacks = [&](std::size_t column, std::string_view what) {
      if (column < held.fieldCount) return false;
      std::ostream& told = faults.Begin({held.line, 1});
      told << "the row has no " << what << " field (column " << column + 1 << ")\n";
      return true;
    };

    if (!lacks(columns.date, "date")) {
      const std::string_view text = table.Field(r, columns.date);
      const BankDate date = ReadBankDate(text, options.dateFormat, order);
      if (!date.fault.empty()) {
        faults.TellField(table.PlaceOf(r, columns.date), text, date.fault);
      } else {
        row.date = LedgerDateOf(date.date);
        row.day = DayNumber(date.date);
      }
    }

    if (!separate) {
      if (!lacks(columns.amount, "amount")) {
        const FieldAmount amount =
            AmountField(table, r, columns.amount, options.decimalComma, faults);
        // A faulty field has been told by AmountField already.
        if (!amount.present && !amount.faulty) {
          faults.Tell(table.PlaceOf(r, columns.amount), "no amount");
        }
        // The sign moves into the letter: -1250 cents becomes D with 1250. Zero counts as money
        // in.
        row.letter = amount.cents < 0 ? DebitMark : CreditMark;
        row.cents = amount.cents < 0 ? -amount.cents : amount.cents;
      }
    } else if (!lacks(columns.debit, "debit") && !lacks(columns.credit, "credit")) {
      const FieldAmount debit = AmountField(table, r, columns.debit, options.decimalComma, faults);
      const FieldAmount credit =
          AmountField(table, r, columns.credit, options.decimalComma, faults);
      // A zero in the other column says the same as a blank one.
      const bool debitHolds = debit.present && debit.cents != 0;
      const bool creditHolds = credit.present && credit.cents != 0;
      if (debitHolds && creditHolds) {
        faults.Tell(table.PlaceOf(r, columns.debit),
                    "both the debit and the credit column hold an amount");
      } else if (!debitHolds && !creditHolds && !debit.faulty && !credit.faulty) {
        // Zeros alone are an amount of 0, not a missing one. The letter follows the column that
        // holds the zero, and is D when both do.
        if (debit.present || credit.present) {
          row.letter = debit.present ? DebitMark : CreditMark;
        } else {
          faults.Tell(table.PlaceOf(r, columns.debit),
                      "no amount in the debit or the credit column");
        }
      } else {
        row.letter = debitHolds ? DebitMark : CreditMark;
        const Cents cents = debitHolds ? debit.cents : credit.cents;
        // The column gives the direction, so a sign is dropped: -4000 in the debit column is D
        // with 4000.
        row.cents = cents < 0 ? -cents : cents;
      }
    }

    std::string_view source;
    // With --code given, a blank field there does not fall back to the reference or the
    // description.
    if (columns.code < NoColumn) {
      source = table.Field(r, columns.code);
    } else {
      // Trimmed first, so that a reference made of blanks counts as empty and the description is
      // used.
      if (columns.reference < NoColumn) source = Trimmed(table.Field(r, columns.reference));
      if (source.empty() && columns.description < NoColumn) {
        source = table.Field(r, columns.description);
      }
    }
    // Needs the letter, so it must come after the amount is read.
    row.code = BankCode(row.letter, source);

    // A row too short for the balance is no fault. Like a blank balance, it leaves hasBalance
    // false.
    if (hasBalanceColumn_ && columns.balance < held.fieldCount) {
      const FieldAmount balance =
          AmountField(table, r, columns.balance, options.decimalComma, faults);
      row.hasBalance = balance.present;
      row.balance = balance.cents;
    }
  }
  // Set even when rows had faults, so the returned count, not RowCount, shows whether the rows can
  // be used.
  rowCount_ = table.RowCount();
  return faults.Count();
}

}  // namespace tarvelonix
