// What tarvelonix-reconcile shows: the matched count, the two lists of what
// each side lacks, and the balances with hints; or the three lists as CSV.
#pragma once

#include <string>

#include "bank/bank_statement.h"
#include "ledger/entry_table.h"
#include "reconcile/reconciliation.h"

namespace tarvelonix {

// Lines for a person: "matched: N", then "in the ledger, not on the
// statement: N" with one line per entry (its ledger line, date, code and
// amount), then "on the statement, not in the ledger: N" with one line per
// row (its line in STATEMENT), then, where compared, the balances on the
// last date, their difference and the hints the difference gives.
std::string ReconcileText(const EntryTable& entries, const BankStatement& statement,
                          const Reconciliation& result);

// The header list,ledger_line,ledger_date,statement_line,statement_date,code,
// credit,debit and one row per match ("matched"), per entry the statement
// lacks ("ledger only") and per row the ledger lacks ("statement only"),
// every row ended by CR LF.
std::string ReconcileCsv(const EntryTable& entries, const BankStatement& statement,
                         const Reconciliation& result);

}  // namespace tarvelonix
