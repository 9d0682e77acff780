// WriteCsv.
#include "export/csv_writer.h"

#include "checks/calendar_date.h"

namespace tarvelonix {

namespace {

constexpr std::string_view RowEnd = "\r\n";

// A NUL typed into a code is kept by the ledger but is no character: a CSV
// reader would cut the field there or refuse the file, so it is shown as the
// blank that the ledger's printout shows in its place.
char Shown(char c) { return c == '\0' ? ' ' : c; }

void AppendField(std::string& row, std::string_view text) {
  if (text.find_first_of(std::string_view(",\"\r\n\0", 5)) == std::string_view::npos) {
    row.append(text);
    return;
  }
  const bool quoted = text.find_first_of(",\"\r\n") != std::string_view::npos;
  if (quoted) row.push_back('"');
  for (const char c : text) {
    if (c == '"') row.push_back('"');
    row.push_back(Shown(c));
  }
  if (quoted) row.push_back('"');
}

}  // namespace

std::string WriteCsv(const ExportedLedger& ledger) {
  std::string csv = "date,iso_date,code,credit,debit,balance";
  csv.append(RowEnd);
  for (std::int32_t k = 1; k <= ledger.EntryCount(); ++k) {
    const std::size_t at = ExportedLedger::Index(k);
    const EntryDate& date = ledger.entries.date[at];
    AppendField(csv, WithoutPadding(date.View()));
    csv.push_back(',');
    if (const std::optional<IsoDate> iso = CalendarDate(date)) csv.append(iso->View());
    csv.push_back(',');
    AppendField(csv, WithoutPadding(ledger.entries.code[at].View()));
    csv.push_back(',');
    const std::string amount = PlainAmount(ledger.EntryAmount(k));
    csv.append(ledger.IsCredit(k) ? amount + "," : "," + amount);
    csv.push_back(',');
    csv.append(PlainAmount(ledger.entries.balance[at]));
    csv.append(RowEnd);
  }
  return csv;
}

}  // namespace tarvelonix
