// ReadStatementFile: the bank file's bytes, then its rows.
#include "bank/statement_file.h"

#include <ostream>
#include <string>

namespace tarvelonix {

int ReadStatementFile(const CompanionProgram& program, const SystemCalls& calls,
                      std::string_view name, const BankOptions& options, StatementFile& file,
                      std::ostream& err) {
  const std::string path(name);
  const BankFileRead read = file.bytes.Read(calls, path.c_str());
  if (read.failed) {
    Tell(err, program) << name << ": " << read.reason << '\n';
    return read.failedPartWay ? CompanionFailed : CompanionRefused;
  }
  if (const std::optional<CsvFault> fault =
          file.text.Decode(file.bytes.Bytes(), options.encoding)) {
    err << name << ':' << fault->place.line << ':' << fault->place.column << ": " << fault->reason
        << '\n';
    return CompanionRefused;
  }
  if (file.statement.Read(file.text.Text(), name, options, file.table, err) > 0) {
    return CompanionRefused;
  }
  return CompanionDone;
}

}  // namespace tarvelonix
