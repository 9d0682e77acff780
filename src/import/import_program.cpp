// RunImport: options, the bank's rows, the ledger continued where asked, the
// rows it already has left out, the room in the ledger, then the answers.
#include "import/import_program.h"

#include <charconv>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>

#include "bank/balance_chain.h"
#include "bank/bank_options.h"
#include "bank/bank_statement.h"
#include "bank/cleared_list.h"
#include "bank/options_file.h"
#include "bank/statement_file.h"
#include "bank/statement_match.h"
#include "checks/calendar_date.h"
#include "dialogue/ledger.h"
#include "import/import_rows.h"

namespace tarvelonix {

namespace {

constexpr std::string_view Usage =
    "usage: tarvelonix-import [BANK OPTIONS] --new --account-name TEXT --account-id TEXT\n"
    "                         --opening-date MM/DD/YY --beginning-balance AMOUNT BANK.csv\n"
    "       tarvelonix-import [BANK OPTIONS] --continue LEDGER [--days N] [--all] BANK.csv\n"
    "       tarvelonix-import --help | --version\n";
constexpr std::string_view HelpStart =
    "Turns a bank's CSV file into the answers TARVELONIX takes, on standard output:\n"
    "  tarvelonix-import --new ... BANK.csv > answers.txt\n"
    "  tarvelonix --replay NEW.LED < answers.txt\n"
    "  tarvelonix-import --continue OLD.LED BANK.csv > answers.txt\n"
    "  tarvelonix --replay OLD.LED < answers.txt\n"
    "Nothing is written unless every row can be read and fits in the ledger.\n"
    "\n"
    "  --new                   answers for a new ledger, with its header:\n"
    "  --account-name TEXT     at most 20 bytes (an accented letter takes two)\n"
    "  --account-id TEXT       at most 20 bytes\n"
    "  --opening-date MM/DD/YY\n"
    "  --beginning-balance AMOUNT\n"
    "  --continue LEDGER       answers for the old ledger, leaving out the rows it has:\n"
    "                          the same letter and amount, dated at most N days apart\n"
    "  --days N                how far apart the two dates may be (3)\n"
    "  --all                   keep the rows the ledger has\n"
    "  --from DATE             only the rows dated DATE or later (YYYY-MM-DD or\n"
    "                          MM/DD/YY)\n"
    "  --through DATE          only the rows dated DATE or earlier\n"
    "  --no-balance-check      import though the bank's balance column does not\n"
    "                          follow from the rows and the ledger's balance\n";
constexpr std::string_view HelpEnd =
    "  --help, --version       this text, the version\n"
    "  --                      ends the options\n"
    "\n"
    "Exit status: 0 done, 1 a read or write failed, 2 a file was refused (each\n"
    "fault told as BANK.csv:LINE:COLUMN: TEXT), 64 a wrong command line.\n"
    "See tarvelonix-import(1).\n";

struct Options {
  BankOptions bank;
  std::optional<std::string_view> bankFile;
  bool newLedger = false;
  std::optional<std::string_view> continued;
  bool all = false;
  std::int32_t days = DefaultMatchDays;
  bool daysGiven = false;
  bool noBalanceCheck = false;
  std::optional<std::string_view> accountName;
  std::optional<std::string_view> accountId;
  std::optional<std::string_view> openingDate;
  std::optional<std::string_view> beginningBalance;
};

// A number in decimal after `text`.
void AppendNumber(std::string& text, std::int32_t number) {
  char digits[16];
  const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, number);
  text.append(digits, static_cast<std::size_t>(written.ptr - digits));
}

// A header text as the dialogue's field keeps it whole: the field holds
// bytes, and a character beyond ASCII takes more than one of them.
std::string HeaderTextFault(std::string_view name, std::string_view value) {
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return std::string(name) + ": no control characters";
  }
  if (value.size() > AccountNameWidth) {
    return std::string(name) + " " + std::string(value) + ": at most " +
           std::to_string(AccountNameWidth) + " bytes, and this is " + std::to_string(value.size());
  }
  return {};
}

