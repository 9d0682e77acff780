// tarvelonix-export on arbitrary file bytes, beside the reload of the old road:
// the two refuse exactly the same files with the same message lines, the file
// is never changed, nothing reaches standard output with a refusal, the CSV has
// one row per reloaded entry, and a journal is whole or refused for a date.
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "dialogue/reload.h"
#include "export/export_program.h"
#include "fuzz_support.h"
#include "records/files.h"

namespace {

using namespace tarvelonix;

constexpr std::string_view LedgerName = "EXPORT.LED";

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Ledger* const ledger = new Ledger();
  static std::optional<FileUnits> files;
  const fuzzing::ScratchFolder& folder = fuzzing::ScratchFolder::Get();
  const std::string_view bytes = fuzzing::AsText(data, size);
  folder.WriteFile(LedgerName, bytes);
  const std::string path = folder.PathOf(LedgerName);

  // The old road first.
  *ledger = Ledger{};
  std::istringstream input;
  std::ostringstream shown;
  std::ostringstream errors;
  Console console(input, shown, false);
  files.emplace(console, errors, CommandArguments());
  TARVELONIX_REQUIRE(files->OpenByName(LedgerUnit, path, "OLD", OpenFailures::Returned) == 0);
  const ReloadResult reload = ReloadLedger(console, *files, *ledger);
  files->CloseAll();
  files.reset();
  console.FinishRun();

  const Outcome csv = Export(path, "csv");
  const Outcome journal = Export(path, "journal");
  std::string after;
  TARVELONIX_REQUIRE(folder.ReadFile(LedgerName, after) && after == bytes);
  TARVELONIX_REQUIRE(folder.Names().size() == 1);

  if (reload == ReloadResult::Abandoned) {
    const std::string lines = MessageLines(shown.str());
    TARVELONIX_REQUIRE(!lines.empty());
    for (const Outcome* refused : {&csv, &journal}) {
      TARVELONIX_REQUIRE(refused->status == ExportRefused);
      TARVELONIX_REQUIRE(refused->out.empty());
      TARVELONIX_REQUIRE(refused->err == lines);
    }
    return 0;
  }

  const std::size_t entries = static_cast<std::size_t>(ledger->entries.nextEntry - 1);
  TARVELONIX_REQUIRE(csv.status == 0 && csv.err.empty());
  // A quoted field may hold no line end here: ledger lines have none.
  TARVELONIX_REQUIRE(Count(csv.out, "\r\n") == entries + 1);
  TARVELONIX_REQUIRE(csv.out.size() >= 2 && csv.out.substr(csv.out.size() - 2) == "\r\n");

  if (journal.status == 0) {
    TARVELONIX_REQUIRE(journal.err.empty());
    TARVELONIX_REQUIRE(Count(journal.out, "\n\n") == entries + 1);
    TARVELONIX_REQUIRE(journal.out.find('\0') == std::string::npos);
    TARVELONIX_REQUIRE(journal.out.find('\r') == std::string::npos);
  } else {
    TARVELONIX_REQUIRE(journal.status == ExportRefused);
    TARVELONIX_REQUIRE(journal.out.empty());
    TARVELONIX_REQUIRE(journal.err.rfind("Line ", 0) == 0);
    TARVELONIX_REQUIRE(journal.err.find(" is not a calendar date.\n") != std::string::npos);
  }
  return 0;
}
