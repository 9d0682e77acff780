// FormatCsv: the header row, then one row per entry, each field quoted only
// where its text needs it.
#include "export/csv_writer.h"

#include <algorithm>

#include "checks/calendar_date.h"

namespace tarvelonix {

namespace {

constexpr std::string_view RowEnd = "\r\n";

void AppendField(std::string& row, std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    row.append(text);
    return;
  }
  row.push_back('"');
  for (const char c : text) {
    if (c == '"') row.push_back('"');
    row.push_back(c);
  }
  row.push_back('"');
}

// A NUL typed into a code is kept by the ledger but is no character: a CSV
// reader would cut the field there or refuse the file, so it is shown as the
// blank that the ledger's printout shows in its place.
std::string WithBlanksForNuls(std::string_view field) {
  std::string shown(field);
  std::replace(shown.begin(), shown.end(), '\0', ' ');
  return shown;
}

}  // namespace

std::string FormatCsv(const ExportedLedger& ledger) {
  std::string csv = "date,iso_date,code,credit,debit,balance";
  csv.append(RowEnd);
  return csv + FormatCsvRows(ledger);
}

std::string FormatCsvRows(const ExportedLedger& ledger) {
  std::string csv;
  for (std::int32_t k = 1; k <= ledger.EntryCount(); ++k) {
    const std::size_t at = ExportedLedger::Index(k);
    const EntryDate& date = ledger.entries.date[at];
    AppendField(csv, WithoutPadding(WithBlanksForNuls(date.View())));
    csv.push_back(',');
    if (const std::optional<IsoDate> iso = CalendarDate(date)) csv.append(iso->View());
    csv.push_back(',');
    AppendField(csv, WithoutPadding(WithBlanksForNuls(ledger.entries.code[at].View())));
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
