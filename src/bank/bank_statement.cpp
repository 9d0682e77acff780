// BankStatement::Read: the columns found by the header row, then every row
// read, each fault told where it stands.
#include "bank/bank_statement.h"

#include <algorithm>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>

#include "bank/bank_code.h"

namespace tarvelonix {

namespace {

// Both marks lie past the last index a row can have, 31, so `column < NoColumn` is the test for a
// column that was found.
constexpr std::size_t NoColumn = MaxBankColumns;
// Kept apart from NoColumn because a column asked for and not found is a fault, while an absent
// optional one, such as the balance, is not.
constexpr std::size_t NamedColumnMissing = MaxBankColumns + 1;

// The usual header names of each column, compared without letter case (a
// currency after the name in parentheses, "Amount (EUR)", passed over); the
// first name the header has is the column.
constexpr std::string_view DateNames[] = {"date",
                                          "booking date",
                                          "transaction date",
                                          "posting date",
                                          "posted date",
                                          "buchungstag",
                                          "buchungsdatum",
                                          "datum",
                                          "date opération",
                                          "date operation",
                                          "date de valeur",
                                          "fecha",
                                          "fecha operación",
                                          "fecha valor",
                                          "data",
                                          "data operazione",
                                          "data contabile",
                                          "value date",
                                          "valuta",
                                          "wertstellung",
                                          "data valuta"};
constexpr std::string_view DescriptionNames[] = {"description",
                                                 "payee",
                                                 "memo",
                                                 "details",
                                                 "booking text",
                                                 "transaction description",
                                                 "verwendungszweck",
                                                 "buchungstext",
                                                 "beschreibung",
                                                 "omschrijving",
                                                 "naam / omschrijving",
                                                 "mededelingen",
                                                 "libellé",
                                                 "libelle",
                                                 "descripción",
                                                 "descripcion",
                                                 "concepto",
                                                 "descrizione",
                                                 "causale",
                                                 "text"};
constexpr std::string_view ReferenceNames[] = {
    "reference", "check number", "number",           "check no.",  "ref",        "referenz",
    "kenmerk",   "référence",    "reference number", "referencia", "riferimento"};
// Of those, the names of a check's number; the others name the bank's own
// reference, which a standing order repeats month after month.
constexpr std::string_view CheckNumberNames[] = {"check number", "number", "check no."};
// A column of the currency each row is in, as a multi-currency account's
// export has: the ledger holds one, so a second is refused.
constexpr std::string_view CurrencyNames[] = {"currency", "currency code", "ccy",    "währung",
                                              "waehrung", "devise",        "moneda", "divisa",
                                              "munt",     "muntsoort"};
constexpr std::string_view AmountNames[] = {"amount",  "betrag",  "bedrag", "montant",
                                            "importe", "importo", "umsatz"};
constexpr std::string_view DebitNames[] = {
    "debit",     "withdrawal", "withdrawals", "debit amount", "money out", "paid out", "soll",
    "belastung", "débit",      "debe",        "cargo",        "addebiti",  "uscite"};
constexpr std::string_view CreditNames[] = {
    "credit",     "deposit", "deposits", "credit amount", "money in",  "paid in", "haben",
    "gutschrift", "crédit",  "haber",    "abono",         "accrediti", "entrate"};
constexpr std::string_view BalanceNames[] = {"balance", "running balance", "saldo", "kontostand",
                                             "solde"};
// SameName refuses an empty name, so this list finds nothing and the code column is set by --code
// alone.
constexpr std::string_view NoNames[] = {""};

// The words a direction column holds, without letter case: each debit word
// beside the credit word of its pair.
constexpr std::string_view DebitWords[] = {"d",    "dr",    "debit",      "af", "s",
                                           "soll", "debet", "withdrawal", "-"};
constexpr std::string_view CreditWords[] = {"c",     "cr",     "credit",  "bij", "h",
                                            "haben", "credit", "deposit", "+"};

// More rows than this, every one money in by a signed column, make a file
// of one direction more likely read wrong than right: it is warned of.
constexpr std::int32_t RowsOfOneSignWarned = 5;

// Changes A to Z only, so the bytes of accented UTF-8 letters must match exactly.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool SameWord(std::string_view text, std::string_view word) {
  text = Trimmed(text);
  word = Trimmed(word);
  if (text.size() != word.size() || word.empty()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (Lower(text[i]) != Lower(word[i])) return false;
  }
  return true;
}

// A header name is the name, or the name with a currency after it: "Amount (EUR)".
bool SameName(std::string_view header, std::string_view name) {
  if (SameWord(header, name)) return true;
  header = Trimmed(header);
  const std::size_t open = header.rfind(" (");
  return open != std::string_view::npos && header.back() == ')' &&
         SameWord(header.substr(0, open), name);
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
// A name the option gives is the header's whole.
template <std::size_t N>
std::size_t FindColumn(const CsvTable& table, const std::optional<std::string_view>& given,
                       const std::string_view (&names)[N], bool noHeader) {
  const CsvRow& header = table.Header();
  if (given) {
    if (AllDigits(*given)) {
      std::size_t number = 0;
      for (const char c : given->substr(0, 4)) {
        number = number * 10 + static_cast<std::size_t>(c - '0');
      }
      // Without a header, a row shorter than the column is told at the row.
      const std::size_t columns = noHeader ? MaxBankColumns : header.fieldCount;
      if (given->size() <= 4 && number >= 1 && number <= columns) return number - 1;
      return NamedColumnMissing;
    }
    for (std::size_t c = 0; c < header.fieldCount; ++c) {
      if (SameWord(table.Field(0, c), *given)) return c;
    }
    return NamedColumnMissing;
  }
  for (const std::string_view name : names) {
    for (std::size_t c = 0; c < header.fieldCount; ++c) {
      if (SameName(table.Field(0, c), name)) return c;
    }
  }
  return NoColumn;
}

struct Columns {
  std::size_t date = NoColumn;
  std::size_t code = NoColumn;         // given by --code
  std::size_t reference = NoColumn;    // found by name
  bool referenceIsCheck = false;       // the reference column holds check numbers
  std::size_t currency = NoColumn;     // found by name
  std::size_t description = NoColumn;  // found by name
  std::size_t amount = NoColumn;
  std::size_t debit = NoColumn;
  std::size_t credit = NoColumn;
  std::size_t balance = NoColumn;
  std::size_t direction = NoColumn;
  bool separate = false;  // debit and credit columns (one of them may be absent)
};

// An amount column's field of one row: nothing, or its cents; a fault told.
struct FieldAmount {
  bool present = false;
  bool faulty = false;
  bool signWritten = false;
  Cents cents = 0;
};

template <std::size_t N>
bool IsWordOf(std::string_view text, const std::string_view (&words)[N]) {
  for (const std::string_view word : words) {
    if (SameWord(text, word)) return true;
  }
  return false;
}

// DebitMark or CreditMark for a direction field, or 0 when it is neither.
char DirectionOf(std::string_view text, const BankOptions& options) {
  if (options.debitMark && SameWord(text, *options.debitMark)) return DebitMark;
  if (options.creditMark && SameWord(text, *options.creditMark)) return CreditMark;
  if (IsWordOf(text, DebitWords)) return DebitMark;
  if (IsWordOf(text, CreditWords)) return CreditMark;
  return 0;
}

// How the rows are read: the file's table, the options, the columns found,
// and where the faults go. Each step below is one pass of the reading.
struct Reading {
  const CsvTable& table;
  const BankOptions& options;
  FaultTeller& faults;
  std::ostream& notes;
  std::string_view name;
  Columns columns;
  DateOrders dateOrders = AnyDateOrder;
  std::string_view currency;  // the first written beside an amount
  std::int32_t currencyLine = 0;
  std::string_view columnCurrency = {};  // the first in the currency column
  std::int32_t columnCurrencyLine = 0;
  // Every amount of the debit column beside a credit column is written
  // negative: the minus is how the bank writes money out, not a reversal.
  bool debitsWrittenNegative = false;
  // The table's rows that are read, from 1 to keptCount; the rest passed over.
  std::int32_t* kept = nullptr;
  std::int32_t keptCount = 0;
  std::array<std::size_t, MaxSkipRowRules> skipColumns{};
};

// How a row the reading of the file let go was passed over.
enum Passed : std::uint8_t { NotPassed, PassedByRule, PassedOutside, PassedUncounted };

// What the reading gathers of the rows as they go by, the rows it lets go
// included: the date orders every date fits, and how many rows each rule
// passed over.
struct RowFacts {
  // Rows whose date fits not the order of bit b (0 for rows that show none).
  std::array<std::int32_t, 3> lacking{};
  std::int32_t byRule = 0;
  std::int32_t outside = 0;

  DateOrders Orders() const {
    DateOrders orders = 0;
    for (unsigned b = 0; b < lacking.size(); ++b) {
      if (lacking[b] == 0) orders |= 1U << b;
    }
    return orders & AnyDateOrder;
  }
  void Count(DateOrders fits, std::int32_t sign) {
    if (fits == 0) return;
    for (unsigned b = 0; b < lacking.size(); ++b) {
      if ((fits & (1U << b)) == 0) lacking[b] += sign;
    }
  }
};

// An amount column's field of one row: nothing, or its cents; a fault told.
// The first currency written beside an amount is the file's; another is a fault.
FieldAmount AmountField(Reading& reading, std::int32_t row, std::size_t column) {
  FieldAmount result;
  const CsvTable& table = reading.table;
  const std::string_view text = table.Field(row, column);
  const BankAmount amount = ReadBankAmount(text, reading.options.decimalComma);
  if (amount.blank) return result;
  if (!amount.fault.empty()) {
    reading.faults.TellField(table.PlaceOf(row, column), text, amount.fault);
    result.faulty = true;
    return result;
  }
  if (!amount.currency.empty()) {
    if (reading.currency.empty()) {
      reading.currency = amount.currency;
      reading.currencyLine = table.Row(row).line;
    } else if (amount.currency != reading.currency) {
      std::ostream& told = reading.faults.Begin(table.PlaceOf(row, column));
      TellText(told, text);
      told << ": an amount in ";
      TellText(told, amount.currency);
      told << " where line " << reading.currencyLine << " has ";
      TellText(told, reading.currency);
      told << ": the ledger holds one currency\n";
      result.faulty = true;
      return result;
    }
  }
  result.present = true;
  result.signWritten = amount.signWritten;
  result.cents = amount.cents;
  return result;
}

// A column named by its number, as the option gave it.
bool ByNumber(const std::optional<std::string_view>& given) { return given && AllDigits(*given); }

// Finds each column; the faults of the header told.
// A header of one field that holds another delimiter: the file's fields
// are parted by that one. True when told.
bool TellOtherDelimiter(Reading& reading) {
  const CsvTable& table = reading.table;
  const BankOptions& options = reading.options;
  if (options.csv.noHeader || table.Header().fieldCount != 1) return false;
  const std::string_view only = table.Field(0, 0);
  for (const char other : {';', '\t', ',', '|'}) {
    if (other == options.csv.delimiter || only.find(other) == std::string_view::npos) continue;
    const char quoted[] = {'\'', other, '\'', '\0'};
    const std::string_view named = other == '\t' ? std::string_view("tab") : quoted;
    reading.faults.Begin({table.Header().line, 1})
        << "the header row is one field; fields parted by "
        << (other == '\t' ? std::string_view("tabs") : named) << " are read with --delimiter "
        << named << '\n';
    return true;
  }
  return false;
}

// --no-header on a file whose first line names the columns. True when told.
bool TellHeaderNamesInFirstRow(Reading& reading) {
  const CsvTable& table = reading.table;
  const std::size_t column = reading.columns.date;
  if (!reading.options.csv.noHeader || column >= NoColumn || table.RowCount() == 0) return false;
  const std::string_view first = table.Field(1, column);
  for (const std::string_view date : DateNames) {
    if (!SameName(first, date)) continue;
    std::ostream& told = reading.faults.Begin(table.PlaceOf(1, column));
    TellText(told, first);
    told << ": a header name where a date should be: a file with a header row is read "
            "without --no-header\n";
    return true;
  }
  return false;
}

// No date column: with the line further down that holds header words, if
// one does, as a header after lines to pass over; true then, and nothing
// more of this header is worth telling.
bool TellNoDateColumn(Reading& reading) {
  const CsvTable& table = reading.table;
  const FilePlace headerPlace{table.Header().line, 1};
  if (reading.options.csv.noHeader) {
    reading.faults.Tell(headerPlace, "no date column: name it by its number with --date");
    return false;
  }
  for (std::int32_t r = 1; r <= table.RowCount() && r <= 50; ++r) {
    for (std::size_t c = 0; c < table.Row(r).fieldCount; ++c) {
      for (const std::string_view date : DateNames) {
        if (!SameName(table.Field(r, c), date)) continue;
        const std::int32_t later = table.Row(r).line;
        reading.faults.Begin(headerPlace)
            << "no date column here, but line " << later
            << " holds header names: pass over the lines before it with --skip " << later - 1
            << '\n';
        return true;
      }
    }
  }
  reading.faults.Tell(headerPlace, "no date column: name it with --date");
  return false;
}

// One column read as two things (the debit and the credit, the amount and
// its direction, a date that is the balance): every row would then be told
// wrong, where the options are what names it twice.
void TellColumnOfTwoRoles(Reading& reading) {
  const BankOptions& options = reading.options;
  const Columns& columns = reading.columns;
  struct Role {
    std::size_t column;
    const std::optional<std::string_view>& given;
    std::string_view option;
  };
  const Role roles[] = {
      {columns.date, options.dateColumn, "--date"},
      {columns.amount, options.amountColumn, "--amount"},
      {columns.debit, options.debitColumn, "--debit"},
      {columns.credit, options.creditColumn, "--credit"},
      {columns.balance, options.balanceColumn, "--balance"},
      {columns.direction, options.directionColumn, "--direction"},
  };
  const CsvTable& table = reading.table;
  const auto tell = [&](std::ostream& told, const Role& role) {
    if (role.given) {
      told << role.option << ' ';
      TellText(told, *role.given);
    } else {
      told << "the " << role.option.substr(2) << " column found by its name";
    }
  };
  for (std::size_t i = 0; i < std::size(roles); ++i) {
    for (std::size_t j = i + 1; j < std::size(roles); ++j) {
      if (roles[i].column >= NoColumn || roles[i].column != roles[j].column) continue;
      std::ostream& told = reading.faults.Begin({table.Header().line, 1});
      tell(told, roles[i]);
      told << " and ";
      tell(told, roles[j]);
      told << " are one column, number " << roles[i].column + 1
           << ": each names a column of its own\n";
      return;
    }
  }
}

void FindColumns(Reading& reading) {
  const CsvTable& table = reading.table;
  const BankOptions& options = reading.options;
  FaultTeller& faults = reading.faults;
  Columns& columns = reading.columns;
  const bool noHeader = options.csv.noHeader;
  const FilePlace headerPlace{table.Header().line, 1};
  if (TellOtherDelimiter(reading)) return;
  const auto find = [&](const std::optional<std::string_view>& given, const auto& names,
                        std::string_view option) {
    if (noHeader) {
      if (!given) return NoColumn;
      if (!AllDigits(*given)) {
        std::ostream& told = faults.Begin(headerPlace);
        told << option << ' ';
        TellText(told, *given);
        told << ": a file without a header row has its columns named by number\n";
        return NamedColumnMissing;
      }
    }
    const std::size_t found = FindColumn(table, given, names, noHeader);
    if (found == NamedColumnMissing) {
      std::ostream& told = faults.Begin(headerPlace);
      told << option << ' ';
      TellText(told, *given);
      told << ": the header row has no such column\n";
    }
    // A column found by its name is the one of that name only.
    if (found < NoColumn && !ByNumber(given)) {
      for (std::size_t c = found + 1; c < table.Header().fieldCount; ++c) {
        if (!SameWord(table.Field(0, c), table.Field(0, found))) continue;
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
  if (!noHeader) {
    columns.reference = FindColumn(table, std::nullopt, ReferenceNames, false);
    columns.referenceIsCheck =
        columns.reference < NoColumn &&
        FindColumn(table, std::nullopt, CheckNumberNames, false) == columns.reference;
    columns.description = FindColumn(table, std::nullopt, DescriptionNames, false);
    columns.currency = FindColumn(table, std::nullopt, CurrencyNames, false);
  }
  // A column the run does not use is not read: nothing in it can refuse the file.
  if (options.readBalance) columns.balance = find(options.balanceColumn, BalanceNames, "--balance");
  columns.direction = find(options.directionColumn, NoNames, "--direction");
  for (std::size_t i = 0; i < options.skipRowCount; ++i) {
    const std::string_view rule = options.skipRows[i];
    reading.skipColumns[i] = find(rule.substr(0, rule.find('=')), NoNames, "--skip-row");
  }
  const bool separateGiven = options.debitColumn || options.creditColumn;
  if (!separateGiven) columns.amount = find(options.amountColumn, AmountNames, "--amount");
  if (separateGiven) {
    // A file of one direction names its one column; the other is taken
    // where the header has it.
    columns.debit = find(options.debitColumn, DebitNames, "--debit");
    columns.credit = find(options.creditColumn, CreditNames, "--credit");
    columns.separate = true;
  } else if (columns.amount == NoColumn && !options.amountColumn) {
    columns.debit = find(std::nullopt, DebitNames, "--debit");
    columns.credit = find(std::nullopt, CreditNames, "--credit");
    columns.separate = columns.debit != NoColumn && columns.credit != NoColumn;
  }
  if (TellHeaderNamesInFirstRow(reading)) return;
  if (columns.date == NoColumn && TellNoDateColumn(reading)) return;
  if (columns.amount == NoColumn && !columns.separate && !options.amountColumn) {
    faults.Tell(headerPlace, noHeader
                                 ? "no amount column: name it by its number with --amount, or with "
                                   "--debit and --credit"
                                 : "no amount column: name it with --amount, or with --debit and "
                                   "--credit (one of them alone for a file of one direction)");
  }
  if (columns.direction < NoColumn && columns.separate) {
    faults.Tell(headerPlace,
                "--direction says which way an --amount column's money went: not "
                "with --debit or --credit");
    return;
  }
  TellColumnOfTwoRoles(reading);
}

// A header row that reads as a row: the first transaction would be lost.
void CheckHeaderIsNoRow(Reading& reading) {
  const BankOptions& options = reading.options;
  if (options.csv.noHeader) return;
  const CsvTable& table = reading.table;
  const Columns& columns = reading.columns;
  const auto tell = [&](std::size_t column, std::string_view what) {
    std::ostream& told = reading.faults.Begin(table.PlaceOf(0, column));
    TellText(told, table.Field(0, column));
    told << ": the header row holds " << what
         << " here: a file without a header row is read with --no-header\n";
  };
  if (ByNumber(options.dateColumn) && columns.date < NoColumn) {
    const BankDate date = ReadBankDate(table.Field(0, columns.date), options.dateFormat);
    if (date.fault.empty() || date.fits != 0) {
      tell(columns.date, "a date");
      return;
    }
  }
  const std::optional<std::string_view>* const given[] = {
      &options.amountColumn, &options.debitColumn, &options.creditColumn};
  const std::size_t found[] = {columns.amount, columns.debit, columns.credit};
  for (std::size_t i = 0; i < 3; ++i) {
    if (!ByNumber(*given[i]) || found[i] >= NoColumn) continue;
    const BankAmount amount = ReadBankAmount(table.Field(0, found[i]), options.decimalComma);
    if (!amount.blank && amount.fault.empty()) {
      tell(found[i], "a number");
      return;
    }
  }
}

// Without a format, the orders every date of the file fits: the dates whose
// numbers show their order decide it for those that do not.
// The rows let go as the file was read counted in `facts`.
void SettleDateOrder(Reading& reading, const RowFacts& facts) {
  if (!reading.options.dateFormat.empty()) return;
  reading.dateOrders = facts.Orders();
}

// The row's letter and amount from its amount columns; false with a fault told.
bool ReadAmount(Reading& reading, std::int32_t r, BankRow& row) {
  const CsvTable& table = reading.table;
  const Columns& columns = reading.columns;
  FaultTeller& faults = reading.faults;
  if (!columns.separate) {
    const FieldAmount amount = AmountField(reading, r, columns.amount);
    if (amount.faulty) return false;
    if (!amount.present) {
      faults.Tell(table.PlaceOf(r, columns.amount), "no amount");
      return false;
    }
    // A row of no money moves nothing: it would go in as a transaction of
    // 0.00 with a letter no column gave it.
    if (amount.cents == 0) {
      faults.Tell(table.PlaceOf(r, columns.amount),
                  "no amount other than 0 in the amount column: rows of no money are passed "
                  "over with --skip-row COL=TEXT");
      return false;
    }
    row.letter = amount.cents < 0 ? DebitMark : CreditMark;
    row.cents = amount.cents < 0 ? -amount.cents : amount.cents;
    if (columns.direction == NoColumn) return true;
    const std::string_view said = table.Field(r, columns.direction);
    const char direction = DirectionOf(said, reading.options);
    if (direction == 0) {
      faults.TellField(table.PlaceOf(r, columns.direction), said,
                       "neither a debit nor a credit mark (D/C, DR/CR, Debit/Credit, Af/Bij, "
                       "S/H, Soll/Haben, -/+): name the bank's with --debit-mark and "
                       "--credit-mark");
      return false;
    }
    // An unsigned amount goes the way the column says; a signed one must agree.
    if (amount.signWritten && amount.cents != 0 && direction != row.letter) {
      std::ostream& told = faults.Begin(table.PlaceOf(r, columns.amount));
      TellText(told, table.Field(r, columns.amount));
      told << ": the amount's sign says " << (row.letter == DebitMark ? "debit" : "credit")
           << ", the --direction column ";
      TellText(told, said);
      told << '\n';
      return false;
    }
    row.letter = direction;
    return true;
  }
  const bool hasDebit = columns.debit < NoColumn;
  const bool hasCredit = columns.credit < NoColumn;
  const FieldAmount debit = hasDebit ? AmountField(reading, r, columns.debit) : FieldAmount{};
  const FieldAmount credit = hasCredit ? AmountField(reading, r, columns.credit) : FieldAmount{};
  if (debit.faulty || credit.faulty) return false;
  // A zero in the other column says the same as a blank one.
  const bool debitHolds = debit.present && debit.cents != 0;
  const bool creditHolds = credit.present && credit.cents != 0;
  const FilePlace place = table.PlaceOf(r, hasDebit ? columns.debit : columns.credit);
  if (debitHolds && creditHolds) {
    faults.Tell(place, "both the debit and the credit column hold an amount");
    return false;
  }
  if (!debitHolds && !creditHolds) {
    const std::string_view which = hasDebit && hasCredit ? "the debit or the credit column"
                                   : hasDebit            ? "the debit column"
                                                         : "the credit column";
    faults.Begin(place) << (debit.present || credit.present ? "no amount other than 0 in "
                                                            : "no amount in ")
                        << which << '\n';
    return false;
  }
  // A negative debit is money in, a negative credit money out; unless the
  // bank writes every debit negative.
  const Cents money =
      debitHolds ? (reading.debitsWrittenNegative ? debit.cents : -debit.cents) : credit.cents;
  row.letter = money < 0 ? DebitMark : CreditMark;
  row.cents = money < 0 ? -money : money;
  return true;
}

void ReadCode(const Reading& reading, std::int32_t r, BankRow& row) {
  const CsvTable& table = reading.table;
  const Columns& columns = reading.columns;
  std::string_view source;
  if (columns.code < NoColumn) {
    source = table.Field(r, columns.code);
  } else {
    if (columns.reference < NoColumn) {
      source = Trimmed(table.Field(r, columns.reference));
      row.codeIsReference = !source.empty() && !columns.referenceIsCheck;
    }
    if (source.empty() && columns.description < NoColumn) {
      source = table.Field(r, columns.description);
    }
  }
  row.code = BankCode(row.letter == 0 ? CreditMark : row.letter, source);
}

// A text as one shell word: in single quotes unless it needs none.
void TellShellWord(std::ostream& out, std::string_view text) {
  const bool plain = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return IsDigit(c) || (Lower(c) >= 'a' && Lower(c) <= 'z') || c == '.' || c == '-' || c == '_' ||
           c == '=' || c == '/';
  });
  out << (plain ? "" : "'") << text << (plain ? "" : "'");
}

// A row whose date field holds no digit is no transaction: the header again,
// a heading, a line of totals or a closing balance. Told once, with the rule
// that passes it over, in place of a date format no file has; --skip-end only
// for the last row, since a real row may follow any other. False for a row
// of some date.
bool TellRowOfNoDate(Reading& reading, std::int32_t r, std::string_view dateText) {
  if (std::any_of(dateText.begin(), dateText.end(), IsDigit)) return false;
  const CsvTable& table = reading.table;
  const CsvRow& held = table.Row(r);
  const std::size_t date = reading.columns.date;
  const bool header =
      !reading.options.csv.noHeader && held.fieldCount >= table.Header().fieldCount && [&] {
        for (std::size_t c = 0; c < table.Header().fieldCount; ++c) {
          const std::string_view name = Trimmed(table.Field(0, c));
          if (!name.empty() && !SameWord(table.Field(r, c), name)) return false;
        }
        return true;
      }();
  // The field the rule names: the date's, else the first that holds text.
  std::size_t named = date;
  for (std::size_t c = 0; c < held.fieldCount && Trimmed(table.Field(r, named)).empty(); ++c) {
    named = c;
  }
  const std::string_view text = Trimmed(table.Field(r, named));
  std::ostream& told = reading.faults.Begin(table.PlaceOf(r, date));
  TellText(told, dateText);
  told << (header ? ": the header row again"
                  : ": no date, so no transaction (a heading, a total?)");
  // A text no shell word can carry as it stands (a quote, a line end inside
  // a quoted field, a control byte), or a long one, is not spelt out.
  const bool unspeakable = std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return c == '\'' || byte < 0x20 || byte == 0x7F;
  });
  if (unspeakable || text.size() > 40) {
    told << ": pass such rows over with --skip-row COLUMN=TEXT\n";
    return true;
  }
  told << ": pass such rows over with --skip-row ";
  TellShellWord(told, std::to_string(named + 1) + "=" + std::string(text));
  if (!header && held.ordinal == table.FileRowCount()) told << ", or the last with --skip-end 1";
  told << '\n';
  return true;
}

// The currency column's field of one row: the first the file names is its
// currency, another a fault whose cure passes that currency's rows over.
void ReadCurrency(Reading& reading, std::int32_t r) {
  const CsvTable& table = reading.table;
  const std::size_t column = reading.columns.currency;
  const std::string_view text = Trimmed(table.Field(r, column));
  if (text.empty()) return;
  if (reading.columnCurrency.empty()) {
    reading.columnCurrency = text;
    reading.columnCurrencyLine = table.Row(r).line;
    return;
  }
  if (SameWord(text, reading.columnCurrency)) return;
  std::ostream& told = reading.faults.Begin(table.PlaceOf(r, column));
  TellText(told, text);
  told << ": a second currency, where line " << reading.columnCurrencyLine << " has ";
  TellText(told, reading.columnCurrency);
  told << ": the ledger holds one; read one currency's rows at a time";
  const bool speakable = text.size() <= 40 && std::none_of(text.begin(), text.end(), [](char c) {
                           const auto byte = static_cast<unsigned char>(c);
                           return c == '\'' || byte < 0x20 || byte == 0x7F;
                         });
  if (speakable) {
    told << ", as with --skip-row ";
    TellShellWord(told, std::to_string(column + 1) + "=" + std::string(text));
  }
  told << '\n';
}

// Whether the debit column beside a credit column writes every amount, two
// or more, negative (Debit -5.00 for money out): then its minus says nothing
// of the direction, where one negative among positive debits is money back.
void SettleDebitSign(Reading& reading) {
  const Columns& columns = reading.columns;
  if (!columns.separate || columns.debit == NoColumn || columns.credit == NoColumn) return;
  std::int32_t debits = 0;
  for (std::int32_t k = 1; k <= reading.keptCount; ++k) {
    const std::int32_t r = reading.kept[k];
    if (columns.debit >= reading.table.Row(r).fieldCount) continue;
    const BankAmount amount =
        ReadBankAmount(reading.table.Field(r, columns.debit), reading.options.decimalComma);
    if (!amount.fault.empty() || amount.blank || amount.cents == 0) continue;
    if (amount.cents > 0) return;
    ++debits;
  }
  // One alone may be money back as well as the bank's way.
  reading.debitsWrittenNegative = debits >= 2;
}

// One row read into `row`, each fault told.
void ReadRow(Reading& reading, std::int32_t r, BankRow& row) {
  const CsvTable& table = reading.table;
  const Columns& columns = reading.columns;
  FaultTeller& faults = reading.faults;
  row = BankRow{};
  const CsvRow& held = table.Row(r);
  row.line = held.line;
  // Empty fields past the header's are a trailing delimiter some banks write.
  const std::uint32_t headerFields = table.Header().fieldCount;
  if (!reading.options.csv.noHeader) {
    bool extraText = false;
    for (std::size_t c = headerFields; c < held.fieldCount; ++c) {
      extraText = extraText || !Trimmed(table.Field(r, c)).empty();
    }
    if (extraText) {
      std::ostream& told = faults.Begin(table.PlaceOf(r, headerFields));
      told << "a row of " << held.fieldCount << " fields under a header of " << headerFields
           << ": a delimiter inside an unquoted field?\n";
      return;
    }
  }
  const auto lacks = [&](std::size_t column, std::string_view what) {
    if (column >= NoColumn || column < held.fieldCount) return false;
    std::ostream& told = faults.Begin({held.line, 1});
    told << "the row has no " << what << " field (column " << column + 1 << ")\n";
    return true;
  };
  if (!lacks(columns.date, "date")) {
    const std::string_view text = table.Field(r, columns.date);
    if (TellRowOfNoDate(reading, r, text)) return;
    const BankDate date = ReadBankDate(text, reading.options.dateFormat, reading.dateOrders);
    if (!date.fault.empty()) {
      faults.TellField(table.PlaceOf(r, columns.date), text, DateFaultText(date));
    } else {
      row.date = LedgerDateOf(date.date);
      row.day = DayNumber(date.date);
      row.hasTime = date.secondOfDay >= 0;
      row.secondOfDay = row.hasTime ? date.secondOfDay : 0;
    }
  }
  if (!lacks(columns.amount, "amount") && !lacks(columns.debit, "debit") &&
      !lacks(columns.credit, "credit") && !lacks(columns.direction, "direction")) {
    ReadAmount(reading, r, row);
  }
  row.held = HeldAmount(row.cents);
  ReadCode(reading, r, row);
  if (columns.currency < held.fieldCount) ReadCurrency(reading, r);
  if (columns.balance < held.fieldCount) {
    const FieldAmount balance = AmountField(reading, r, columns.balance);
    row.hasBalance = balance.present;
    row.balance = balance.cents;
  }
}

// The first column of direction words besides the amount, or NoColumn.
std::size_t DirectionWordColumn(const Reading& reading) {
  const CsvTable& table = reading.table;
  const std::size_t fields = table.Row(reading.kept[1]).fieldCount;
  for (std::size_t c = 0; c < fields; ++c) {
    if (c == reading.columns.amount || c == reading.columns.date) continue;
    bool allWords = true;
    for (std::int32_t k = 1; k <= reading.keptCount && allWords; ++k) {
      const std::string_view text = Trimmed(table.Field(reading.kept[k], c));
      // Signs alone in a column are as often a placeholder as a direction.
      allWords =
          !text.empty() && text != "-" && text != "+" && DirectionOf(text, reading.options) != 0;
    }
    if (allWords) return c;
  }
  return NoColumn;
}

// An amount column of one sign only: an unsigned amount beside a column of
// direction words is refused; without one, it is warned of. So is one of
// mostly unsigned amounts beside a column of words of both directions that
// calls them debits: the few written negative (a reversal) hid that the
// column, not the sign, says which way the money went, and every unsigned
// debit would go in as money in. (Where the amounts written with a sign are
// the more, the column is of something else: the card a payment was made
// with, say, and a refund on the debit card is money in.)
void CheckOneSign(Reading& reading, const BankRow* rows) {
  const Columns& columns = reading.columns;
  const CsvTable& table = reading.table;
  const std::int32_t count = reading.keptCount;
  if (columns.separate || columns.direction < NoColumn || count == 0) return;
  bool oneSign = true;
  for (std::int32_t k = 1; k <= count && oneSign; ++k) oneSign = rows[k].letter == CreditMark;
  if (!oneSign) {
    const std::size_t words = DirectionWordColumn(reading);
    if (words == NoColumn) return;
    bool debits = false;
    bool credits = false;
    std::int32_t against = 0;
    std::int32_t unsignedDebits = 0;
    std::int32_t signedRows = 0;
    for (std::int32_t k = 1; k <= count; ++k) {
      const char said = DirectionOf(table.Field(reading.kept[k], words), reading.options);
      debits = debits || said == DebitMark;
      credits = credits || said == CreditMark;
      const bool sign =
          ReadBankAmount(table.Field(reading.kept[k], columns.amount), reading.options.decimalComma)
              .signWritten;
      signedRows += sign ? 1 : 0;
      if (sign || said != DebitMark) continue;
      ++unsignedDebits;
      if (against == 0) against = k;
    }
    if (!debits || !credits || unsignedDebits < signedRows) return;
    const std::int32_t row = reading.kept[against];
    std::ostream& told = reading.faults.Begin(table.PlaceOf(row, words));
    TellText(told, table.Field(row, words));
    told << ": column " << words + 1
         << " says which way the money went, and this row's amount says the other way: name "
            "the column with --direction "
         << words + 1 << '\n';
    return;
  }
  const std::size_t words = DirectionWordColumn(reading);
  if (words < NoColumn) {
    const std::int32_t first = reading.kept[1];
    std::ostream& told = reading.faults.Begin(table.PlaceOf(first, words));
    TellText(told, table.Field(first, words));
    told << ": the amounts are never negative and column " << words + 1
         << " says which way the money went: name it with --direction " << words + 1 << '\n';
    return;
  }
  if (count <= RowsOfOneSignWarned) return;
  reading.notes << reading.name << ": warning: no amount of column " << columns.amount + 1
                << " is negative in its " << count
                << " rows, so every row is money in: a column that says which way the money "
                   "went is named with --direction, a file of charges only is read with "
                   "--debit "
                << columns.amount + 1 << '\n';
}

// The rows to read: all but the last --skip-end ones and those a --skip-row
// rule names, each kind counted on the notes.
// The rows let go as the file was read are counted in `facts`.
void SelectRows(Reading& reading, const RowFacts& facts) {
  const CsvTable& table = reading.table;
  const BankOptions& options = reading.options;
  const std::int32_t last = std::max(0, table.FileRowCount() - options.skipEnd);
  std::int32_t byRule = facts.byRule;
  reading.keptCount = 0;
  for (std::int32_t r = 1; r <= table.RowCount(); ++r) {
    if (table.Row(r).ordinal > last) continue;
    bool pass = false;
    for (std::size_t i = 0; i < options.skipRowCount && !pass; ++i) {
      const std::string_view rule = options.skipRows[i];
      const std::string_view text = rule.substr(rule.find('=') + 1);
      const std::string_view field = Trimmed(table.Field(r, reading.skipColumns[i]));
      pass = Trimmed(text).empty() ? field.empty() : SameWord(field, text);
    }
    if (pass) {
      ++byRule;
    } else {
      reading.kept[++reading.keptCount] = r;
    }
  }
  const std::int32_t atEnd = table.FileRowCount() - last;
  if (byRule + atEnd == 0) return;
  reading.notes << reading.name << ": passed over " << byRule + atEnd
                << (byRule + atEnd == 1 ? " row" : " rows") << " (";
  if (byRule > 0) reading.notes << byRule << " by --skip-row";
  if (byRule > 0 && atEnd > 0) reading.notes << ", ";
  if (atEnd > 0) reading.notes << atEnd << " by --skip-end";
  reading.notes << ")\n";
}

// With --from or --through, the rows dated outside them are passed over; a
// row whose date cannot be read stays, to be told.
// How a row dated `day` is passed over, if it is.
Passed PassedByDay(const BankOptions& options, std::int32_t day) {
  if ((options.fromDay && day < *options.fromDay) ||
      (options.throughDay && day > *options.throughDay)) {
    return PassedOutside;
  }
  if (options.uncountedAfterDay && day > *options.uncountedAfterDay) return PassedUncounted;
  return NotPassed;
}

bool SelectsByDate(const BankOptions& options) {
  return options.fromDay || options.throughDay || options.uncountedAfterDay;
}

// The rows let go as the file was read are counted in `facts`.
void SelectByDate(Reading& reading, const RowFacts& facts) {
  const BankOptions& options = reading.options;
  if (!SelectsByDate(options)) return;
  std::int32_t kept = 0;
  std::int32_t outside = facts.outside;
  for (std::int32_t k = 1; k <= reading.keptCount; ++k) {
    const std::int32_t r = reading.kept[k];
    const BankDate date = ReadBankDate(reading.table.Field(r, reading.columns.date),
                                       options.dateFormat, reading.dateOrders);
    if (date.fault.empty()) {
      const Passed passed = PassedByDay(options, DayNumber(date.date));
      if (passed == PassedOutside) ++outside;
      if (passed != NotPassed) continue;
    }
    reading.kept[++kept] = r;
  }
  reading.keptCount = kept;
  if (outside > 0) {
    reading.notes << reading.name << ": passed over " << outside
                  << (outside == 1 ? " row" : " rows") << " dated outside --from and --through\n";
  }
}

// Rows looked at for a header further down, when the first is none.
constexpr std::int32_t HeaderLookAheadRows = 50;

const std::string TooManyRows = "more than " + std::to_string(MaxBankRows) +
                                " rows: choose the days to read with --from and --through";
const std::string TooManyRowsChosen = "more than " + std::to_string(MaxBankRows) +
                                      " rows dated from --from through --through: choose fewer "
                                      "days";
// Rows kept because their dates may still be read either way round.
const std::string TooManyRowsOpen =
    "more than " + std::to_string(MaxBankRows) +
    " rows that may be dated from --from through --through, their day and month either way "
    "round: give --date-format, or choose fewer days";

// Decides, as each row of the file is read, whether it may be wanted: a row
// a --skip-row rule names, or dated outside the days chosen by every order
// its date can still be read in, is let go at once and only counted, so
// that the table holds the rows chosen and not the file. What is decided
// later (the date order, the rows at the end) is decided again on the rows
// held, as a file that fits the table would be read.
class RowChooser final : public CsvRowChoice {
 public:
  RowChooser(const BankOptions& options, BankStatement::LastRow* lastRows,
             BankStatement::PassedGaps& gaps)
      : options_(options), lastRows_(lastRows), gaps_(gaps) {
    gaps_.count = 0;
  }

