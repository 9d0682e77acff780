// RunExport: options, then the ledger read for a companion (read only, by the
// same routine that continues an old ledger), then CSV or journal.
#include "export/export_program.h"

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "checks/calendar_date.h"
#include "checks/entry_date.h"
#include "export/answers_writer.h"
#include "export/csv_writer.h"
#include "export/entry_span.h"
#include "export/exported_ledger.h"
#include "export/journal_writer.h"
#include "system/system_calls.h"

namespace tarvelonix {

namespace {

constexpr std::string_view Usage =
    "usage: tarvelonix-export [--format csv|journal] [--account NAME] LEDGER...\n"
    "       tarvelonix-export --format answers [--carry [--from DATE]]\n"
    "                         [--through DATE] LEDGER\n"
    "       tarvelonix-export --help | --version\n";
constexpr std::string_view Help =
    "Writes a TARVELONIX ledger to standard output as CSV (the default) or as a\n"
    "plain-text-accounting journal. The ledger is read as the program reads an\n"
    "old ledger back, and is never changed. Several ledgers, each beginning with\n"
    "the final balance of the one before, make one CSV or one journal.\n"
    "\n"
    "  --format csv      one row per entry: date,iso_date,code,credit,debit,balance\n"
    "  --format journal  a journal for hledger and ledger\n"
    "  --format answers  the answers that type the ledger again from NEW:\n"
    "                    tarvelonix --replay NEW.LED < answers.txt\n"
    "  --carry           with answers: a new ledger that carries this one on, at\n"
    "                    its final balance, or --from DATE (MM/DD/YY) on\n"
    "  --through DATE    with answers: the entries up to DATE only\n"
    "  --account NAME    the journal's account for the ledger (Assets:Checking)\n"
    "  --help, --version this text, the version\n"
    "  --                ends the options\n"
    "\n"
    "Exit status: 0 done, 1 a read or write failed, 2 the ledger was refused or\n"
    "cannot be read, 64 a wrong command line. See tarvelonix-export(1).\n";
constexpr CompanionProgram Program = {"tarvelonix-export", Usage, Help};

enum class Format { Csv, Journal, Answers };

// Ledgers one export takes at the most, so that its memory stays bounded.
constexpr std::size_t MaxExportedLedgers = 100;

struct Options {
  Format format = Format::Csv;
  std::string_view account = DefaultJournalAccount;
  bool accountGiven = false;
  bool carry = false;
  std::optional<EntryDate> from;
  std::optional<EntryDate> through;
  std::vector<std::string_view> ledgers;
};

// A date given on the command line: month and day of one or two digits and a
// year of two, each pair apart by one other character, as the date question
// takes them (nothing after the year, so that 1/2/1989 is not read as 2019),
// and a day of the calendar, since a ledger is cut or opened at it; or why
// it is none: the form, or a day the calendar lacks.
Checked<EntryDate> CommandLineDate(std::string_view value) {
  std::size_t at = 0;
  const auto digits = [&value, &at](std::size_t least, std::size_t most) {
    std::size_t count = 0;
    for (; at < value.size() && count < most && IsDigit(value[at]); ++at) ++count;
    return count >= least;
  };
  const auto separator = [&value, &at]() {
    if (at >= value.size() || IsDigit(value[at])) return false;
    ++at;
    return true;
  };
  if (!(digits(1, 2) && separator() && digits(1, 2) && separator() && digits(2, 2)) ||
      at != value.size()) {
    return Wrong{"a date is written MM/DD/YY, the year in two digits"};
  }
  const DateShape shape = ShapeEntryDate(InputField(value));
  if (!shape.wellFormed || !CalendarDate(shape.date)) {
    return Wrong{"no day of the calendar (MM/DD/YY)"};
  }
  return shape.date;
}

// The identity of a ledger read, so that one file named twice is not taken twice.
struct LedgerIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  std::string_view name;
};

}  // namespace

