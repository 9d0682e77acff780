// ReloadLedger on arbitrary file bytes, read from a real file: it never stops
// the run and never touches the file; the lines it holds are the file's lines
// by the line-end rules; it reloads exactly the files whose beginning balance,
// codes, TOTALS line and amounts pass, in that order, telling the first fault
// otherwise; and every balance and total is recomputed from the amounts alone.
// tarvelonix-export reads the same file beside it: it refuses exactly the files
// the reload refuses, with the same message lines and nothing on its standard
// output, writes one CSV row per reloaded entry, and makes a whole journal or
// refuses it for a date. tarvelonix-check reads it too: it refuses exactly
// those files, its first error quoting the reload's message, and for the
// others says 0 exactly when WRITE would give the file's lines back.
#include <cstdint>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "check/check_program.h"
#include "dialogue/ledger_writer.h"
#include "dialogue/reload.h"
#include "export/export_program.h"
#include "fuzz_support.h"
#include "system/files.h"
#include "text/ledger_lines.h"

namespace {

using namespace tarvelonix;

constexpr std::string_view LedgerName = "OLD.LED";

// What a reload of these lines must tell, by the fixed order of the checks:
// nothing when it reloads.
std::string_view ExpectedFault(const std::vector<std::string>& lines) {
  const auto line = [&lines](std::size_t j) { return fuzzing::Filled(lines[j - 1], LineWidth); };
  const auto column = [](const std::string& text, std::size_t first) {
    return std::string_view(text).substr(first - 1, AmountFieldWidth);
  };
  const auto acceptable = [](std::string_view field) {
    for (const char c : field) {
      if (c != ' ' && c != '.' && !IsDigit(c)) return false;
    }
    const ParsedAmount parsed = ParseAmount(field);
    return parsed.fault == AmountFault::None && FitsAmountField(parsed.value);
  };
  const std::size_t count = lines.size();
  if (count > static_cast<std::size_t>(MaxLedgerLines)) return "More lines than a ledger can hold.";
  // Below five lines the balance column holds characters of code 0.
  if (count < 5 || !acceptable(column(line(5), BalanceColumn))) return "Non-numerical character.";
  if (count < 12) return "Too few lines for a ledger.";
  for (std::size_t j = 10; j <= count - 3; ++j) {
    const char code = line(j)[EntryCodeColumn - 1];
    if (code != 'C' && code != 'D') return "Transaction no.does not begin with D or C.";
  }
  if (line(count).substr(TotalsLabelColumn - 1, 6) != "TOTALS") return "TOTALS line not found.";
  for (std::size_t j = 10; j <= count - 3; ++j) {
    const std::string text = line(j);
    const bool credit = text[EntryCodeColumn - 1] == 'C';
    if (!acceptable(column(text, credit ? CreditColumn : DebitColumn))) {
      return "Non-numerical character.";
    }
  }
  return "";
}

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

Outcome Check(const std::string& path) {
  const char* const arguments[] = {"--", path.c_str()};
  std::ostringstream out;
  std::ostringstream err;
  Outcome outcome;
  outcome.status = RunCheck(2, arguments, out, err);
  outcome.out = out.str();
  outcome.err = err.str();
  return outcome;
}

// Lines as the check compares them: one end mark (code 26) at the very end
// left out, split at LF, one CR before it and trailing blanks not counted.
std::vector<std::string> ComparedLines(std::string_view bytes) {
  if (!bytes.empty() && bytes.back() == '\x1a') bytes.remove_suffix(1);
  std::vector<std::string> lines;
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    std::string line(bytes.substr(0, end));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
  }
  return lines;
}

Outcome Export(const std::string& path, const char* format) {
  const char* const arguments[] = {"--format", format, path.c_str()};
  std::ostringstream out;
  std::ostringstream err;
  Outcome outcome;
  outcome.status = RunExport(3, arguments, out, err);
  outcome.out = out.str();
  outcome.err = err.str();
  return outcome;
}

// The dialogue's message lines without its blank lines and indent.
std::string MessageLines(const std::string& shown) {
  std::string lines;
  std::size_t from = 0;
  while (from < shown.size()) {
    std::size_t end = shown.find("\r\n", from);
    if (end == std::string::npos) end = shown.size();
    const std::string_view line = std::string_view(shown).substr(from, end - from);
    if (line.size() > 10 && line.substr(0, 10) == "          ") {
      lines.append(line.substr(10));
      lines.push_back('\n');
    }
    from = end + 2;
  }
  return lines;
}

std::size_t Count(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos;
       at = text.find(part, at + part.size())) {
    ++count;
  }
  return count;
}

struct Run {
  std::istringstream input;
  std::ostringstream output;
  std::ostringstream errors;
  Console console{input, output, false};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Fixed storage for the whole process, as the program keeps it.
  static Ledger* const ledger = new Ledger();
  static std::optional<FileUnits> files;
  const fuzzing::ScratchFolder& folder = fuzzing::ScratchFolder::Get();
  const std::string_view bytes = fuzzing::AsText(data, size);
  folder.WriteFile(LedgerName, bytes);
  const std::string path = folder.PathOf(LedgerName);

  *ledger = Ledger{};
  Run run;
  files.emplace(run.console, run.errors, CommandArguments());
  TARVELONIX_REQUIRE(files->OpenByName(LedgerUnit, path, "OLD", OpenFailures::Returned).Ok());
  const ReloadResult result = ReloadLedger(run.console, *files, *ledger);
  files->CloseAll();
  files.reset();
  run.console.FinishRun();

