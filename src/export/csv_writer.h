// The ledger as comma-separated values: one row per entry, for a spreadsheet.
#pragma once

#include <string>

#include "export/exported_ledger.h"

namespace tarvelonix {

// The header row date,iso_date,code,credit,debit,balance, then one row per
// entry in ledger order, every row ended by CR LF. Texts keep their bytes as
// stored, without their padding blanks, and are quoted when they hold a comma,
// a quote or a line end; the amount stands in its own direction's column only.
std::string FormatCsv(const ExportedLedger& ledger);

// The rows of the entries alone, for a CSV of several ledgers under one header row.
std::string FormatCsvRows(const ExportedLedger& ledger);

}  // namespace tarvelonix