std::string OptionsFault(const Options& options) {
  if (!options.bankFile) return "no bank file named";
  if (options.newLedger == options.continued.has_value()) return "--new or --continue LEDGER";
  if (options.newLedger) {
    if (options.all) return "--all keeps rows a continued ledger has: with --continue only";
    if (options.daysGiven)
      return "--days finds the rows a continued ledger has: with --continue only";
    if (!options.accountName) return "--new needs --account-name";
    if (!options.accountId) return "--new needs --account-id";
    if (!options.openingDate) return "--new needs --opening-date";
    if (!options.beginningBalance) return "--new needs --beginning-balance";
  } else if (options.accountName || options.accountId || options.openingDate ||
             options.beginningBalance) {
    return "the header options are for --new only";
  } else if (options.all && options.daysGiven) {
    // Every row is kept: no row is matched, so the days would count for nothing.
    return "--days finds the rows the ledger has, which --all keeps: not both";
  }
  return ReasonOf(CheckBankOptions(options.bank));
}

// The tables in the program's fixed storage, zero from the start: a run
// spends no time clearing them, and untouched pages are never even mapped.
struct ImportStorage {
  StatementFile bankFile;
  LedgerTables ledger;
  ImportChoice choice;
  SideFileText clearedText;
  ClearedList cleared;
};
// With constinit the build fails if the tables ever need a constructor at run time. There is one
// instance for all calls of RunImport, so two calls must not overlap.
constinit ImportStorage storage;

// "N days earlier", "the same day", "N days later": the entry's date as
// against the row's, after `note`.
void AppendDayGap(std::string& note, std::int32_t daysAfter) {
  if (daysAfter == 0) {
    note.append("the same day");
    return;
  }
  const std::int32_t days = daysAfter < 0 ? -daysAfter : daysAfter;
  AppendNumber(note, days);
  note.append(days == 1 ? " day " : " days ").append(daysAfter < 0 ? "earlier" : "later");
}

// Each row left out, one note a row, each note written whole at once so that
// notes from runs side by side never mix.
void TellLeftOut(const CompanionProgram& program, std::string_view bankName,
                 const BankStatement& statement, const ImportChoice& choice, std::ostream& err) {
  std::string note;
  for (std::int32_t r = 1; r <= statement.RowCount(); ++r) {
    const std::int32_t at = choice.knownAt[static_cast<std::size_t>(r)];
    if (at == 0) continue;
    const BankRow& row = statement.Row(r);
    // The bank's amount as a person reads it; the typed answer drops the
    // point from ten digits on.
    CentsText amount;
    note.assign(program.name).append(": ").append(bankName).push_back(':');
    AppendNumber(note, row.line);
    note.append(": ").append(row.date.View()).push_back(' ');
    note.push_back(row.letter);
    note.append(" ").append(FormatCents(row.cents, amount));
    note.append(": left out: the ledger has it on line ");
    AppendNumber(note, at);
    note.append(", ");
    AppendDayGap(note, choice.daysAfter[static_cast<std::size_t>(r)]);
    note.push_back('\n');
    err.write(note.data(), static_cast<std::streamsize>(note.size()));
  }
}

// The last line of a continued import: "N rows left out, M to enter".
void TellCounts(const CompanionProgram& program, const ImportChoice& choice, std::ostream& err) {
  std::string note(program.name);
  note.append(": ").append(std::to_string(choice.leftOut));
  note.append(choice.leftOut == 1 ? " row left out, " : " rows left out, ");
  note.append(std::to_string(choice.count)).append(" to enter\n");
  err.write(note.data(), static_cast<std::streamsize>(note.size()));
}

// False, told, when the rows to enter do not fit in the ledger's room.
bool RowsFit(std::string_view bankName, const BankStatement& statement, const ImportChoice& choice,
             std::int32_t entriesBefore, std::ostream& err) {
  const std::int32_t room = std::max(0, LastEntryIndex - entriesBefore);
  if (choice.count <= room) return true;
  const BankRow& first = statement.Row(choice.order[static_cast<std::size_t>(room)]);
  err << bankName << ':' << first.line << ":1: the ledger holds " << LastEntryIndex
      << " entries and has " << entriesBefore << ": " << room << " of the " << choice.count
      << " rows fit, this row (" << first.date.View() << ") and the " << choice.count - room - 1
      << " after it do not\n";
  return false;
}

