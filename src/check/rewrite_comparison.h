// The rewrite that OLD and WRITE would make, compared line by line with the
// ledger's own bytes: each line that would change is told as a warning at its
// columns, and a run of changed balances and totals by its one cause where
// one accounts for all of it.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string_view>

#include "check/balance_causes.h"
#include "check/finding_report.h"
#include "check/raw_lines.h"
#include "check/shifted_entry.h"
#include "companion/companion_front.h"

namespace tarvelonix {

// The lines of the rewrite in turn, each without its CR LF.
class RewriteLines {
 public:
  explicit RewriteLines(std::string_view text) : text_(text) {}
  bool Next(std::string_view& line);

 private:
  std::string_view text_;
};

// What one pass over the lines does: only compare them (a ledger that comes
// back the same is read once), take their figures into the causes as well,
// or tell each change, the causes settled already and told in place of the
// figures they account for.
enum class ComparisonPass { Compare, TakeFigures, Tell };

class RewriteComparison {
 public:
  RewriteComparison(FindingOutput& out, std::string_view name, const LedgerTables& tables,
                    BalanceCauses& causes, ComparisonPass pass)
      : out_(out),
        name_(name),
        tables_(tables),
        causes_(causes),
        take_(pass == ComparisonPass::TakeFigures),
        tell_(pass == ComparisonPass::Tell) {}

  // True when line i (counted from 1) changes; told when telling.
  bool Line(std::int32_t i, const RawLine* raw, std::string_view written);
  // The header's shape accounts for the balances and totals: they are not told.
  void FiguresAccounted() { figuresAccounted_ = true; }

 private:
  struct Field {
    std::size_t first;
    std::size_t last;
    const char* name;
  };
  void Warn(std::int32_t i, std::size_t first, std::size_t last, const std::string& text,
            std::string_view line, std::string_view mend);
  void Tell(std::int32_t i, const RawLine* raw, std::string_view written);
  void TellCarriageReturn(std::int32_t i, std::string_view line, std::size_t carriageReturn);
  void TellCauses(std::int32_t i, std::string_view line, std::string_view written);
  void Beyond(std::int32_t i, const RawLine& raw, std::string_view line, std::size_t kept,
              const char* what);
  void Header(std::int32_t i, const RawLine& raw, std::string_view line, std::string_view written);
  void Gaps(std::int32_t i, std::string_view line, std::string_view written, bool totals);
  void Amount(std::int32_t i, std::string_view line, std::string_view written, const Field& field,
              bool read, char letterOfColumn);
  void Figure(std::int32_t i, std::string_view line, std::string_view written, const Field& field);
  void Entry(std::int32_t i, const RawLine& raw, std::string_view line, std::string_view written);
  void Shifted(std::int32_t i, std::string_view line, std::string_view written);
  void Separator(std::int32_t i, std::string_view line);
  void Totals(std::int32_t i, const RawLine& raw, std::string_view line, std::string_view written);

  FindingOutput& out_;
  std::string_view name_;
  const LedgerTables& tables_;
  BalanceCauses& causes_;
  bool take_;
  bool tell_;
  int told_ = 0;
  bool leadTold_ = false;
  bool figuresAccounted_ = false;
  bool accounted_ = false;  // a change of the line told by its cause
  // The balance shown above the line taken, as it stood before any slip of
  // its columns; the slip found on the line taken, and the changed amount
  // that slip (or a carriage return inside the line) causes, told with it.
  std::optional<Cents> balanceAbove_;
  std::optional<ShiftedEntry> shifted_;
  const BalanceCause* foldedAmount_ = nullptr;
  // An entry line joined after a carriage return (its line end lost): the
  // reading drops it, and the entry the balances then miss is told with the
  // carriage return, once.
  const BalanceCause* joinedEntry_ = nullptr;
  std::size_t formTold_ = 0;  // the amount column whose other form a cause told
};

// The reading's own silent choices that show in no line until the next entry:
// an entry buried among the header lines, a beginning balance read from a
// line that is no BEGINNING BALANCE line. Returns true when one was told.
bool ReportHeaderShapes(FindingOutput& out, std::string_view name, const LedgerTables& tables,
                        Severity severity, const BalanceCauses* causes);

}  // namespace tarvelonix
