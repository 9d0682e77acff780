// A bank's file read as tarvelonix-import reads it, on arbitrary bytes: it
// never crashes; every fault is told as NAME:LINE:COLUMN: TEXT at a place in
// the file; and a file that is read gives answers the dialogue takes without
// one refusal, replayed here through the whole program, whose ledger then
// holds exactly the rows: their dates, codes and amounts.
// The first byte of the input chooses the options (decimal comma, delimiter,
// the day-first format, lines skipped, and the columns: by their names, by
// number without a header, an amount beside a direction column, or a file of
// debits only); the rest is the file. The file is read as a stream twice,
// once whole and once cut into small pieces (their size from the file's
// length), and both readings must tell the same and give the same rows: a
// piece may end anywhere, inside a character, a quoted field or a CR LF.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bank/bank_encoding.h"
#include "bank/bank_file.h"
#include "bank/bank_statement.h"
#include "dialogue/ledger_dialogue.h"
#include "fuzz_support.h"
#include "import/import_rows.h"
#include "system/files.h"

namespace {

using namespace tarvelonix;

constexpr std::string_view LedgerName = "NEW.LED";

std::string startFolder;

// Fixed storage for the whole process, as the programs keep it.
CsvTable* const table = new CsvTable();
BankStatement* const statement = new BankStatement();
CsvTable* const cutTable = new CsvTable();
BankStatement* const cutStatement = new BankStatement();
BankText* const text = new BankText();

// The file read from `bytes` handed on `piece` bytes at a time.
std::int32_t ReadFile(std::string_view bytes, std::size_t piece, const BankOptions& options,
                      CsvTable& into, BankStatement& read, std::ostringstream& told) {
  HeldBytes held(bytes, piece);
  text->Begin(held, options.encoding);
  return read.Read(*text, "B.csv", options, into, told);
}

bool SameRow(const BankRow& a, const BankRow& b) {
  return a.line == b.line && a.date.View() == b.date.View() && a.day == b.day &&
         a.hasTime == b.hasTime && a.secondOfDay == b.secondOfDay && a.letter == b.letter &&
         a.cents == b.cents && a.code.View() == b.code.View() && a.hasBalance == b.hasBalance &&
         a.balance == b.balance;
}
ImportChoice* const choice = new ImportChoice();
Ledger* const ledger = new Ledger();

constexpr std::string_view Warning = "B.csv: warning: ";

// Every fault line begins with the file's name and a place in it; a
// warning names the file alone. Lines end in CR LF, LF or a CR alone.
void ExpectFaultLines(const std::string& told, std::string_view bytes) {
  std::istringstream lines(told);
  std::int32_t fileLines = 1;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const bool crLf = bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n';
    fileLines += (bytes[i] == '\n' || (bytes[i] == '\r' && !crLf)) ? 1 : 0;
  }
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(Warning, 0) == 0) continue;
    TARVELONIX_REQUIRE(line.rfind("B.csv:", 0) == 0);
    const std::size_t second = line.find(':', 6);
    const std::size_t third = line.find(':', second + 1);
    TARVELONIX_REQUIRE(second != std::string::npos && third != std::string::npos);
    const long lineNumber = std::stol(line.substr(6, second - 6));
    const long column = std::stol(line.substr(second + 1, third - second - 1));
    TARVELONIX_REQUIRE(lineNumber >= 1 && lineNumber <= fileLines);
    TARVELONIX_REQUIRE(column >= 1);
    TARVELONIX_REQUIRE(line.size() > third + 2 && line[third + 1] == ' ');
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char here[4096];
  if (::getcwd(here, sizeof here) == nullptr) fuzzing::PropertyFailed("getcwd", __FILE__, __LINE__);
  startFolder = here;
  fuzzing::ScratchFolder::Get();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes = fuzzing::AsText(data + 1, size - 1);
  const std::uint8_t choose = data[0];
  BankOptions options;
  options.decimalComma = (choose & 1) != 0;
  constexpr char Delimiters[] = {',', ';', '\t', '|'};
  options.csv.delimiter = Delimiters[(choose >> 1) & 3];
  if ((choose & 8) != 0) options.dateFormat = "%d.%m.%Y";
  options.csv.skip = (choose >> 4) & 3;
  switch (choose >> 6) {
    case 1:
      options.csv.noHeader = true;
      options.dateColumn = "1";
      options.amountColumn = "2";
      options.codeColumn = "3";
      break;
    case 2:
      options.directionColumn = "3";
      break;
    case 3:
      options.debitColumn = "2";
      break;
    default:
      break;
  }

  std::ostringstream faults;
  const std::int32_t count = ReadFile(bytes, BankReadBytes, options, *table, *statement, faults);
  std::ostringstream cutFaults;
  const std::size_t piece = 1 + bytes.size() % 7;
  const std::int32_t cutCount =
      ReadFile(bytes, piece, options, *cutTable, *cutStatement, cutFaults);
  if (cutFaults.str() != faults.str()) {
    std::fprintf(stderr, "\nwhole:\n%s\nin pieces of %zu:\n%s\n", faults.str().c_str(), piece,
                 cutFaults.str().c_str());
  }
  TARVELONIX_REQUIRE(cutCount == count);
  TARVELONIX_REQUIRE(cutFaults.str() == faults.str());
  TARVELONIX_REQUIRE(cutStatement->RowCount() == statement->RowCount());
  for (std::int32_t r = 1; r <= statement->RowCount(); ++r) {
    TARVELONIX_REQUIRE(SameRow(cutStatement->Row(r), statement->Row(r)));
  }
  ExpectFaultLines(faults.str(), bytes);
  std::size_t faultLines = 0;
  for (std::size_t at = 0; (at = faults.str().find('\n', at)) != std::string::npos; ++at) {
    ++faultLines;
  }
  const std::size_t warnings = faults.str().rfind(Warning, 0) == 0 ? 1 : 0;
  TARVELONIX_REQUIRE(faultLines >= static_cast<std::size_t>(count));
  TARVELONIX_REQUIRE((count == 0) == (faultLines == warnings));
  if (count > 0) return 0;

  ChooseRows(*statement, nullptr, DefaultMatchDays, nullptr, *choice);
  TARVELONIX_REQUIRE(choice->count == statement->RowCount());
  // More rows than a ledger takes are refused by the import; nothing to replay.
  if (choice->count > LastEntryIndex) return 0;
  const NewLedgerAnswers header{"HOUSEHOLD ACCOUNT", "ACCT 1001", "03/01/24", 10000};
  const std::string typed = ImportAnswers(*statement, *choice, &header, 0);

  const fuzzing::ScratchFolder& folder = fuzzing::ScratchFolder::Get();
  folder.Clear();
  TARVELONIX_REQUIRE(::chdir(folder.Path().c_str()) == 0);
  std::istringstream input(typed);
  std::ostringstream output;
  std::ostringstream errors;
  Console console(input, output, false);
  *ledger = Ledger{};
  const char* const names[] = {LedgerName.data()};
  int status = 0;
  {
    FileUnits files(console, errors, CommandArguments(1, names));
    status = RunLedgerProgram(console, files, *ledger, errors);
  }
  TARVELONIX_REQUIRE(::chdir(startFolder.c_str()) == 0);
  const std::string shown = output.str();
  if (status != 0 || shown.find("Error in") != std::string::npos ||
      shown.find("Re-enter trans.code.") != std::string::npos) {
    std::fprintf(stderr, "\nthe dialogue refused the answers:\n%s\n%s\n", typed.c_str(),
                 errors.str().c_str());
  }
  TARVELONIX_REQUIRE(status == 0);
  TARVELONIX_REQUIRE(shown.find("Error in") == std::string::npos);
  TARVELONIX_REQUIRE(shown.find("Re-enter trans.code.") == std::string::npos);
  // Every answer was taken: the input is used up.
  TARVELONIX_REQUIRE(input.peek() == std::char_traits<char>::eof());

  std::string written;
  TARVELONIX_REQUIRE(folder.ReadFile(LedgerName, written));
  const std::vector<std::string> lines = fuzzing::FileLines(written);
  TARVELONIX_REQUIRE(lines.size() == static_cast<std::size_t>(choice->count) + 12);
  for (std::int32_t i = 0; i < choice->count; ++i) {
    const BankRow& row = statement->Row(choice->order[static_cast<std::size_t>(i)]);
    const std::string line = fuzzing::Filled(lines[static_cast<std::size_t>(i) + 9], LineWidth);
    TARVELONIX_REQUIRE(line.substr(EntryDateColumn - 1, EntryDateWidth) == row.date.View());
    TARVELONIX_REQUIRE(line.substr(EntryCodeColumn - 1, EntryCodeWidth) == row.code.View());
    const std::size_t column = row.letter == 'C' ? CreditColumn : DebitColumn;
    const ParsedAmount amount = ParseAmount(line.substr(column - 1, AmountFieldWidth));
    TARVELONIX_REQUIRE(amount.fault == AmountFault::None && amount.value == HeldAmount(row.cents));
  }
  return 0;
}