  void HeaderRead(const CsvTable& table) override {
    std::ostream nowhere(nullptr);
    FaultTeller faults(nowhere, {});
    Reading reading{table, options_, faults, nowhere, {}, {}, AnyDateOrder, {}, 0};
    FindColumns(reading);
    columnsFound_ = faults.Count() == 0;
    columns_ = reading.columns;
    skipColumns_ = reading.skipColumns;
  }

  bool Keep(const CsvTable& table, std::int32_t index, std::int32_t ordinal) override {
    BankStatement::LastRow& last = LastOf(ordinal);
    last = {};
    // Columns not found: the reading is refused, with a look at the first
    // rows for the header that may stand among them.
    if (!columnsFound_) return ordinal <= HeaderLookAheadRows;
    for (std::size_t i = 0; i < options_.skipRowCount; ++i) {
      const std::string_view rule = options_.skipRows[i];
      const std::string_view text = rule.substr(rule.find('=') + 1);
      const std::string_view field = Trimmed(table.Field(index, skipColumns_[i]));
      if (Trimmed(text).empty() ? field.empty() : SameWord(field, text)) {
        last.passed = PassedByRule;
        ++facts_.byRule;
        PassOverByRule(table, index);
        return false;
      }
    }
    if (options_.dateFormat.empty()) {
      last.fits =
          static_cast<std::uint8_t>(ReadBankDate(table.Field(index, columns_.date), {}).fits);
      facts_.Count(last.fits, 1);
    }
    const Passed passed = PassedBy(table, index);
    if (passed == NotPassed) {
      Held(ordinal);
      return true;
    }
    // The rows before and after this one are no neighbours.
    lastHeld_ = -1;
    passing_ = {};
    last.passed = passed;
    if (passed == PassedOutside) ++facts_.outside;
    return false;
  }

