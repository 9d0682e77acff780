// CheckLedger: the one reading with every fault kept; for a ledger it accepts,
// the rewrite that OLD and WRITE would make, compared line by line with the
// file's own bytes; then the recovery copies beside it. All of it is told
// only once the ledger and its copies stood still while they were looked at.
#include "check/ledger_check.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>

#include "check/balance_causes.h"
#include "check/ledger_notes.h"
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
  std::unique_ptr<RecoveryCopyTables> copies;  // made for a ledger that has a copy
};

// A commit in place keeps a complete copy beside the ledger for as long as it
// writes, and removes it once the ledger holds the new text: a copy written
// this recently may be such a one, and is looked at again after this long.
constexpr std::chrono::milliseconds CommitSettles{1000};
constexpr int SettlePollMilliseconds = 20;

bool SameCopy(const SystemCalls& calls, const RecoveryCopy& copy) {
  struct stat now {};
  return calls.lstat(copy.path.data(), &now) == 0 && S_ISREG(now.st_mode) &&
         now.st_mtim.tv_sec == copy.time.tv_sec && now.st_mtim.tv_nsec == copy.time.tv_nsec;
}

// True when the ledger and every copy told are still as they were looked at,
// once any copy written a moment ago had the time a commit takes to end.
bool StoodStill(const SystemCalls& calls, std::string_view name, const LedgerBytes& bytes,
                const RecoveryCopyTables* copies, std::size_t found) {
  using Clock = std::chrono::system_clock;
  for (std::size_t c = 0; c < found; ++c) {
    const RecoveryCopy& copy = copies->copies[c];
    const Clock::time_point written = Clock::time_point(std::chrono::duration_cast<Clock::duration>(
        std::chrono::seconds(copy.time.tv_sec) + std::chrono::nanoseconds(copy.time.tv_nsec)));
    // A copy dated ahead of the clock is waited for no longer than one just written.
    const Clock::time_point until = std::min(written, Clock::now()) + CommitSettles;
    while (Clock::now() < until) {
      if (!SameCopy(calls, copy) || !bytes.Unchanged(name)) return false;
      (void)calls.poll(nullptr, 0, SettlePollMilliseconds);
    }
  }
  for (std::size_t c = 0; c < found; ++c) {
    if (!SameCopy(calls, copies->copies[c])) return false;
  }
  return bytes.Unchanged(name);
}

enum class Outcome { Told, Changed };

// One look at the ledger and its copies, told on `out`.
Outcome CheckOnce(const CompanionProgram& program, std::string_view name, FindingOutput& out,
                  std::ostream& err, CheckTables& tables, int& status, const SystemCalls& calls) {
  LedgerBytes bytes(calls);
  const CompanionReading reading =
      ReadCompanionLedger(program, name, tables.ledger, err, &tables.findings, &bytes,
                          ReadingLock::WaitForWriter, calls);
  status = CompanionDone;
  if (reading.refusal) {
    // Another kind of file has faults on nearly every line: the first, and
    // what the file seems to be, say enough.
    std::ostringstream kind;
    FindingOutput kindNote(kind, out.Quiet());
    const bool otherKind = ReportOtherKindOfFile(kindNote, name, tables.ledger);
    const std::size_t told = otherKind ? 1 : tables.findings.Count();
    for (std::size_t f = 0; f < told && f < tables.findings.Count(); ++f) {
      ReportRefusalFinding(out, name, tables.ledger, tables.findings[f]);
    }
    out.Stream() << kind.str();
    out.Add(kindNote);
    status = CompanionRefused;
  } else if (reading.status != CompanionDone) {
    // Told already; a ledger that cannot be read is no sound one.
    status = CompanionRefused;
    return Outcome::Told;
  } else {
    ComposeContinuedLedgerText(tables.ledger.buffer, tables.ledger.entries, tables.ledger.totals,
                               tables.rewrite);
    tables.causes.Begin(tables.ledger.buffer.lineCount);
    // First whether any line changes; only if one does, the figures of every
    // line for their causes, and then what changes.
    for (const ComparisonPass pass :
         {ComparisonPass::Compare, ComparisonPass::TakeFigures, ComparisonPass::Tell}) {
      RewriteComparison comparison(out, name, tables.ledger, tables.causes, pass);
      if (pass == ComparisonPass::Tell) {
        tables.causes.Settle();
        if (ReportHeaderShapes(out, name, tables.ledger, Severity::Warning, &tables.causes)) {
          comparison.FiguresAccounted();
        }
      }
      RawLines raws(bytes);
      RewriteLines rewritten(tables.rewrite.View());
      bool changes = false;
      std::int32_t i = 0;
      for (;;) {
        std::string_view written;
        const bool haveRaw = raws.Next(tables.raw);
        const bool haveWritten = rewritten.Next(written);
        if (!haveRaw && !haveWritten) break;
        ++i;
        if (comparison.Line(i, haveRaw ? &tables.raw : nullptr, written)) changes = true;
      }
      if (raws.Failed()) {
        if (!bytes.Unchanged(name)) return Outcome::Changed;
        Tell(err, program) << name << ": cannot be read again to compare it\n";
        status = CompanionRefused;
        return Outcome::Told;
      }
      if (!changes) {
        (void)ReportHeaderShapes(out, name, tables.ledger, Severity::Note, nullptr);
        break;
      }
      status = CompanionFailed;
    }
    ReportLedgerNotes(out, name, tables.ledger);
  }
  const std::size_t found = ReportRecoveryCopies(
      out, program, name, status != CompanionRefused ? &tables.ledger : nullptr, tables.copies,
      calls);
  if (!StoodStill(calls, name, bytes, tables.copies.get(), found)) {
    return Outcome::Changed;
  }
  return Outcome::Told;
}

}  // namespace

int CheckLedger(const CompanionProgram& program, std::string_view name, FindingOutput& out,
                std::ostream& err, const SystemCalls& calls) {
  const auto tables = std::make_unique<CheckTables>();
  for (int attempt = 1;; ++attempt) {
    // Told only once it held still: what a moving ledger showed is dropped.
    std::ostringstream text;
    FindingOutput held(text, out.Quiet());
    int status = CompanionDone;
    if (CheckOnce(program, name, held, err, *tables, status, calls) == Outcome::Told) {
      out.Stream() << text.str();
      out.Add(held);
      return status;
    }
    if (attempt == MaxCompanionReadings) {
      Tell(err, program) << name << ": changed while it was read, " << MaxCompanionReadings
                         << " times\n";
      return CompanionRefused;
    }
  }
}

}  // namespace tarvelonix