// What the ledger's final balance counts that the bank's does not: the
// entries the bank has not booked yet (debits as negative). Those are the
// entries no row of this file is, from the day reconciling began where a
// cleared list says it and the list does not hold them; without a list,
// from the file's first day (a check written in its days and not cashed yet).
Cents Outstanding(const EntryTable& entries, const BankStatement& statement,
                  const ClearedList* cleared, const ImportChoice& choice) {
  Cents balance = 0;
  std::optional<std::int32_t> from;
  if (cleared != nullptr && cleared->FromDay()) {
    from = cleared->FromDay();
  } else {
    for (std::int32_t r = 1; r <= statement.RowCount(); ++r) {
      from = std::min(from.value_or(statement.Row(r).day), statement.Row(r).day);
    }
  }
  if (!from) return 0;
  for (std::int32_t k = 1; k < entries.nextEntry; ++k) {
    if (choice.entryTaken[static_cast<std::size_t>(k)] ||
        (cleared != nullptr && cleared->LineOfEntry(k) != 0)) {
      continue;
    }
    const std::optional<std::int32_t> day = EntryDay(entries, k);
    if (!day || *day < *from) continue;
    const Cents cents = CentsOf(EntryAmount(entries, k));
    balance += IsCreditCode(entries.code[static_cast<std::size_t>(k)]) ? cents : -cents;
  }
  return balance;
}

}  // namespace

