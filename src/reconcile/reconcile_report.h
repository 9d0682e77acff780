// What tarvelonix-reconcile shows: the matched count, the two lists of what
// each side lacks, and the balances with hints; or the three lists as CSV.
#pragma once

#include <string>
#include <string_view>

#include "bank/bank_statement.h"
#include "ledger/entry_table.h"
#include "reconcile/reconciliation.h"

namespace tarvelonix {

// What the text tells besides the match: the cleared list read, and the
// command that enters the rows the ledger lacks.
struct ReportContext {
  std::string_view clearedName;          // LEDGER.cleared
  const ClearedList* cleared = nullptr;  // read from it, when it exists
  std::string_view importCommand;        // tarvelonix-import --continue ...
};

// Lines for a person: with a cleared list, where it was read from; "matched:
// N"; with a cleared list, "recorded as cleared before: N" with the rows
// that repeat such entries; "in the ledger, not on the statement: N" with one
// line per entry (its ledger line, date, code and amount), then "on the
// statement, not in the ledger: N" with one line per row (its line in
// STATEMENT); a note for each cleared entry the ledger no longer has; then,
// where compared, the closing arithmetic on the last date (the statement's
// balance, less the outstanding debits, plus the outstanding credits, against
// the ledger's balance, also as its file shows it where that differs), and
// "reconciled" or the difference with its hints; the command that enters the
// rows the ledger lacks.
std::string ReconcileText(const EntryTable& entries, const BankStatement& statement,
                          const Reconciliation& result, const ReportContext& context);

// The header list,ledger_line,ledger_date,statement_line,statement_date,code,
// credit,debit and one row per match ("matched"), per entry the statement
// lacks ("ledger only"), per row that is an entry an earlier statement
// cleared ("cleared before") and per row the ledger lacks ("statement
// only"), every row ended by CR LF.
std::string ReconcileCsv(const EntryTable& entries, const BankStatement& statement,
                         const Reconciliation& result);

}  // namespace tarvelonix