  std::string_view MakeRoom(CsvTable& table) override {
    table.Retain([&](std::int32_t r) {
      const Passed passed = PassedBy(table, r);
      if (passed == NotPassed) return true;
      if (passed == PassedOutside) ++facts_.outside;
      const std::int32_t ordinal = table.Row(r).ordinal;
      if (table.FileRowCount() - ordinal <= MaxSkipEndRows) LastOf(ordinal).passed = passed;
      return false;
    });
    KeepGapsOfRowsHeld(table);
    if (!options_.fromDay && !options_.throughDay) return TooManyRows;
    if (!options_.dateFormat.empty()) return TooManyRowsChosen;
    // A row held because its date reads either way round.
    const DateOrders orders = facts_.Orders();
    for (std::int32_t r = 1; r <= table.RowCount(); ++r) {
      const BankDate date = ReadBankDate(table.Field(r, columns_.date), {}, orders);
      const DateOrders open = date.fits & orders;
      if (!date.fault.empty() && (open & (open - 1)) != 0) return TooManyRowsOpen;
    }
    return TooManyRowsChosen;
  }

  // The facts of the rows let go, less those of the last --skip-end rows,
  // which are passed over as rows at the end.
  RowFacts Facts(std::int32_t fileRows) const {
    RowFacts facts = facts_;
    const std::int32_t last = std::max(0, fileRows - options_.skipEnd);
    for (std::int32_t ordinal = last + 1; ordinal <= fileRows; ++ordinal) {
      const BankStatement::LastRow& row = lastRows_[static_cast<std::size_t>(ordinal) %
                                                    (static_cast<std::size_t>(MaxSkipEndRows) + 1)];
      if (row.passed == PassedByRule) {
        --facts.byRule;
        continue;
      }
      facts.Count(row.fits, -1);
      if (row.passed == PassedOutside) --facts.outside;
    }
    return facts;
  }

