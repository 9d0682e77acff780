// WriteLedgerFile: nine header lines, one line per entry, two separators and
// TOTALS, composed whole and then committed.
#include "dialogue/ledger_writer.h"

#include "text/ledger_lines.h"

namespace tarvelonix {

namespace {

// The one new text of the run, in fixed storage.
LedgerText newLedger;

void AddKind(LedgerText& text, LineKind kind, const LedgerLineValues& values = {}) {
  // 500 lines of 80 characters always fit.
  (void)text.AppendLine(FormatLedgerLine(kind, values).View());
}

void AddNewHeader(LedgerText& text, const Ledger& ledger) {
  for (const LineKind kind : HeaderLineKinds) {
    LedgerLineValues values;
    if (kind == LineKind::AccountLine) values.text = ledger.header.accountName;
    if (kind == LineKind::AccountIdLine) values.text = ledger.header.accountId;
    values.date = ledger.header.openingDate;
    values.balance = ledger.entries.balance[0];
    AddKind(text, kind, values);
  }
}

void AddCopiedHeader(LedgerText& text, const LineBuffer& buffer) {
  // The header lines of a continued ledger are the old file's, each its full 80 characters.
  for (std::size_t j = 1; j <= static_cast<std::size_t>(HeaderLineCount); ++j) {
    (void)text.AppendLine(buffer.lines[j].View());
  }
}

void AddEntriesAndTrailer(LedgerText& text, const EntryTable& entries,
                          const RunningTotals& totals) {
  const auto entryCount = static_cast<std::size_t>(entries.nextEntry - 1);
  LedgerLineValues values;
  for (std::size_t k = 1; k <= entryCount; ++k) {
    values.date = entries.date[k];
    values.code = entries.code[k];
    values.credit = entries.credit[k];
    values.debit = entries.debit[k];
    values.balance = entries.balance[k];
    AddKind(text, LineKind::EntryLine, values);
  }

  AddKind(text, LineKind::SeparatorLine);
  AddKind(text, LineKind::SeparatorLine);
  // With no entries there is no last date: the TOTALS line shows blanks there.
  if (entryCount > 0) {
    values.date = entries.date[entryCount];
  } else {
    values.date.SetBlank();
  }
  values.credit = totals.totalCredits;
  values.debit = totals.totalDebits;
  values.balance = entries.balance[entryCount];
  AddKind(text, LineKind::TotalsLine, values);
}

}  // namespace

void ComposeLedgerText(const Ledger& ledger, LedgerRoad road, LedgerText& text) {
  text.Clear();
  if (road == LedgerRoad::ContinuedLedger) {
    AddCopiedHeader(text, ledger.buffer);
  } else {
    AddNewHeader(text, ledger);
  }
  AddEntriesAndTrailer(text, ledger.entries, ledger.totals);
}

void ComposeContinuedLedgerText(const LineBuffer& buffer, const EntryTable& entries,
                                const RunningTotals& totals, LedgerText& text) {
  text.Clear();
  AddCopiedHeader(text, buffer);
  AddEntriesAndTrailer(text, entries, totals);
}

void WriteLedgerFile(FileUnits& files, Ledger& ledger, LedgerRoad road,
                     std::string_view reopenName) {
  // Every byte of the new ledger is in memory before the disk is touched.
  ComposeLedgerText(ledger, road, newLedger);

  if (road == LedgerRoad::ContinuedLedger) {
    const Result<> reopened =
        files.OpenByName(LedgerUnit, reopenName, ledger.oldNewAnswer, OpenFailures::Returned);
    if (!reopened) {
      (void)files.SaveRecoveryCopy(LedgerUnit, newLedger.View());
      FatalIoStop(reopened.Number(), IoStatement::Open, TrimBlanks(reopenName));
    }
  }
  try {
    files.WriteText(LedgerUnit, newLedger.View());
    // The ledger is on the disk before the run goes on to its closing notice.
    files.Commit(LedgerUnit);
  } catch (const FatalStop& stop) {
    // A failed commit has kept the new ledger already; a device takes its
    // lines as they come, so one that fails has kept nothing yet.
    if (files.Recovery() == RecoveryState::None) {
      files.SaveRecoveryCopy(LedgerUnit, newLedger.View());
    }
    throw stop;
  }
}

}  // namespace tarvelonix
