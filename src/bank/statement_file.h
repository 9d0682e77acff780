// A bank's file as both the import and the reconcile take it: read as a
// stream, its rows taken apart as they arrive and only those chosen held,
// every failure told the companions' way.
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

// The fixed storage of one bank file: the reader's scratch table and the rows
// read, zero from the start, so a program keeps it constinit; and, once it is
// read, the bytes it came through (made at run time, see ReadStatementFile).
struct StatementFile {
  CsvTable table;
  BankStatement statement;
  const BankFileBytes* bytes = nullptr;
  // The file's first bytes, kept to tell what kind of file it is.
  std::string_view FirstBytes() const { return bytes != nullptr ? bytes->FirstBytes() : ""; }
};

// Reads the file at `name` to its end, its text in the encoding `options`
// names, and the rows `options` choose of it.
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

// Whether the regular file at `name` is no ledger and has the delimiter in
// its first line, as a bank's file has: one given where a ledger belongs.
bool FileLooksLikeBankFile(const SystemCalls& calls, std::string_view name, char delimiter);

}  // namespace tarvelonix
