// A bank's file as both the import and the reconcile take it: read whole,
// then taken apart row by row, every failure told the companions' way.
#pragma once

#include <iosfwd>
#include <string_view>

#include "bank/bank_encoding.h"
#include "bank/bank_file.h"
#include "bank/bank_statement.h"
#include "bank/csv_table.h"
#include "companion/companion_front.h"
#include "system/system_calls.h"

namespace tarvelonix {

// The fixed storage of one bank file: its bytes, the reader's scratch table
// and the rows read. Zero from the start, so a program keeps it constinit.
struct StatementFile {
  BankFileBytes bytes;
  BankText text;
  CsvTable table;
  BankStatement statement;
};

// Reads the file at `name` whole, its text in the encoding `options` names,
// and every row of it by `options`.
// CompanionDone when every row could be read. A file that cannot be opened or
// is no regular file is told as "PROGRAM: NAME: reason" and is CompanionRefused;
// one whose reading fails part way the same, CompanionFailed; rows that cannot
// be read are each told as "NAME:LINE:COLUMN: TEXT" and are CompanionRefused,
// and then no row is to be used.
[[nodiscard]] int ReadStatementFile(const CompanionProgram& program, const SystemCalls& calls,
                                    std::string_view name, const BankOptions& options,
                                    StatementFile& file, std::ostream& err);

// Whether `bytes` begin as a ledger does (its first line's mark, then the
// account's label): a ledger given where a bank's file belongs.
bool LooksLikeLedger(std::string_view bytes);

// Whether the regular file at `name` begins as a ledger does. A pipe, a
// FIFO or `-` is never looked at, since a look would take its bytes.
bool FileLooksLikeLedger(const SystemCalls& calls, std::string_view name);

}  // namespace tarvelonix