int RunExport(int argumentCount, const char* const* arguments, std::ostream& out, std::ostream& err,
              const SystemCalls& calls) {
  Options options;
  const auto takeOption = [&options](std::string_view name, std::string_view value) {
    if (name == "--format") {
      if (value == "csv") {
        options.format = Format::Csv;
      } else if (value == "journal") {
        options.format = Format::Journal;
      } else if (value == "answers") {
        options.format = Format::Answers;
      } else {
        return "--format takes csv, journal or answers, not " + std::string(value);
      }
      return std::string();
    }
    if (name == "--carry") {
      options.carry = true;
      return std::string();
    }
    if (name == "--from" || name == "--through") {
      const Checked<EntryDate> date = CommandLineDate(value);
      if (!date) return std::string(name) + " " + std::string(value) + ": " + date.Fail().reason;
      (name == "--from" ? options.from : options.through) = date.Value();
      return std::string();
    }
    const std::string_view fault = JournalAccountFault(value);
    if (!fault.empty()) return "--account " + std::string(value) + ": " + std::string(fault);
    options.account = value;
    options.accountGiven = true;
    return std::string();
  };
  const auto takeLedger = [&options](std::string_view name) {
    if (options.ledgers.size() == MaxExportedLedgers) {
      return "at most " + std::to_string(MaxExportedLedgers) +
             " ledgers in one export: " + std::string(name);
    }
    options.ledgers.push_back(name);
    return std::string();
  };
  CommandLine line =
      ReadCommandLine(argumentCount, arguments, {"--carry"},
                      {"--format", "--account", "--from", "--through"}, takeOption, takeLedger);
  if (line.help || line.version) return TellHelpOrVersion(Program, line, out, err);
  if (line.fault.empty() && options.ledgers.empty()) line.fault = "no ledger named";
  if (line.fault.empty() && options.format != Format::Answers &&
      (options.carry || options.from || options.through)) {
    line.fault = std::string(options.carry  ? "--carry"
                             : options.from ? "--from"
                                            : "--through") +
                 " goes with --format answers";
  }
  if (line.fault.empty() && options.from && !options.carry) line.fault = "--from goes with --carry";
  // The CSV and the answers have no account: a name given would be lost.
  if (line.fault.empty() && options.accountGiven && options.format != Format::Journal) {
    line.fault = "--account names the journal's account: it goes with --format journal";
  }
  // Carried on at the final balance, a ledger has no entries to stop at.
  if (line.fault.empty() && options.carry && options.through && !options.from) {
    line.fault = "--through with --carry needs --from";
  }
  // No day between them: the new ledger would hold no entry, at a balance
  // of no day that was asked for.
  if (line.fault.empty() && options.from && options.through &&
      DateOrder(*options.from) > DateOrder(*options.through)) {
    line.fault = "--from is after --through: no day lies between them (given the other way round?)";
  }
  if (line.fault.empty() && options.format == Format::Answers && options.ledgers.size() > 1) {
    line.fault = "the answers are of one ledger at a time: " + std::string(options.ledgers[1]);
  }
  if (!line.fault.empty()) return TellWrongCommandLine(Program, line.fault, err);

  std::string text;
  std::string notes;
  JournalComposer journal(options.account);
  std::vector<LedgerIdentity> identities;
  std::optional<Amount> carried;
  for (std::size_t at = 0; at < options.ledgers.size(); ++at) {
    const std::string_view name = options.ledgers[at];
    // One ledger in memory at a time: of an earlier one only what the next
    // needs of it (its name, final balance and file) is kept.
    const auto ledger = std::make_unique<ExportedLedger>();
    const bool several = options.ledgers.size() > 1;
    const CompanionReading reading = ReadCompanionLedger(
        Program, name, *ledger, err, nullptr, nullptr, ReadingLock::WaitForWriter, calls);
    if (reading.refusal) {
      // Beside others, the refused ledger is named before the dialogue's lines.
      if (several) Tell(err, Program) << name << ": refused, as tarvelonix would refuse it:\n";
      TellRefusal(err, *reading.refusal);
    }
    if (reading.status != CompanionDone) return reading.status;
    // The file's identity is looked up by its name once it was read, which
    // needs no descriptor beyond the one the reading held: it is there to
    // catch a ledger named twice, not a file replaced meanwhile.
    struct stat status {};
    if (several && calls.stat(std::string(name).c_str(), &status) == 0) {
      for (const LedgerIdentity& seen : identities) {
        if (seen.device == status.st_dev && seen.inode == status.st_ino) {
          Tell(err, Program) << name << ": the same ledger as " << seen.name
                             << ", and its entries would be counted twice\n";
          return ExportRefused;
        }
      }
      identities.push_back({status.st_dev, status.st_ino, name});
    }
    // Each ledger carries on the one before: its beginning balance, as the
    // ledger uses it, is the final balance the earlier one shows.
    if (carried && PlainAmount(*carried) != PlainAmount(ledger->entries.balance[0])) {
      err << name << ':' << BalanceLineNumber << ": the beginning balance "
          << PlainAmount(ledger->entries.balance[0]) << " is not the final balance "
          << PlainAmount(*carried) << " of " << options.ledgers[at - 1]
          << ", so this ledger does not carry that one on; name the ledgers in their order, "
             "or find the entry one of them lacks\n";
      return ExportRefused;
    }
    carried = ledger->FinalBalance();

    if (options.format == Format::Csv) {
      text += at == 0 ? FormatCsv(*ledger) : FormatCsvRows(*ledger);
    } else if (options.format == Format::Answers) {
      AnswersResult answers =
          FormatAnswers(*ledger, {name, options.carry, options.from, options.through});
      if (!answers.refusal.empty()) {
        err << answers.refusal << '\n';
        return ExportRefused;
      }
      text = std::move(answers.text);
      notes = std::move(answers.notes);
    } else {
      std::string refusal;
      if (!journal.Add(*ledger, name, refusal)) {
        err << refusal << '\n';
        return ExportRefused;
      }
    }
  }
  if (options.format == Format::Journal) {
    text = std::move(journal).Text();
  }
  err << notes;
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!FinishCompanionOutput(Program, out, err)) return ExportFailed;
  return 0;
}

}  // namespace tarvelonix
