// The errors of a ledger the old road refuses: each fault the reading kept,
// told at its line and columns with the program's own words and a mend.
#pragma once

#include <iosfwd>
#include <string_view>

#include "check/finding_report.h"
#include "companion/companion_front.h"
#include "ledger/ledger_findings.h"

namespace tarvelonix {

// Tells one fault of the reading as an error of the ledger `name`.
void ReportRefusalFinding(FindingOutput& out, std::string_view name, const LedgerTables& tables,
                          const LedgerFinding& finding);

}  // namespace tarvelonix
