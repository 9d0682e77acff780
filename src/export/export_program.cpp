// RunExport: options, then the ledger read for a companion (read only, by the
// same routine that continues an old ledger), then CSV or journal.
#include "export/export_program.h"

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "export/answers_writer.h"
#include "export/csv_writer.h"
#include "export/exported_ledger.h"
#include "export/journal_writer.h"

namespace tarvelonix {

namespace {

constexpr std::string_view Usage =
    "usage: tarvelonix-export [--format csv|journal|answers] [--account NAME] LEDGER\n"
    "       tarvelonix-export --help | --version\n";
constexpr std::string_view Help =
    "Writes a TARVELONIX ledger to standard output as CSV (the default) or as a\n"
    "plain-text-accounting journal. The ledger is read as the program reads an\n"
    "old ledger back, and is never changed.\n"
    "\n"
    "  --format csv      one row per entry: date,iso_date,code,credit,debit,balance\n"
    "  --format journal  a journal for hledger and ledger\n"
    "  --format answers  the answers that type the ledger again from NEW:\n"
    "                    tarvelonix --replay NEW.LED < answers.txt\n"
    "  --account NAME    the journal's account for the ledger (Assets:Checking)\n"
    "  --help, --version this text, the version\n"
    "  --                ends the options\n"
    "\n"
    "Exit status: 0 done, 1 a read or write failed, 2 the ledger was refused or\n"
    "cannot be read, 64 a wrong command line. See tarvelonix-export(1).\n";
constexpr CompanionProgram Program = {"tarvelonix-export", Usage, Help};

enum class Format { Csv, Journal, Answers };

struct Options {
  Format format = Format::Csv;
  std::string_view account = DefaultJournalAccount;
  std::optional<std::string_view> ledger;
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
    const std::string_view fault = JournalAccountFault(value);
    if (!fault.empty()) return "--account " + std::string(value) + ": " + std::string(fault);
    options.account = value;
    return std::string();
  };
  const auto takeLedger = [&options](std::string_view name) {
    if (options.ledger) return "one ledger at a time: " + std::string(name);
    options.ledger = name;
    return std::string();
  };
  CommandLine line =
      ReadCommandLine(argumentCount, arguments, {"--format", "--account"}, takeOption, takeLedger);
  if (line.help || line.version) return TellHelpOrVersion(Program, line, out, err);
  if (line.fault.empty() && !options.ledger) line.fault = "no ledger named";
  if (!line.fault.empty()) return TellWrongCommandLine(Program, line.fault, err);

  const auto ledger = std::make_unique<ExportedLedger>();
  const CompanionReading reading = ReadCompanionLedger(
      Program, *options.ledger, *ledger, err, nullptr, nullptr, ReadingLock::WaitForWriter, calls);
  if (reading.refusal) TellRefusal(err, *reading.refusal);
  if (reading.status != CompanionDone) return reading.status;

  std::string text;
  if (options.format == Format::Csv) {
    text = FormatCsv(*ledger);
  } else if (options.format == Format::Answers) {
    AnswersResult answers = FormatAnswers(*ledger);
    if (!answers.refusal.empty()) {
      err << answers.refusal << '\n';
      return ExportRefused;
    }
    text = std::move(answers.text);
  } else {
    JournalResult journal = FormatJournal(*ledger, options.account);
    if (!journal.refusal.empty()) {
      err << journal.refusal << '\n';
      return ExportRefused;
    }
    text = std::move(journal.text);
  }
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!FinishCompanionOutput(Program, out, err)) return ExportFailed;
  return 0;
}

}  // namespace tarvelonix