 private:
  BankStatement::LastRow& LastOf(std::int32_t ordinal) {
    return lastRows_[static_cast<std::size_t>(ordinal) %
                     (static_cast<std::size_t>(MaxSkipEndRows) + 1)];
  }

  // How the row is passed over by its date, read in every order still
  // open: only when no reading of it falls within the days chosen. A date
  // that cannot be read stays, to be told.
  Passed PassedBy(const CsvTable& table, std::int32_t r) const {
    if (!SelectsByDate(options_) || !columnsFound_) return NotPassed;
    const std::string_view text = table.Field(r, columns_.date);
    const DateOrders orders = options_.dateFormat.empty() ? facts_.Orders() : AnyDateOrder;
    const BankDate date = ReadBankDate(text, options_.dateFormat, orders);
    if (date.fault.empty()) return PassedByDay(options_, DayNumber(date.date));
    if (!options_.dateFormat.empty()) return NotPassed;
    Passed passed = NotPassed;
    for (unsigned b = 0; b < 3; ++b) {
      if ((orders & (1U << b)) == 0) continue;
      const BankDate one = ReadBankDate(text, {}, 1U << b);
      if (!one.fault.empty()) continue;
      const Passed byDay = PassedByDay(options_, DayNumber(one.date));
      if (byDay == NotPassed) return NotPassed;
      if (passed == NotPassed) passed = byDay;
    }
    return passed;
  }

