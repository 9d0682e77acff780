// RunReconcile: options, the ledger by the one reading of a ledger, the
// statement by the bank-file reading, the match, then the report.
#include "reconcile/reconcile_program.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bank/bank_options.h"
#include "bank/bank_statement.h"
#include "bank/cleared_list.h"
#include "bank/options_file.h"
#include "bank/statement_file.h"
#include "bank/statement_match.h"
#include "reconcile/reconcile_report.h"
#include "reconcile/reconciliation.h"
#include "system/side_file.h"

namespace tarvelonix {

namespace {

constexpr std::string_view Usage =
    "usage: tarvelonix-reconcile [BANK OPTIONS] [--days N] [--from DATE] [--through DATE]\n"
    "                            [--statement-balance AMOUNT] [--format text|csv]\n"
    "                            [--record] LEDGER STATEMENT.csv\n"
    "       tarvelonix-reconcile --help | --version\n";
constexpr std::string_view HelpStart =
    "Matches a TARVELONIX ledger against a bank's statement: each row with one\n"
    "entry of the same letter and amount, dated at most N days apart. Shows the\n"
    "matched count, the entries the statement lacks, the rows the ledger lacks,\n"
    "and the statement's balance less what is outstanding against the ledger's:\n"
    "\"reconciled\" when they agree. LEDGER.cleared, where it exists, holds the\n"
    "entries earlier statements cleared. The ledger is only read.\n"
    "\n"
    "  --days N                how far apart two dates may be (3)\n"
    "  --from DATE             rows dated before DATE are passed over\n"
    "  --through DATE          nothing after DATE counts (MM/DD/YY or YYYY-MM-DD)\n"
    "  --statement-balance AMOUNT\n"
    "                          the statement's closing balance\n"
    "  --format text|csv       a report to read (text) or the three lists as CSV\n"
    "  --record                keep the entries this statement clears in LEDGER.cleared\n";
constexpr std::string_view HelpEnd =
    "  --help, --version       this text, the version\n"
    "  --                      ends the options\n"
    "\n"
    "Exit status: 0 reconciled (or, with no balance, everything matches), 1\n"
    "differences found or a read or write\n"
    "failed, 2 a file was refused, 64 a wrong command line. See\n"
    "tarvelonix-reconcile(1).\n";

struct Options {
  BankOptions bank;
  ReconcileOptions reconcile;
  bool csv = false;
  bool record = false;
  // The bank options as given, for the import command the report shows: each
  // once, with the value that counts (an options file's one overridden by
  // the command line), but for those that may be given again.
  std::vector<std::pair<std::string_view, std::string_view>> bankArguments;
  std::optional<std::string_view> ledger;
  std::optional<std::string_view> statement;
  std::optional<std::string_view> statementBalance;
  std::string_view through;  // --through as given
};

// The tables in the program's fixed storage, zero from the start: a run
// spends no time clearing them, and untouched pages are never even mapped.
struct ReconcileStorage {
  LedgerTables ledger;
  StatementFile statementFile;
  Reconciliation result;
  SideFileText clearedText;
  ClearedList cleared;
};
// constinit makes the compiler refuse any initializer that would need code at start-up, which
// keeps the tables out of the run's start.
constinit ReconcileStorage storage;

// A word of a shell's command line: as it is, or quoted.
std::string ShellWord(std::string_view word) {
  if (!word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                              "0123456789_./:=,+-%@") == std::string_view::npos) {
    return std::string(word);
  }
  std::string quoted = "'";
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// " --name VALUE", or " --name" for an option that stands alone (every
// bank flag).
std::string ShellWords(std::string_view name, std::string_view value) {
  std::string words(1, ' ');
  words.append(ShellWord(name));
  const bool flag = std::find(std::begin(BankFlagOptions), std::end(BankFlagOptions), name) !=
                    std::end(BankFlagOptions);
  // A value that begins with -- would be read as the next option.
  if (!flag) words.append(1, value.substr(0, 2) == "--" ? '=' : ' ').append(ShellWord(value));
  return words;
}

// The option kept for the import command, in place of the one given before.
void KeepBankArgument(Options& options, std::string_view name, std::string_view value) {
  const bool repeatable =
      std::find(std::begin(BankRepeatableOptions), std::end(BankRepeatableOptions), name) !=
      std::end(BankRepeatableOptions);
  for (auto& [keptName, keptValue] : options.bankArguments) {
    if (!repeatable && keptName == name) {
      keptValue = value;
      return;
    }
  }
  options.bankArguments.emplace_back(name, value);
}

// Whether the statement can be read again by name: a pipe, a FIFO or the
// standard input is gone once this run has read it.
bool ReadableAgain(const SystemCalls& calls, std::string_view statement) {
  struct stat status {};
  return statement != "-" && calls.stat(std::string(statement).c_str(), &status) == 0 &&
         S_ISREG(status.st_mode);
}

// A name as an operand: after "--" where it would be taken for an option.
std::string OperandWord(std::string_view name) {
  return (name.substr(0, 1) == "-" ? "-- " : "") + ShellWord(name);
}

// The commands that enter the rows the ledger lacks: the import with the
// same bank options and days, up to the same last day, then its answers
// replayed, so that an answer the dialogue would ask again stops the run
// with nothing written rather than shifting every answer after it.
std::string ImportCommand(const SystemCalls& calls, const Options& options) {
  const bool asFile = ReadableAgain(calls, *options.statement);
  std::string command = asFile ? "" : "save the statement as a file, then: ";
  // A ledger's name that begins with -- goes joined, or it would be read as
  // the next option.
  command += "tarvelonix-import --continue" +
             std::string(options.ledger->substr(0, 2) == "--" ? "=" : " ") +
             ShellWord(*options.ledger);
  for (const auto& [name, value] : options.bankArguments) command += ShellWords(name, value);
  if (options.reconcile.days != DefaultMatchDays) {
    command += " --days " + std::to_string(options.reconcile.days);
  }
  if (!options.through.empty()) command += " --through " + ShellWord(options.through);
  return command + " " + (asFile ? OperandWord(*options.statement) : "STATEMENT.csv") +
         " > answers.txt && tarvelonix --replay " + OperandWord(*options.ledger) + " < answers.txt";
}

// The first bytes of the file at `name`, as many as `room` holds.
std::string_view FirstBytes(const SystemCalls& calls, std::string_view name,
                            std::array<char, 256>& room) {
  const std::string path(name);
  const Descriptor fd(calls, Retrying([&] {
                        return calls.open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0);
                      }));
  if (!fd.IsOpen()) return {};
  const ssize_t got = Retrying([&] { return calls.read(fd.Get(), room.data(), room.size()); });
  return {room.data(), got > 0 ? static_cast<std::size_t>(got) : 0};
}

// A file given where the other kind belongs: told as what it is, with the
// order to give them in when the other operand is the other kind.
int TellWrongKind(const CompanionProgram& program, const Options& options, bool ledgerIsBankFile,
                  bool swapped, std::ostream& err) {
  std::string fault = ledgerIsBankFile
                          ? std::string(*options.ledger) + " is a bank's file, not a ledger"
                          : std::string(*options.statement) + " is a ledger, not a bank's file";
  if (swapped) {
    fault += ": the ledger comes first: tarvelonix-reconcile " + ShellWord(*options.statement) +
             " " + ShellWord(*options.ledger);
  }
  return TellWrongCommandLine(program, fault, err);
}

// The list with the entries this statement cleared, each with its row's date.
int RecordCleared(const CompanionProgram& program, const SystemCalls& calls,
                  const std::string& clearedPath, const Options& options,
                  const struct stat& ledgerStatus, const EntryTable& entries,
                  const BankStatement& statement, const Reconciliation& result, std::ostream& err) {
  std::array<const EntryDate*, MaxLedgerLines + 1> clearedOn{};
  for (std::int32_t k = 1; k < entries.nextEntry; ++k) {
    const std::int32_t r = result.rowOfEntry[static_cast<std::size_t>(k)];
    if (r != 0) clearedOn[static_cast<std::size_t>(k)] = &statement.Row(r).date;
  }
  if (options.reconcile.cleared == nullptr) storage.cleared.FindEntries(entries);
  const std::string text =
      storage.cleared.Compose(*options.ledger, entries, clearedOn, result.fromDay);
  const Result<> replaced = ReplaceSideFile(calls, clearedPath.c_str(), text, ledgerStatus);
  if (!replaced) {
    // The step and the system's reason, and where the cause is the folder,
    // what the list needs of it; the old list (or none) is untouched.
    const Failure& failure = replaced.Fail();
    const std::string reason = failure.error != 0 ? std::string(std::strerror(failure.error))
                                                  : std::string(IoErrorText(failure.number));
    Tell(err, program) << clearedPath << ": not recorded: cannot " << failure.step << ": "
                       << reason;
    const bool folderRefused =
        failure.call == "mkstemp" &&
        (failure.error == EACCES || failure.error == EPERM || failure.error == EROFS);
    if (folderRefused) err << " (the list is made beside the ledger: its folder must be writable)";
    err << "; the list is as it was\n";
    return CompanionFailed;
  }
  return CompanionDone;
}

int ReconcileFiles(const CompanionProgram& program, Options& options, std::ostream& out,
                   std::ostream& err, const SystemCalls& calls) {
  const std::string ledgerPath(*options.ledger);
  const std::string clearedPath = ledgerPath + std::string(ClearedSuffix);
  // Held until the run ends: no other run records, or writes the ledger,
  // between this reading and this recording.
  Descriptor recordLock;
  struct stat ledgerStatus {};
  bool lockRefused = false;
  if (options.record) {
    Result<Descriptor> locked = LockLedgerForSideFile(calls, ledgerPath.c_str(), ledgerStatus);
    if (locked) {
      recordLock = std::move(locked.Value());
    } else if (locked.Fail().call == "flock") {
      Tell(err, program) << *options.ledger << ": in use by another run: nothing recorded\n";
      return CompanionFailed;
    } else {
      // The reading below tells why the ledger cannot be opened, as every
      // companion tells it.
      lockRefused = true;
    }
  }

  LedgerTables* const ledger = &storage.ledger;
  const CompanionReading reading = ReadCompanionLedger(
      program, *options.ledger, *ledger, err, nullptr, nullptr, ReadingLock::WaitForWriter, calls);
  if (reading.refusal) {
    // A ledger is refused at its first line when it is a bank's file, which
    // has the delimiter there, or, of another delimiter, stands where a
    // ledger given as the statement belongs; told so.
    std::array<char, 256> room{};
    const std::string_view first = FirstBytes(calls, *options.ledger, room);
    std::array<char, 256> other{};
    const bool swapped = LooksLikeLedger(FirstBytes(calls, *options.statement, other));
    if (!LooksLikeLedger(first) &&
        (swapped ||
         first.substr(0, first.find('\n')).find(options.bank.csv.delimiter) != std::string::npos)) {
      return TellWrongKind(program, options, true, swapped, err);
    }
    TellRefusal(err, *reading.refusal);
  }
  if (reading.status != CompanionDone) return reading.status;
  if (lockRefused) {
    Tell(err, program) << *options.ledger << ": cannot be locked: nothing recorded\n";
    return CompanionRefused;
  }
  // The lock holds the file the name named when it was taken; a run that
  // replaced the ledger since then wrote another file, whose entries were read.
  struct stat named {};
  if (options.record &&
      (calls.stat(ledgerPath.c_str(), &named) != 0 || named.st_dev != ledgerStatus.st_dev ||
       named.st_ino != ledgerStatus.st_ino)) {
    Tell(err, program) << *options.ledger << ": replaced while it was read: nothing recorded\n";
    return CompanionFailed;
  }

  std::ostringstream statementFaults;
  const int read = ReadStatementFile(program, calls, *options.statement, options.bank,
                                     storage.statementFile, statementFaults);
  // Refused even where options happen to read its lines as rows.
  if (LooksLikeLedger(storage.statementFile.FirstBytes())) {
    return TellWrongKind(program, options, false, false, err);
  }
  err << statementFaults.str();
  if (read != CompanionDone) return read;
  const BankStatement* const statement = &storage.statementFile.statement;

  const int clearedRead =
      ReadClearedList(program, calls, clearedPath, ledger->entries, storage.clearedText,
                      storage.cleared, options.reconcile.cleared, err);
  if (clearedRead != CompanionDone) return clearedRead;

  Reconciliation* const result = &storage.result;
  Reconcile(ledger->entries, *statement, options.reconcile, *result);
  const std::string importCommand = ImportCommand(calls, options);
  const ReportContext context{clearedPath, options.reconcile.cleared, importCommand};
  const std::string report = options.csv
                                 ? ReconcileCsv(ledger->entries, *statement, *result)
                                 : ReconcileText(ledger->entries, *statement, *result, context);
  out.write(report.data(), static_cast<std::streamsize>(report.size()));
  if (!FinishCompanionOutput(program, out, err)) {
    // A list is recorded only beside a report that was written whole.
    if (options.record) {
      Tell(err, program) << clearedPath << ": nothing recorded: the report could not be written\n";
    }
    return CompanionFailed;
  }
  if (options.record) {
    const int recorded = RecordCleared(program, calls, clearedPath, options, ledgerStatus,
                                       ledger->entries, *statement, *result, err);
    if (recorded != CompanionDone) return recorded;
  }
  return result->Done() ? CompanionDone : ReconcileDiffers;
}

}  // namespace

