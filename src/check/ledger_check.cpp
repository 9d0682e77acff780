// CheckLedger: the one reading with every fault kept; for a ledger it accepts,
// the rewrite that OLD and WRITE would make, compared line by line with the
// file's own bytes; then the recovery copies beside it.
#include "check/ledger_check.h"

#include <memory>
#include <ostream>
#include <string>

#include "check/balance_causes.h"
#include "check/finding_report.h"
#include "check/raw_lines.h"
#include "check/recovery_copy_report.h"
#include "check/refusal_report.h"
#include "check/rewrite_comparison.h"
#include "dialogue/ledger_writer.h"
#include "system/ledger_commit.h"

namespace tarvelonix {

namespace {

// Everything one check holds, in fixed storage.
struct CheckTables {
  LedgerTables ledger;
  LedgerFindings findings;
  LedgerText rewrite;
  RawLine raw;
  BalanceCauses causes;
  RecoveryCopyTables copies;
};

}  // namespace

int CheckLedger(const CompanionProgram& program, std::string_view name, std::ostream& out,
                std::ostream& err) {
  const auto tables = std::make_unique<CheckTables>();
  LedgerBytes bytes;
  const CompanionReading reading =
      // The check never locks: not even the share that waits out a commit in
      // place; a ledger written meanwhile is seen as changed and read again.
      ReadCompanionLedger(program, name, tables->ledger, err, &tables->findings, &bytes,
                          ReadingLock::None);
  int status = CompanionDone;
  if (reading.refusal) {
    for (std::size_t f = 0; f < tables->findings.Count(); ++f) {
      ReportRefusalFinding(out, name, tables->ledger, tables->findings[f]);
    }
    status = CompanionRefused;
  } else if (reading.status != CompanionDone) {
    // Told already; a ledger that cannot be read is no sound one.
    return CompanionRefused;
  } else {
    ComposeContinuedLedgerText(tables->ledger.buffer, tables->ledger.entries, tables->ledger.totals,
                               tables->rewrite);
    tables->causes.Begin(tables->ledger.buffer.lineCount);
    // First whether any line changes, then, only if one does, what changes:
    // a ledger that comes back the same is read once.
    for (const bool tell : {false, true}) {
      RewriteComparison comparison(out, name, tables->ledger, tables->causes, tell);
      if (tell) {
        tables->causes.Settle();
        if (ReportHeaderShapes(out, name, tables->ledger, Severity::Warning, &tables->causes)) {
          comparison.FiguresAccounted();
        }
      }
      RawLines raws(bytes);
      RewriteLines rewritten(tables->rewrite.View());
      bool changes = false;
      std::int32_t i = 0;
      for (;;) {
        std::string_view written;
        const bool haveRaw = raws.Next(tables->raw);
        const bool haveWritten = rewritten.Next(written);
        if (!haveRaw && !haveWritten) break;
        ++i;
        if (comparison.Line(i, haveRaw ? &tables->raw : nullptr, written)) changes = true;
      }
      if (raws.Failed()) {
        Tell(err, program) << name << ": cannot be read again to compare it\n";
        return CompanionRefused;
      }
      if (!changes) {
        (void)ReportHeaderShapes(out, name, tables->ledger, Severity::Note, nullptr);
        break;
      }
      status = CompanionFailed;
    }
  }
  ReportRecoveryCopies(out, program, name, status != CompanionRefused ? &tables->ledger : nullptr,
                       tables->copies);
  return status;
}

}  // namespace tarvelonix
