// RunReconcile: options, the ledger by the one reading of a ledger, the
// statement by the bank-file reading, the match, then the report.
#include "reconcile/reconcile_program.h"

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "bank/bank_options.h"
#include "bank/bank_statement.h"
#include "bank/options_file.h"
#include "bank/statement_file.h"
#include "reconcile/reconcile_report.h"
#include "reconcile/reconciliation.h"

namespace tarvelonix {

namespace {

constexpr std::string_view Usage =
    "usage: tarvelonix-reconcile [BANK OPTIONS] [--days N] [--through DATE]\n"
    "                            [--statement-balance AMOUNT] [--format text|csv]\n"
    "                            LEDGER STATEMENT.csv\n"
    "       tarvelonix-reconcile --help | --version\n";
constexpr std::string_view HelpStart =
    "Matches a TARVELONIX ledger against a bank's statement: each row with one\n"
    "entry of the same letter and amount, dated at most N days apart. Shows the\n"
    "matched count, the entries the statement lacks, the rows the ledger lacks,\n"
    "and the two balances on the statement's last date. The ledger is only read.\n"
    "\n"
    "  --days N                how far apart two dates may be (3)\n"
    "  --through DATE          nothing after DATE counts (MM/DD/YY or YYYY-MM-DD)\n"
    "  --statement-balance AMOUNT\n"
    "                          the statement's closing balance\n"
    "  --format text|csv       a report to read (text) or the three lists as CSV\n";
constexpr std::string_view HelpEnd =
    "  --help, --version       this text, the version\n"
    "  --                      ends the options\n"
    "\n"
    "Exit status: 0 everything matches, 1 differences found or a read or write\n"
    "failed, 2 a file was refused, 64 a wrong command line. See\n"
    "tarvelonix-reconcile(1).\n";

struct Options {
  BankOptions bank;
  ReconcileOptions reconcile;
  bool csv = false;
  std::optional<std::string_view> ledger;
  std::optional<std::string_view> statement;
  std::optional<std::string_view> statementBalance;
};

// The tables in the program's fixed storage, zero from the start: a run
// spends no time clearing them, and untouched pages are never even mapped.
struct ReconcileStorage {
  LedgerTables ledger;
  StatementFile statementFile;
  Reconciliation result;
};
constinit ReconcileStorage storage;

}  // namespace

int RunReconcile(int argumentCount, const char* const* arguments, std::ostream& out,
                 std::ostream& err, const SystemCalls& calls) {
  static const std::string Help =
      std::string(HelpStart) + std::string(BankOptionsHelp) + std::string(HelpEnd);
  const CompanionProgram program = {"tarvelonix-reconcile", Usage, Help};
  Options options;
  const auto takeOption = [&](std::string_view name, std::string_view value) -> std::string {
    if (const std::optional<std::string> fault = TakeBankOption(name, value, options.bank)) {
      return *fault;
    }
    if (name == "--days") {
      if (value.empty() || value.size() > 3 ||
          value.find_first_not_of("0123456789") != std::string_view::npos) {
        return "--days takes a number of days from 0 to 366, not " + std::string(value);
      }
      std::int32_t days = 0;
      for (const char c : value) days = days * 10 + (c - '0');
      if (days > 366)
        return "--days takes a number of days from 0 to 366, not " + std::string(value);
      options.reconcile.days = days;
    } else if (name == "--through") {
      std::optional<CivilDate> date;
      if (value.size() == EntryDateWidth) date = CivilDateOf(EntryDate(value));
      if (!date) {
        const BankDate iso = ReadBankDate(value, "%Y-%m-%d");
        if (iso.fault.empty()) date = iso.date;
      }
      if (!date)
        return "--through takes a date as MM/DD/YY or YYYY-MM-DD, not " + std::string(value);
      options.reconcile.throughDay = DayNumber(*date);
    } else if (name == "--statement-balance") {
      options.statementBalance = value;
    } else {  // --format
      if (value != "text" && value != "csv") {
        return "--format takes text or csv, not " + std::string(value);
      }
      options.csv = value == "csv";
    }
    return {};
  };
  const auto takeOperand = [&options](std::string_view name) {
    if (!options.ledger) {
      options.ledger = name;
    } else if (!options.statement) {
      options.statement = name;
    } else {
      return "a ledger and a statement, no more: " + std::string(name);
    }
    return std::string();
  };
  // The options a file holds come first, so that the command line wins.
  const ExpandedArguments expanded = ExpandOptionsFiles(calls, argumentCount, arguments);
  if (!expanded.fault.empty()) return TellWrongCommandLine(program, expanded.fault, err);
  CommandLine line = ReadCommandLine(
      static_cast<int>(expanded.arguments.size()), expanded.arguments.data(), WithBankFlags({}),
      WithBankValues({"--days", "--through", "--statement-balance", "--format"}), takeOption,
      takeOperand);
  if (line.help || line.version) return TellHelpOrVersion(program, line, out, err);
  if (line.fault.empty() && !options.ledger) line.fault = "no ledger named";
  if (line.fault.empty() && !options.statement) line.fault = "no statement named";
  if (line.fault.empty()) line.fault = BankOptionsFault(options.bank);
  if (line.fault.empty() && options.statementBalance) {
    const BankAmount amount = ReadBankAmount(*options.statementBalance, options.bank.decimalComma);
    if (amount.blank || !amount.fault.empty()) {
      line.fault = "--statement-balance " + std::string(*options.statementBalance) + ": " +
                   std::string(amount.blank ? "no number" : amount.fault);
    }
    options.reconcile.statementBalance = amount.cents;
  }
  if (!line.fault.empty()) return TellWrongCommandLine(program, line.fault, err);

  LedgerTables* const ledger = &storage.ledger;
  const CompanionReading reading = ReadCompanionLedger(program, *options.ledger, *ledger, err);
  if (reading.refusal) TellRefusal(err, *reading.refusal);
  if (reading.status != CompanionDone) return reading.status;

  const int read = ReadStatementFile(program, calls, *options.statement, options.bank,
                                     storage.statementFile, err);
  if (read != CompanionDone) return read;
  const BankStatement* const statement = &storage.statementFile.statement;

  Reconciliation* const result = &storage.result;
  Reconcile(ledger->entries, *statement, options.reconcile, *result);
  const std::string report = options.csv ? ReconcileCsv(ledger->entries, *statement, *result)
                                         : ReconcileText(ledger->entries, *statement, *result);
  out.write(report.data(), static_cast<std::streamsize>(report.size()));
  if (!FinishCompanionOutput(program, out, err)) return CompanionFailed;
  return result->AllMatch() ? CompanionDone : ReconcileDiffers;
}

}  // namespace tarvelonix