  // A row passed over by a rule: its amount and balance, where it has them,
  // for the check of the bank's balances across it. Only between rows held.
  void PassOverByRule(const CsvTable& table, std::int32_t index) {
    if (lastHeld_ < 0 || !options_.readBalance) return;
    Reading reading{table, options_, quietFaults_, nowhere_, {}, columns_, AnyDateOrder, {}, 0};
    BankRow row;
    const Cents amount =
        ReadAmount(reading, index, row) ? (row.letter == DebitMark ? -row.cents : row.cents) : 0;
    std::optional<Cents> balance;
    if (columns_.balance < NoColumn) {
      const FieldAmount field = AmountField(reading, index, columns_.balance);
      if (field.present) balance = field.cents;
    }
    passing_.Append(table.Row(index).line, amount, balance);
    anyPassing_ = true;
  }

  // A row held: the rows passed over since the one held before are its gap.
  void Held(std::int32_t ordinal) {
    if (anyPassing_ && lastHeld_ >= 0 &&
        gaps_.count < static_cast<std::int32_t>(gaps_.gap.size())) {
      gaps_.gap[static_cast<std::size_t>(gaps_.count++)] = {passing_, lastHeld_, ordinal};
    }
    passing_ = {};
    anyPassing_ = false;
    lastHeld_ = ordinal;
  }