int RunImport(int argumentCount, const char* const* arguments, std::ostream& out, std::ostream& err,
              const SystemCalls& calls) {
  static const std::string Help =
      std::string(HelpStart) + std::string(BankOptionsHelp) + std::string(HelpEnd);
  const CompanionProgram program = {"tarvelonix-import", Usage, Help};
  Options options;
  Cents beginningBalance = 0;
  const auto takeOption = [&](std::string_view name, std::string_view value) -> std::string {
    if (IsBankOption(name)) return ReasonOf(TakeBankOption(name, value, options.bank));
    if (name == "--new") {
      options.newLedger = true;
    } else if (name == "--all") {
      options.all = true;
    } else if (name == "--days") {
      options.daysGiven = true;
      const Checked<std::int32_t> days = TakeMatchDays(value);
      if (!days) return days.Fail().reason;
      options.days = days.Value();
    } else if (name == "--no-balance-check") {
      // The bank's balances are then not read at all.
      options.noBalanceCheck = true;
      options.bank.readBalance = false;
    } else if (name == "--continue") {
      if (value.empty()) return "an empty name is no ledger";
      options.continued = value;
    } else if (name == "--account-name" || name == "--account-id") {
      const std::string fault = HeaderTextFault(name, value);
      if (!fault.empty()) return fault;
      (name == "--account-name" ? options.accountName : options.accountId) = value;
    } else if (name == "--opening-date") {
      if (value.size() != EntryDateWidth || !CalendarDate(EntryDate(value))) {
        return "--opening-date takes a date as MM/DD/YY, not " + std::string(value);
      }
      options.openingDate = value;
    } else if (name == "--from" || name == "--through") {
      const std::optional<std::int32_t> day = ReadOptionDay(value);
      if (!day) {
        return std::string(name) + " takes a date as YYYY-MM-DD or MM/DD/YY, not " +
               std::string(value);
      }
      (name == "--from" ? options.bank.fromDay : options.bank.throughDay) = *day;
    } else {  // --beginning-balance
      options.beginningBalance = value;
    }
    return {};
  };
  const auto takeBankFile = [&options](std::string_view name) {
    if (options.bankFile) return "one bank file at a time: " + std::string(name);
    options.bankFile = name;
    return std::string();
  };
  // The options a file holds come first, so that the command line wins.
  const Checked<ExpandedArguments> expanded = ExpandOptionsFiles(calls, argumentCount, arguments);
  if (!expanded) return TellWrongCommandLine(program, expanded.Fail().reason, err);
  const std::vector<const char*>& all = expanded.Value().arguments;
  CommandLine line = ReadCommandLine(
      static_cast<int>(all.size()), all.data(),
      WithBankFlags({"--new", "--all", "--no-balance-check"}),
      WithBankValues({"--continue", "--days", "--from", "--through", "--account-name",
                      "--account-id", "--opening-date", "--beginning-balance"}),
      takeOption, takeBankFile, BankRepeatableOptions, expanded.Value().fromFiles);
  if (line.help || line.version) return TellHelpOrVersion(program, line, out, err);
  if (line.fault.empty()) line.fault = OptionsFault(options);
  if (line.fault.empty() && options.beginningBalance) {
    const BankAmount amount = ReadBankAmount(*options.beginningBalance, options.bank.decimalComma);
    if (amount.blank || !amount.fault.empty() || amount.cents < 0) {
      line.fault = "--beginning-balance " + std::string(*options.beginningBalance) + ": " +
                   std::string(amount.blank           ? "no number"
                               : amount.fault.empty() ? "an amount of 0 or more"
                                                      : amount.fault);
    }
    beginningBalance = amount.cents;
  }
  if (!line.fault.empty()) return TellWrongCommandLine(program, line.fault, err);

  const std::string_view bankName = *options.bankFile;
  // A ledger where the bank's file belongs: the two names swapped, or the
  // ledger named twice; told before its lines are read as rows.
  if (FileLooksLikeLedger(calls, bankName)) {
    std::string fault = std::string(bankName) + " is a ledger, not a bank's file";
    if (options.continued && !FileLooksLikeLedger(calls, *options.continued)) {
      fault += ": the ledger comes after --continue";
    }
    return TellWrongCommandLine(program, fault, err);
  }
  // A ledger from a pipe or the standard input is known only once read: it
  // is then told as the ledger it is, not as rows of no date, nor taken
  // for rows where options happen to read its lines.
  std::ostringstream bankFaults;
  const int read =
      ReadStatementFile(program, calls, bankName, options.bank, storage.bankFile, bankFaults);
  if (LooksLikeLedger(storage.bankFile.FirstBytes())) {
    return TellWrongCommandLine(program, std::string(bankName) + " is a ledger, not a bank's file",
                                err);
  }
  err << bankFaults.str();
  if (read != CompanionDone) return read;
  const BankStatement* const statement = &storage.bankFile.statement;

  LedgerTables* const ledger = &storage.ledger;
  std::int32_t entriesBefore = 0;
  if (options.continued) {
    const CompanionReading reading =
        ReadCompanionLedger(program, *options.continued, *ledger, err, nullptr, nullptr,
                            ReadingLock::WaitForWriter, calls);
    // A bank's file refused at its first line is told as what it is.
    if (reading.refusal &&
        FileLooksLikeBankFile(calls, *options.continued, options.bank.csv.delimiter)) {
      return TellWrongCommandLine(program,
                                  std::string(*options.continued) +
                                      " is a bank's file, not a ledger: --continue names the "
                                      "ledger the rows go into",
                                  err);
    }
    if (reading.refusal) TellRefusal(err, *reading.refusal);
    if (reading.status != CompanionDone) return reading.status;
    entriesBefore = ledger->entries.nextEntry - 1;
  }

  statement->TellLedgerChanges(bankName, err);
  ImportChoice* const choice = &storage.choice;
  const ClearedList* cleared = nullptr;
  if (options.continued && !options.all) {
    const int clearedRead = ReadClearedList(
        program, calls, std::string(*options.continued) + std::string(ClearedSuffix),
        ledger->entries, storage.clearedText, storage.cleared, cleared, err);
    if (clearedRead != CompanionDone) return clearedRead;
  }
  ChooseRows(*statement, options.continued && !options.all ? &ledger->entries : nullptr,
             options.days, cleared, *choice);
  // The rows left out are told before the bank's balances are checked: a
  // balance that does not follow then shows which row was taken for an
  // entry it is not.
  if (options.continued) TellLeftOut(program, bankName, *statement, *choice, err);
  if (!options.noBalanceCheck) {
    const std::optional<ChainStart> start =
        options.newLedger
            ? std::optional<ChainStart>(ChainStart{beginningBalance, "--beginning-balance says", 0})
            : ContinuedChainStart(
                  *statement, choice->knownAt.data(),
                  CentsOf(ledger->entries
                              .balance[static_cast<std::size_t>(ledger->entries.nextEntry - 1)]),
                  options.all ? 0 : Outstanding(ledger->entries, *statement, cleared, *choice));
    if (CheckBalanceChain(*statement, bankName, start, err) > 0) {
      // A row left out for an entry it is not (a second coffee of the same
      // price two days on, a check number used again) breaks the chain as a
      // lost row does; passing the check over would lose it for good.
      if (options.continued && choice->leftOut > 0) {
        err << bankName
            << ": a row left out above may be one the ledger lacks: a smaller --days, or "
               "--all, enters it\n";
      }
      return CompanionRefused;
    }
  }
  if (!RowsFit(bankName, *statement, *choice, entriesBefore, err)) return CompanionRefused;

  NewLedgerAnswers header;
  if (options.newLedger) {
    header = {*options.accountName, *options.accountId, *options.openingDate, beginningBalance};
  }
  const std::string typed =
      ImportAnswers(*statement, *choice, options.newLedger ? &header : nullptr, entriesBefore);
  out.write(typed.data(), static_cast<std::streamsize>(typed.size()));
  if (!FinishCompanionOutput(program, out, err)) return CompanionFailed;
  if (options.continued) TellCounts(program, *choice, err);
  return CompanionDone;
}

}  // namespace tarvelonix
