// The conversions every ledger line goes through: amounts to text and back, and
// the building of the entry and TOTALS lines.
#include <benchmark/benchmark.h>

#include <array>
#include <limits>
#include <string_view>

#include "text/amount_text.h"
#include "text/ledger_lines.h"

namespace tarvelonix {
namespace {

// Values as a register holds them, and the edges of the field: a cent, a
// rounding carry, the widest that fits, the first that shows asterisks.
struct AmountRow {
  std::string_view name;
  Amount value;
};
constexpr std::array<AmountRow, 12> AmountRows{{
    {"zero", 0.0f},
    {"below a thousandth", 0.0004f},
    {"one cent", 0.01f},
    {"rounds up a cent", 0.005f},
    {"debit 45.50", 45.5f},
    {"debit 304.75", 304.75f},
    {"balance 1399.75", 1399.75f},
    {"negative balance", -1234.56f},
    {"carry 99999.995", 99999.995f},
    {"widest 9999999", 9999999.0f},
    {"asterisks 1e8", 1.0e8f},
    {"largest float", std::numeric_limits<float>::max()},
}};

void FormatAmountCase(benchmark::State& state) {
  const AmountRow& row = AmountRows[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(std::string(row.name));
  Amount value = row.value;
  for (auto _ : state) {
    benchmark::DoNotOptimize(value);
    AmountText text = FormatAmount(value);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(FormatAmountCase)->DenseRange(0, static_cast<int>(AmountRows.size()) - 1);

// Fields as they are read back from a ledger column or typed, and the three refusals.
struct FieldRow {
  std::string_view name;
  std::string_view field;
};
constexpr std::array<FieldRow, 11> FieldRows{{
    {"blank", "          "},
    {"no amount .00", "       .00"},
    {"debit 45.50", "     45.50"},
    {"balance 1399.75", "   1399.75"},
    {"widest 9999999.99", "9999999.99"},
    {"implied cents 12345", "12345     "},
    {"signed -12.34", "    -12.34"},
    {"exponent 1.5E3", "1.5E3     "},
    {"refused: two points", "..5       "},
    {"refused: letters", "12AB      "},
    {"refused: out of range", "1E99      "},
}};

void ParseAmountCase(benchmark::State& state) {
  const FieldRow& row = FieldRows[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(std::string(row.name));
  std::string_view field = row.field;
  for (auto _ : state) {
    benchmark::DoNotOptimize(field);
    ParsedAmount parsed = ParseAmount(field);
    benchmark::DoNotOptimize(parsed);
  }
}
BENCHMARK(ParseAmountCase)->DenseRange(0, static_cast<int>(FieldRows.size()) - 1);

// The two lines with three amounts each: the bulk of every ledger written.
void FormatLedgerLineCase(benchmark::State& state, LineKind kind) {
  LedgerLineValues values;
  values.date.Assign("01/12/89");
  values.code.Assign("D1002");
  values.credit = kind == LineKind::TotalsLine ? 1250.0f : 0.0f;
  values.debit = kind == LineKind::TotalsLine ? 350.25f : 304.75f;
  values.balance = 1399.75f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(values);
    LedgerLine line = FormatLedgerLine(kind, values);
    benchmark::DoNotOptimize(line);
  }
}
BENCHMARK_CAPTURE(FormatLedgerLineCase, EntryLine, LineKind::EntryLine);
BENCHMARK_CAPTURE(FormatLedgerLineCase, TotalsLine, LineKind::TotalsLine);

}  // namespace
}  // namespace tarvelonix