  // Only the gaps whose rows on both sides are still held.
  void KeepGapsOfRowsHeld(const CsvTable& table) {
    const auto held = [&table](std::int32_t ordinal) {
      std::int32_t low = 1;
      std::int32_t high = table.RowCount();
      while (low <= high) {
        const std::int32_t middle = low + (high - low) / 2;
        const std::int32_t at = table.Row(middle).ordinal;
        if (at == ordinal) return true;
        if (at < ordinal) {
          low = middle + 1;
        } else {
          high = middle - 1;
        }
      }
      return false;
    };
    std::int32_t kept = 0;
    for (std::int32_t i = 0; i < gaps_.count; ++i) {
      const BankStatement::PassedGap& gap = gaps_.gap[static_cast<std::size_t>(i)];
      if (held(gap.afterOrdinal) && held(gap.beforeOrdinal)) {
        gaps_.gap[static_cast<std::size_t>(kept++)] = gap;
      }
    }
    gaps_.count = kept;
  }

  const BankOptions& options_;
  BankStatement::LastRow* lastRows_;
  BankStatement::PassedGaps& gaps_;
  PassedRows passing_;
  // Where the faults of a row passed over go: nowhere, for it is not read.
  std::ostream nowhere_{nullptr};
  FaultTeller quietFaults_{nowhere_, {}};
  bool anyPassing_ = false;
  std::int32_t lastHeld_ = -1;
  bool columnsFound_ = false;
  Columns columns_;
  std::array<std::size_t, MaxSkipRowRules> skipColumns_{};
  RowFacts facts_;
};

}  // namespace

