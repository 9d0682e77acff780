// WriteLedgerFile: nine header lines, one line per entry, two separators and TOTALS.
#include "dialogue/ledger_writer.h"

#include "records/ledger_lines.h"

namespace tarvelonix {

namespace {

void WriteKind(FileUnits& files, LineKind kind, const LedgerLineValues& values = {}) {
  files.WriteLine(LedgerUnit, FormatLedgerLine(kind, values).View());
}

void WriteNewHeader(FileUnits& files, const Ledger& ledger) {
  LedgerLineValues values;
  values.text = ledger.header.accountName;
  WriteKind(files, LineKind::AccountLine, values);
  values.text = ledger.header.accountId;
  WriteKind(files, LineKind::AccountIdLine, values);
  values.date = ledger.header.openingDate;
  WriteKind(files, LineKind::OpeningDateLine, values);
  WriteKind(files, LineKind::SeparatorLine);
  values.balance = ledger.entries.balance[0];
  WriteKind(files, LineKind::BalanceLine, values);
  WriteKind(files, LineKind::SeparatorLine);
  WriteKind(files, LineKind::SeparatorLine);
  WriteKind(files, LineKind::HeadingLine);
  WriteKind(files, LineKind::SeparatorLine);
}

}  // namespace

void WriteLedgerFile(FileUnits& files, Ledger& ledger, EntryLoopWording form,
                     std::string_view reopenName) {
  const EntryTable& entries = ledger.entries;
  const auto entryCount = static_cast<std::size_t>(entries.nextEntry - 1);
  ledger.finalBalance = entries.balance[entryCount];

  if (form == EntryLoopWording::ContinuedLedger) {
    files.OpenByName(LedgerUnit, reopenName, ledger.oldNewAnswer, OpenFailures::Stop);
    // The header lines of a continued ledger are the old file's, each its full 80 characters.
    for (std::size_t j = 1; j <= static_cast<std::size_t>(HeaderLineCount); ++j) {
      files.WriteLine(LedgerUnit, ledger.buffer.lines[j]);
    }
  } else {
    WriteNewHeader(files, ledger);
  }

  LedgerLineValues values;
  for (std::size_t k = 1; k <= entryCount; ++k) {
    values.date = entries.date[k];
    values.code = entries.code[k];
    values.credit = entries.credit[k];
    values.debit = entries.debit[k];
    values.balance = entries.balance[k];
    WriteKind(files, LineKind::EntryLine, values);
  }

  WriteKind(files, LineKind::SeparatorLine);
  WriteKind(files, LineKind::SeparatorLine);
  // With no entries there is no last date: the TOTALS line shows blanks there.
  if (entryCount > 0) {
    values.date = entries.date[entryCount];
  } else {
    values.date.SetBlank();
  }
  values.credit = ledger.totals.totalCredits;
  values.debit = ledger.totals.totalDebits;
  values.balance = ledger.finalBalance;
  WriteKind(files, LineKind::TotalsLine, values);

  // The ledger is on the disk before the run goes on to its closing notice.
  files.Flush(LedgerUnit);
}

}  // namespace tarvelonix
