// RunExport: options, then the ledger opened for reading only and read by the
// same routine that continues an old ledger, then CSV or journal.
#include "export/export_program.h"

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "export/csv_writer.h"
#include "export/exported_ledger.h"
#include "export/journal_writer.h"
#include "ledger/ledger_reading.h"
#include "system/files.h"

namespace tarvelonix {

namespace {

constexpr std::string_view ProgramName = "tarvelonix-export";
constexpr std::string_view Usage =
    "usage: tarvelonix-export [--format csv|journal] [--account NAME] LEDGER\n"
    "       tarvelonix-export --help | --version\n";
constexpr std::string_view Help =
    "Writes a TARVELONIX ledger to standard output as CSV (the default) or as a\n"
    "plain-text-accounting journal. The ledger is read as the program reads an\n"
    "old ledger back, and is never changed.\n"
    "\n"
    "  --format csv      one row per entry: date,iso_date,code,credit,debit,balance\n"
    "  --format journal  a journal for hledger and ledger\n"
    "  --account NAME    the journal's account for the ledger (Assets:Checking)\n"
    "  --help, --version this text, the version\n"
    "  --                ends the options\n"
    "\n"
    "Exit status: 0 done, 1 a read or write failed, 2 the ledger was refused or\n"
    "cannot be read, 64 a wrong command line. See tarvelonix-export(1).\n";

enum class Format { Csv, Journal };

// Readings of a ledger that keeps changing under them, before the export gives up.
constexpr int MaxReadings = 5;

struct Options {
  Format format = Format::Csv;
  std::string_view account = DefaultJournalAccount;
  std::optional<std::string_view> ledger;
  bool help = false;
  bool version = false;
};

// The options, or the one-line reason they are wrong.
struct ParsedOptions {
  Options options;
  std::string fault;
};

ParsedOptions ParseOptions(int count, const char* const* arguments) {
  ParsedOptions parsed;
  Options& options = parsed.options;
  bool optionsEnded = false;
  for (int i = 0; i < count; ++i) {
    const std::string_view argument = arguments[i];
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
      continue;
    }
    if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
      if (argument.empty()) {
        parsed.fault = "an empty name is no ledger";
        return parsed;
      }
      if (options.ledger) {
        parsed.fault = "one ledger at a time: " + std::string(argument);
        return parsed;
      }
      options.ledger = argument;
      continue;
    }
    if (argument == "--help") {
      options.help = true;
      return parsed;
    }
    if (argument == "--version") {
      options.version = true;
      return parsed;
    }
    // --name VALUE or --name=VALUE
    const std::size_t equals = argument.find('=');
    const std::string_view name = argument.substr(0, equals);
    if (name != "--format" && name != "--account") {
      parsed.fault = "unknown option " + std::string(name);
      return parsed;
    }
    std::string_view value;
    if (equals != std::string_view::npos) {
      value = argument.substr(equals + 1);
    } else if (i + 1 < count) {
      value = arguments[++i];
    } else {
      parsed.fault = std::string(name) + " needs a value";
      return parsed;
    }
    if (name == "--format") {
      if (value == "csv") {
        options.format = Format::Csv;
      } else if (value == "journal") {
        options.format = Format::Journal;
      } else {
        parsed.fault = "--format takes csv or journal, not " + std::string(value);
        return parsed;
      }
    } else {
      const std::string_view fault = JournalAccountFault(value);
      if (!fault.empty()) {
        parsed.fault = "--account " + std::string(value) + ": " + std::string(fault);
        return parsed;
      }
      options.account = value;
    }
  }
  if (!options.ledger) parsed.fault = "no ledger named";
  return parsed;
}

// Why the ledger cannot be opened, or empty once it is open as the unit.
std::string OpenLedger(FileUnits& files, std::string_view name) {
  if (IsDeviceName(name)) return "a device name, not a ledger file";
  const IoErrorNumber failure = files.OpenForReading(LedgerUnit, name).Number();
  if (failure == 0) return {};
  if (failure == InvalidRequest) return "not a regular file";
  return "cannot open: " + std::string(IoErrorText(failure));
}

}  // namespace

int RunExport(int argumentCount, const char* const* arguments, std::ostream& out,
              std::ostream& err) {
  const ParsedOptions parsed = ParseOptions(argumentCount, arguments);
  const Options& options = parsed.options;
  if (options.help || options.version) {
    if (options.help) {
      out << Usage << '\n' << Help;
    } else {
      out << ProgramName << ' ' << TARVELONIX_VERSION << '\n';
    }
    out.flush();
    return out ? 0 : ExportFailed;
  }
  if (!parsed.fault.empty()) {
    err << ProgramName << ": " << parsed.fault << '\n' << Usage;
    return ExportUsage;
  }
  const std::string_view name = *options.ledger;

  // No console and no names asked for: the export opens one path, to read it.
  FileUnits files(err);
  const auto ledger = std::make_unique<ExportedLedger>();
  std::string text;
  try {
    std::optional<LedgerRefusal> refusal;
    // A ledger that changed while it was read (another program writing it
    // without the lock, or replacing it) may have been read half old, half
    // new: it is read again, and never shown or refused on such a reading.
    for (int attempt = 1;; ++attempt) {
      const std::string openFault = OpenLedger(files, name);
      if (!openFault.empty()) {
        err << ProgramName << ": " << name << ": " << openFault << '\n';
        return ExportRefused;
      }
      refusal = ReadLedger(files, LedgerUnit, ledger->buffer, ledger->entries, ledger->totals);
      files.Close(LedgerUnit);
      if (!files.ChangedSinceOpened(LedgerUnit)) break;
      if (attempt == MaxReadings) {
        err << ProgramName << ": " << name << ": changed while it was read, " << MaxReadings
            << " times\n";
        files.CloseAll();
        return ExportFailed;
      }
    }
    if (refusal) {
      // The lines the dialogue shows, without its blank lines and indent.
      for (std::size_t i = 0; i < refusal->LineCount(); ++i) {
        const RefusalLine line = refusal->Line(i);
        err << line.text << line.field << '\n';
      }
      return ExportRefused;
    }
  } catch (const FatalStop& stop) {
    err << ProgramName << ": " << name << ": " << IoErrorText(stop.Number()) << '\n';
    files.CloseAll();
    return ExportFailed;
  }
  files.CloseAll();

  if (options.format == Format::Csv) {
    text = FormatCsv(*ledger);
  } else {
    JournalResult journal = FormatJournal(*ledger, options.account);
    if (!journal.refusal.empty()) {
      err << journal.refusal << '\n';
      return ExportRefused;
    }
    text = std::move(journal.text);
  }
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.flush();
  if (!out) {
    err << ProgramName << ": standard output: write failed\n";
    return ExportFailed;
  }
  return 0;
}

}  // namespace tarvelonix