int RunReconcile(int argumentCount, const char* const* arguments, std::ostream& out,
                 std::ostream& err, const SystemCalls& calls) {
  static const std::string Help =
      std::string(HelpStart) + std::string(BankOptionsHelp) + std::string(HelpEnd);
  const CompanionProgram program = {"tarvelonix-reconcile", Usage, Help};
  Options options;
  const auto takeOption = [&](std::string_view name, std::string_view value) -> std::string {
    if (IsBankOption(name)) {
      const Checked<> taken = TakeBankOption(name, value, options.bank);
      if (taken) KeepBankArgument(options, name, value);
      return ReasonOf(taken);
    }
    if (name == "--record") {
      options.record = true;
    } else if (name == "--days") {
      const Checked<std::int32_t> days = TakeMatchDays(value);
      if (!days) return days.Fail().reason;
      options.reconcile.days = days.Value();
    } else if (name == "--through" || name == "--from") {
      const std::optional<std::int32_t> day = ReadOptionDay(value);
      if (!day) {
        return std::string(name) + " takes a date as MM/DD/YY or YYYY-MM-DD, not " +
               std::string(value);
      }
      // Rows after --through are never held: a long download is read for
      // the statement's days only.
      if (name == "--from") {
        options.bank.fromDay = *day;
        KeepBankArgument(options, name, value);
      } else {
        options.reconcile.throughDay = *day;
        options.through = value;
        options.bank.uncountedAfterDay = options.reconcile.throughDay;
      }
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
  const Checked<ExpandedArguments> expanded = ExpandOptionsFiles(calls, argumentCount, arguments);
  if (!expanded) return TellWrongCommandLine(program, expanded.Fail().reason, err);
  const std::vector<const char*>& all = expanded.Value().arguments;
  CommandLine line = ReadCommandLine(
      static_cast<int>(all.size()), all.data(), WithBankFlags({"--record"}),
      WithBankValues({"--days", "--from", "--through", "--statement-balance", "--format"}),
      takeOption, takeOperand, BankRepeatableOptions, expanded.Value().fromFiles);
  if (line.help || line.version) return TellHelpOrVersion(program, line, out, err);
  if (line.fault.empty() && !options.ledger) line.fault = "no ledger named";
  if (line.fault.empty() && !options.statement) line.fault = "no statement named";
  if (line.fault.empty()) line.fault = ReasonOf(CheckBankOptions(options.bank));
  if (line.fault.empty() && options.statementBalance) {
    const BankAmount amount = ReadBankAmount(*options.statementBalance, options.bank.decimalComma);
    if (amount.blank || !amount.fault.empty()) {
      line.fault = "--statement-balance " + std::string(*options.statementBalance) + ": " +
                   std::string(amount.blank ? "no number" : amount.fault);
    }
    options.reconcile.statementBalance = amount.cents;
  }
  if (!line.fault.empty()) return TellWrongCommandLine(program, line.fault, err);

  return ReconcileFiles(program, options, out, err, calls);
}

}  // namespace tarvelonix
