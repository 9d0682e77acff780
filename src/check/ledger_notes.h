// Notes on what the program takes but other readers refuse or misread: a date
// that is no day of the calendar, dates out of order or a year far from its
// neighbours, a credit whose code reads as a check's number, a ledger that is
// full; and a file that is no ledger at all but a bank's CSV or a journal.
// Notes never change what the check answers.
#pragma once

#include <string_view>

#include "check/finding_report.h"
#include "companion/companion_front.h"

namespace tarvelonix {

// The notes of a ledger the old road takes, each at its line.
void ReportLedgerNotes(FindingOutput& out, std::string_view name, const LedgerTables& tables);

// True, and told as a note, when the held lines read as a bank's CSV file or
// as a journal rather than a ledger: the ledger's faults then say little.
bool ReportOtherKindOfFile(FindingOutput& out, std::string_view name, const LedgerTables& tables);

}  // namespace tarvelonix
