// The recovery copies beside a ledger, each told as a note: when it was
// written, and how many of its entries the ledger lacks.
#pragma once

#include <array>
#include <iosfwd>
#include <memory>
#include <string_view>

#include "check/finding_report.h"
#include "companion/companion_front.h"
#include "system/recovery_copies.h"

namespace tarvelonix {

// The storage the notes use: every copy the search can find, and one copy read.
struct RecoveryCopyTables {
  std::array<RecoveryCopy, MaxRecoveryCopies> copies;
  LedgerTables copy;
  std::array<bool, MaxLedgerLines + 1> matched;  // the ledger's entries a copy's already met
};

// Tells every copy beside `name`. `ledger` is the ledger as read, or null when
// it was refused, and then every entry of a copy counts as lacking. Returns
// how many copies were told, held in `tables->copies`; the tables are made
// at the first copy found.
std::size_t ReportRecoveryCopies(FindingOutput& out, const CompanionProgram& program,
                                 std::string_view name, const LedgerTables* ledger,
                                 std::unique_ptr<RecoveryCopyTables>& tables,
                                 const SystemCalls& calls);

}  // namespace tarvelonix
