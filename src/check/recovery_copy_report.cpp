// Finding the copies beside a ledger and what they hold.
#include "check/recovery_copy_report.h"

#include <ostream>
#include <sstream>
#include <string>

#include "check/finding_report.h"

namespace tarvelonix {

namespace {

bool SameEntry(const LedgerTables& a, std::size_t j, const LedgerTables& b, std::size_t k) {
  return a.entries.date[j].View() == b.entries.date[k].View() &&
         a.entries.code[j].View() == b.entries.code[k].View() &&
         a.entries.credit[j] == b.entries.credit[k] && a.entries.debit[j] == b.entries.debit[k];
}

}  // namespace

std::size_t ReportRecoveryCopies(FindingOutput& out, const CompanionProgram& program,
                                 std::string_view name, const LedgerTables* ledger,
                                 std::unique_ptr<RecoveryCopyTables>& made,
                                 const SystemCalls& calls) {
  // Most ledgers have no copy: the room for every one is taken only for one that has.
  std::array<RecoveryCopy, 1> first;
  if (FindRecoveryCopies(calls, name, first) == 0) return 0;
  if (!made) made = std::make_unique<RecoveryCopyTables>();
  RecoveryCopyTables& tables = *made;
  const std::size_t found = FindRecoveryCopies(calls, name, tables.copies);
  for (std::size_t c = 0; c < found; ++c) {
    const RecoveryCopy& copy = tables.copies[c];
    std::string text = "recovery copy " + std::string(copy.Path()) + ", written " +
                       RecoveryTimeText(copy.time).data();
    // What the reading tells of the copy is told here, in the copy's note.
    std::ostringstream quiet;
    const CompanionReading reading =
        ReadCompanionLedger(program, copy.Path(), tables.copy, quiet, nullptr, nullptr,
                            ReadingLock::WaitForWriter, calls);
    if (reading.refusal) {
      text += ", which tarvelonix would refuse";
    } else if (reading.status != CompanionDone) {
      // Not the copy's fault but this reader's: say why, as the reading told it.
      text += ", which cannot be read here: ";
      text += reading.failure ? ReadingFaultText(*reading.failure) : "it changed while it was read";
    } else {
      // Counted as entries, not as places: a copy of a ledger that lost a
      // line since holds one entry it lacks, not every later one.
      const std::int32_t have = ledger != nullptr ? ledger->entries.nextEntry - 1 : 0;
      const std::int32_t held = tables.copy.entries.nextEntry - 1;
      tables.matched.fill(false);
      std::int32_t lacking = 0;
      for (std::int32_t k = 1; k <= held; ++k) {
        bool met = false;
        for (std::int32_t j = 1; j <= have && !met; ++j) {
          const auto slot = static_cast<std::size_t>(j);
          if (tables.matched[slot] ||
              !SameEntry(*ledger, slot, tables.copy, static_cast<std::size_t>(k))) {
            continue;
          }
          tables.matched[slot] = true;
          met = true;
        }
        if (!met) ++lacking;
      }
      text += ", holds " + std::to_string(lacking) + (lacking == 1 ? " entry" : " entries") +
              " that the ledger lacks";
    }
    const std::string how = "look at it with: tarvelonix-check " + std::string(copy.Path()) +
                            "; diff " + std::string(name) + " " + std::string(copy.Path());
    out.Report({name, 0, 0, 0}, Severity::Note, text, {}, how);
  }
  return found;
}

}  // namespace tarvelonix
