// ReadStatementFile: the bank file opened, then its rows as its bytes arrive.
#include "bank/statement_file.h"

#include <ostream>
#include <string>

namespace tarvelonix {

int ReadStatementFile(const CompanionProgram& program, const SystemCalls& calls,
                      std::string_view name, const BankOptions& options, StatementFile& file,
                      std::ostream& err) {
  const std::string path(name);
  const auto failed = [&](const BankFileRead& read) {
    Tell(err, program) << name << ": " << read.reason << '\n';
    return read.failedPartWay ? CompanionFailed : CompanionRefused;
  };
  const BankFileRead opened = file.bytes.Open(calls, path.c_str());
  if (opened.failed) return failed(opened);
  file.text.Begin(file.bytes, options.encoding);
  const std::int32_t faults = file.statement.Read(file.text, name, options, file.table, err);
  file.bytes.Close();
  if (file.bytes.Failure().failed) return failed(file.bytes.Failure());
  return faults > 0 ? CompanionRefused : CompanionDone;
}

}  // namespace tarvelonix