bool SameMark(std::string_view a, std::string_view b) { return SameWord(a, b); }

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

std::int32_t BankStatement::Read(std::string_view bytes, std::string_view name,
                                 const BankOptions& options, CsvTable& table, std::ostream& out) {
  WholeText whole(bytes);
  return Read(whole, name, options, table, out);
}

std::int32_t BankStatement::Read(TextSource& text, std::string_view name,
                                 const BankOptions& options, CsvTable& table, std::ostream& out) {
  rowCount_ = 0;
  hasBalanceColumn_ = false;
  hasCodeColumn_ = false;
  FaultTeller faults(out, name);
  RowChooser chooser(options, lastRows_.data(), gaps_);
  if (const std::optional<CsvFault> fault = table.Read(text, options.csv, &chooser)) {
    if (!fault->sourceStopped) {
      faults.Tell(fault->place, fault->reason);
    } else if (const std::optional<CsvFault> stop = text.StopFault()) {
      faults.Tell(fault->place, stop->reason);
    } else {
      return 1;
    }
    return faults.Count();
  }
  const RowFacts facts = chooser.Facts(table.FileRowCount());
  Reading reading{table, options, faults, out, name, {}, AnyDateOrder, {}, 0};
  FindColumns(reading);
  if (faults.Count() > 0) return faults.Count();
  CheckHeaderIsNoRow(reading);
  if (faults.Count() > 0) return faults.Count();
  hasBalanceColumn_ = reading.columns.balance < NoColumn;
  reading.kept = tableRows_.data();
  SelectRows(reading, facts);
  SettleDateOrder(reading, facts);
  SelectByDate(reading, facts);
  SettleDebitSign(reading);
  for (std::int32_t k = 1; k <= reading.keptCount; ++k) {
    ReadRow(reading, tableRows_[static_cast<std::size_t>(k)], rows_[static_cast<std::size_t>(k)]);
  }
  if (faults.Count() == 0) CheckOneSign(reading, rows_.data());
  if (faults.Count() > 0) return faults.Count();
  rowCount_ = reading.keptCount;
  FindGaps(table);
  const Columns& columns = reading.columns;
  hasCodeColumn_ =
      columns.code < NoColumn || columns.reference < NoColumn || columns.description < NoColumn;
  return faults.Count();
}