  const Outcome csv = Export(path, "csv");
  const Outcome journal = Export(path, "journal");
  const Outcome check = Check(path);
  std::string after;
  TARVELONIX_REQUIRE(folder.ReadFile(LedgerName, after) && after == bytes);
  TARVELONIX_REQUIRE(folder.Names().size() == 1);
  TARVELONIX_REQUIRE(run.errors.str().empty());
  TARVELONIX_REQUIRE(run.input.tellg() == 0);

  const std::vector<std::string> lines = fuzzing::FileLines(bytes);
  const LineBuffer& buffer = ledger->buffer;
  const std::size_t held = std::min(lines.size(), static_cast<std::size_t>(MaxLedgerLines));
  TARVELONIX_REQUIRE(static_cast<std::size_t>(buffer.lineCount) == held);
  for (std::size_t j = 1; j <= held; ++j) {
    TARVELONIX_REQUIRE(buffer.lines[j].View() == fuzzing::Filled(lines[j - 1], LineWidth));
  }

  const std::string_view fault = ExpectedFault(lines);
  const std::string shown = run.output.str();
  if (!fault.empty()) {
    TARVELONIX_REQUIRE(result == ReloadResult::Abandoned);
    TARVELONIX_REQUIRE(shown.find(fault) != std::string::npos);
    for (const Outcome* refused : {&csv, &journal}) {
      TARVELONIX_REQUIRE(refused->status == ExportRefused);
      TARVELONIX_REQUIRE(refused->out.empty());
      TARVELONIX_REQUIRE(refused->err == MessageLines(shown));
    }
    TARVELONIX_REQUIRE(check.status == CompanionRefused && check.err.empty());
    // The first error quotes the message the reload showed, its lines joined.
    std::string quoted = MessageLines(shown);
    for (char& c : quoted) c = c == '\n' ? ' ' : c;
    quoted.pop_back();
    const std::size_t firstEnd = check.out.find('\n');
    TARVELONIX_REQUIRE(firstEnd != std::string::npos &&
                       check.out.substr(0, firstEnd).find(": error: ") != std::string::npos &&
                       check.out.substr(0, firstEnd).find("(tarvelonix: \"" + quoted + "\")") !=
                           std::string::npos);
    return 0;
  }
  // WRITE at once after the reload: the lines the check promises, or not.
  static LedgerText rewrite;
  ComposeLedgerText(*ledger, LedgerRoad::ContinuedLedger, rewrite);
  const bool same = ComparedLines(rewrite.View()) == ComparedLines(bytes);
  TARVELONIX_REQUIRE(check.status == (same ? 0 : 1) && check.err.empty());
  TARVELONIX_REQUIRE(same == (check.out.find(": warning: ") == std::string::npos));
  TARVELONIX_REQUIRE(result == ReloadResult::Reloaded);
  TARVELONIX_REQUIRE(shown.empty());
  const EntryTable& entries = ledger->entries;
  TARVELONIX_REQUIRE(entries.nextEntry == buffer.lineCount - 11);
  Amount balance = entries.balance[0];
  Amount credits = 0;
  Amount debits = 0;
  TARVELONIX_REQUIRE(ledger->header.beginningBalance == balance);
  for (std::size_t k = 1; k < static_cast<std::size_t>(entries.nextEntry); ++k) {
    const std::string line = fuzzing::Filled(lines[k + 8], LineWidth);
    TARVELONIX_REQUIRE(entries.date[k].View() == line.substr(EntryDateColumn - 1, 8));
    TARVELONIX_REQUIRE(entries.code[k].View() == line.substr(EntryCodeColumn - 1, 7));
    const bool credit = entries.code[k][0] == 'C';
    const ParsedAmount amount =
        ParseAmount(std::string_view(line).substr((credit ? CreditColumn : DebitColumn) - 1, 10));
    TARVELONIX_REQUIRE((credit ? entries.credit[k] : entries.debit[k]) == amount.value);
    if (credit) {
      TARVELONIX_REQUIRE(entries.debit[k] == 0 && entries.credit[k] >= 0);
      balance = balance + entries.credit[k];
      credits = entries.credit[k] + credits;
    } else {
      TARVELONIX_REQUIRE(entries.credit[k] == 0 && entries.debit[k] >= 0);
      balance = balance - entries.debit[k];
      debits = entries.debit[k] + debits;
    }
    TARVELONIX_REQUIRE(std::memcmp(&entries.balance[k], &balance, sizeof balance) == 0);
  }
  TARVELONIX_REQUIRE(std::memcmp(&ledger->totals.totalCredits, &credits, sizeof credits) == 0);
  TARVELONIX_REQUIRE(std::memcmp(&ledger->totals.totalDebits, &debits, sizeof debits) == 0);

  const auto entryCount = static_cast<std::size_t>(entries.nextEntry - 1);
  TARVELONIX_REQUIRE(csv.status == 0 && csv.err.empty());
  // A quoted field may hold no line end here: ledger lines have none.
  TARVELONIX_REQUIRE(Count(csv.out, "\r\n") == entryCount + 1);
  TARVELONIX_REQUIRE(csv.out.size() >= 2 && csv.out.substr(csv.out.size() - 2) == "\r\n");

  if (journal.status == 0) {
    TARVELONIX_REQUIRE(journal.err.empty());
    TARVELONIX_REQUIRE(Count(journal.out, "\n\n") == entryCount + 1);
    TARVELONIX_REQUIRE(journal.out.find('\0') == std::string::npos);
    TARVELONIX_REQUIRE(journal.out.find('\r') == std::string::npos);
  } else {
    TARVELONIX_REQUIRE(journal.status == ExportRefused);
    TARVELONIX_REQUIRE(journal.out.empty());
    TARVELONIX_REQUIRE(journal.err.rfind(path + ":", 0) == 0);
    TARVELONIX_REQUIRE(journal.err.find(" is not a calendar date.\n") != std::string::npos);
  }
  return 0;
}
