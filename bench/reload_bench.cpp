// The reload of an old ledger that fills the whole line buffer: 9 header
// lines, 488 entries and 3 trailer lines, read from a real file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "dialogue/reload.h"
#include "text/ledger_lines.h"

namespace tarvelonix {
namespace {

constexpr std::int32_t FullBufferEntries = MaxLedgerLines - HeaderLineCount - TrailerLineCount;
static_assert(FullBufferEntries == 488);

// The ledger file text, built line by line the way the ledger writer builds it,
// every third entry a credit.
std::string FullLedgerText() {
  std::string text;
  const auto add = [&text](LineKind kind, const LedgerLineValues& values) {
    text.append(FormatLedgerLine(kind, values).View());
    text.append("\r\n");
  };
  LedgerLineValues values;
  values.text.Assign("HOUSEHOLD ACCOUNT");
  add(LineKind::AccountLine, values);
  values.text.Assign("ACCT 1001");
  add(LineKind::AccountIdLine, values);
  values.date.Assign("01/02/89");
  add(LineKind::OpeningDateLine, values);
  add(LineKind::SeparatorLine, values);
  Amount balance = 500.0f;
  values.balance = balance;
  add(LineKind::BalanceLine, values);
  add(LineKind::SeparatorLine, values);
  add(LineKind::SeparatorLine, values);
  add(LineKind::HeadingLine, values);
  add(LineKind::SeparatorLine, values);

  Amount credits = 0;
  Amount debits = 0;
  for (std::int32_t k = 1; k <= FullBufferEntries; ++k) {
    const bool credit = k % 3 == 0;
    const Amount amount = credit ? static_cast<Amount>(100 + k % 900) + 0.25f
                                 : static_cast<Amount>(10 + k % 90) + 0.5f;
    char date[9];
    std::snprintf(date, sizeof date, "%02d/%02d/89", k % 12 + 1, k % 28 + 1);
    char code[8];
    std::snprintf(code, sizeof code, "%c%d", credit ? 'C' : 'D', 1000 + k);
    values.date.Assign(date);
    values.code.Assign(code);
    values.credit = credit ? amount : 0.0f;
    values.debit = credit ? 0.0f : amount;
    balance = credit ? balance + amount : balance - amount;
    (credit ? credits : debits) += amount;
    values.balance = balance;
    add(LineKind::EntryLine, values);
  }
  add(LineKind::SeparatorLine, values);
  add(LineKind::SeparatorLine, values);
  values.credit = credits;
  values.debit = debits;
  add(LineKind::TotalsLine, values);
  return text;
}

// A temporary folder holding the full ledger, removed when the case ends.
class FullLedgerFile {
 public:
  FullLedgerFile() {
    char pattern[] = "/tmp/tarvelonix-bench-XXXXXX";
    if (mkdtemp(pattern) != nullptr) folder_ = pattern;
    path_ = folder_ + "/FULL.LED";
    std::ofstream(path_, std::ios::binary) << FullLedgerText();
  }
  ~FullLedgerFile() {
    std::remove(path_.c_str());
    rmdir(folder_.c_str());
  }
  FullLedgerFile(const FullLedgerFile&) = delete;
  FullLedgerFile& operator=(const FullLedgerFile&) = delete;

  const std::string& Path() const { return path_; }

 private:
  std::string folder_;
  std::string path_;
};

// One run's console and file units: redirected, no input, output kept.
struct ReloadRun {
  std::istringstream input;
  std::ostringstream output;
  std::ostringstream errors;
  Console console{input, output, false};
  FileUnits files{console, errors, CommandArguments()};
};

// Each iteration is what the old road does before its first question: the
// opening of the ledger with OLD, then the reload of all 500 lines.
void ReloadFullBuffer(benchmark::State& state) {
  const FullLedgerFile file;
  // The file units (some 330 KB of buffers) and the ledger (some 55 KB) live on
  // the heap, as the program keeps them in static storage.
  const auto run = std::make_unique<ReloadRun>();
  const auto ledger = std::make_unique<Ledger>();
  for (auto _ : state) {
    ledger->totals = RunningTotals{};
    if (!run->files.OpenByName(LedgerUnit, file.Path(), "OLD", OpenFailures::Returned).Ok()) {
      state.SkipWithError("the full ledger did not open");
      break;
    }
    if (ReloadLedger(run->console, run->files, *ledger) != ReloadResult::Reloaded ||
        ledger->buffer.lineCount != MaxLedgerLines ||
        ledger->entries.nextEntry != FullBufferEntries + 1) {
      state.SkipWithError("the full ledger did not reload");
      break;
    }
    benchmark::DoNotOptimize(ledger->totals);
  }
  run->files.CloseAll();
  state.SetItemsProcessed(state.iterations() * MaxLedgerLines);
}
BENCHMARK(ReloadFullBuffer)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tarvelonix