void PassedRows::Append(std::int32_t line, Cents amount, std::optional<Cents> balance) {
  if (balance) {
    if (!hasBalance) {
      hasBalance = true;
      firstLine = line;
      firstBalance = *balance;
      firstOwn = amount;
      beforeFirst = total;
    }
    lastLine = line;
    lastBalance = *balance;
    lastOwn = amount;
    afterLast = 0;
  } else if (hasBalance) {
    afterLast += amount;
  }
  total += amount;
}

void BankStatement::FindGaps(const CsvTable& table) {
  std::int32_t g = 0;
  gapBefore_[1] = 0;
  for (std::int32_t k = 2; k <= rowCount_; ++k) {
    const std::int32_t after = table.Row(tableRows_[static_cast<std::size_t>(k - 1)]).ordinal;
    const std::int32_t before = table.Row(tableRows_[static_cast<std::size_t>(k)]).ordinal;
    while (g < gaps_.count && gaps_.gap[static_cast<std::size_t>(g)].beforeOrdinal < before) ++g;
    const bool found = g < gaps_.count &&
                       gaps_.gap[static_cast<std::size_t>(g)].beforeOrdinal == before &&
                       gaps_.gap[static_cast<std::size_t>(g)].afterOrdinal == after;
    gapBefore_[static_cast<std::size_t>(k)] = found ? g + 1 : 0;
  }
}

const PassedRows* BankStatement::PassedBefore(std::int32_t index) const {
  if (index < 1 || index > rowCount_) return nullptr;
  const std::int32_t gap = gapBefore_[static_cast<std::size_t>(index)];
  return gap == 0 ? nullptr : &gaps_.gap[static_cast<std::size_t>(gap - 1)].rows;
}

void BankStatement::TellLedgerChanges(std::string_view name, std::ostream& out) const {
  for (std::int32_t r = 1; r <= rowCount_; ++r) {
    const BankRow& row = Row(r);
    const Cents kept = CentsOf(row.held);
    if (kept == row.cents) continue;
    CentsText bank;
    CentsText held;
    out << name << ':' << row.line << ": " << FormatCents(row.cents, bank) << " is kept as "
        << FormatCents(kept, held) << '\n';
  }
  if (!hasCodeColumn_ && rowCount_ > 0) {
    out << name
        << ": warning: no column to make the codes from (Reference, Description, Payee, Memo "
           "...): every code is a bare C or D; name one with --code\n";
  }
}

}  // namespace tarvelonix
