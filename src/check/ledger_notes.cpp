// The notes of a ledger, entry by entry.
#include "check/ledger_notes.h"

#include <optional>
#include <string>

#include "check/check_text.h"
#include "checks/calendar_date.h"
#include "dialogue/ledger.h"
#include "text/ledger_format.h"

namespace tarvelonix {

namespace {

// More days back than this from one entry to the next is no late entry but a
// slip in the date.
constexpr int OutOfOrderDays = 31;
// Years apart from both neighbours (which agree with each other) that mark a
// year typed wrong, such as a four-digit year cut to its first two digits.
constexpr int FarYears = 2;
// Dates told one by one at most: a ledger whose dates follow no order at all
// is told so once after them.
constexpr int ToldDateSlips = 3;

int Digits(std::string_view text) {
  int value = 0;
  for (const char c : text) value = value * 10 + (c - '0');
  return value;
}

int YearOf(const IsoDate& iso) { return Digits(iso.View().substr(0, 4)); }

// Days since 1 January 1970 of a YYYY-MM-DD date.
long DayNumber(const IsoDate& iso) {
  const int year = YearOf(iso);
  const int month = Digits(iso.View().substr(5, 2));
  const int day = Digits(iso.View().substr(8, 2));
  // Days from civil, counted from March so that the leap day ends a year.
  const int y = year - (month <= 2 ? 1 : 0);
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yearOfEra = y - era * 400;
  const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return static_cast<long>(era) * 146097 + dayOfEra - 719468;
}

// A code that reads as the number of a check: CHK, CHECK, CK or # and digits.
bool ReadsAsCheckNumber(std::string_view code) {
  code = Trimmed(code);
  if (code.empty() || code[0] != CreditMark) return false;
  for (const std::string_view word : {"CHECK", "CHK", "CK", "C#"}) {
    if (code.substr(0, word.size()) != word) continue;
    std::string_view rest = code.substr(word.size());
    if (!rest.empty() && rest[0] == '#') rest.remove_prefix(1);
    while (!rest.empty() && rest[0] == ' ') rest.remove_prefix(1);
    if (!rest.empty() && IsDigit(rest[0])) return true;
  }
  return false;
}

// The figure a field of digits without a point is read as: its last two
// digits are the cents ("175000" is 1750.00, "5" is .05).
std::string CentsOfDigits(std::string_view field) {
  std::string digits;
  for (const char c : field) {
    if (IsDigit(c)) digits += c;
  }
  const std::size_t whole = digits.size() > 2 ? digits.size() - 2 : 0;
  std::size_t lead = 0;
  while (lead + 1 < whole && digits[lead] == '0') ++lead;
  return digits.substr(lead, whole - lead) + "." + std::string(2 - (digits.size() - whole), '0') +
         digits.substr(whole);
}

std::string Trail(std::string_view date) { return std::string(date.substr(EntryDateWidth - 3)); }

}  // namespace

void ReportLedgerNotes(FindingOutput& out, std::string_view name, const LedgerTables& tables) {
  const std::int32_t count = tables.entries.nextEntry - 1;
  const auto dateColumn = static_cast<std::int32_t>(EntryDateColumn);
  const auto dateLast = static_cast<std::int32_t>(EntryDateColumn + EntryDateWidth - 1);
  std::array<std::optional<IsoDate>, MaxLedgerLines + 1> days{};
  for (std::int32_t k = 1; k <= count; ++k) {
    days[static_cast<std::size_t>(k)] =
        CalendarDate(tables.entries.date[static_cast<std::size_t>(k)]);
  }
  // The nearest entry before or after k whose date is a calendar date.
  const auto neighbour = [&](std::int32_t k, int step) -> std::optional<IsoDate> {
    for (std::int32_t j = k + step; j >= 1 && j <= count; j += step) {
      if (days[static_cast<std::size_t>(j)]) return days[static_cast<std::size_t>(j)];
    }
    return std::nullopt;
  };
  // The rewrite copies line 5 as it stands, so a beginning balance written
  // without its point stays as the reader takes it, and the figure it is
  // read as shows nowhere until the first balance.
  const std::string_view balanceLine = HeldLine(tables, BalanceLineNumber);
  const std::string beginning =
      FieldText(balanceLine, BalanceColumn, BalanceColumn + AmountWidth - 1);
  if (!beginning.empty() && beginning.find('.') == std::string::npos) {
    out.Report({name, BalanceLineNumber, static_cast<std::int32_t>(BalanceColumn),
                static_cast<std::int32_t>(BalanceColumn + AmountWidth - 1)},
               Severity::Note,
               "the beginning balance " + Quoted(beginning) +
                   " has no point: its last two digits are the cents, so it is read as " +
                   CentsOfDigits(beginning) + ", and continuing the ledger keeps the line as it is",
               balanceLine,
               "if " + CentsOfDigits(beginning) +
                   " is not the balance meant, write it with its point and two decimals, and "
                   "the balances below it worked out from it");
  }
  std::optional<IsoDate> previous;
  int dateSlips = 0;
  // A date slip told while there is room; the rest are only counted.
  const auto slip = [&](const FindingPlace& place, const auto& text, std::string_view line,
                        std::string_view mend) {
    if (++dateSlips <= ToldDateSlips) out.Report(place, Severity::Note, text(), line, mend);
  };
  for (std::int32_t k = 1; k <= count; ++k) {
    const auto slot = static_cast<std::size_t>(k);
    const std::int32_t line = k + HeaderLineCount;
    const std::string_view text = HeldLine(tables, line);
    const std::string_view date = Trimmed(tables.entries.date[slot].View());
    const std::optional<IsoDate>& day = days[slot];
    if (!day) {
      out.Report({name, line, dateColumn, dateLast}, Severity::Note,
                 "the date " + Quoted(date) +
                     " is no calendar date: tarvelonix takes it, but the journal export refuses "
                     "the ledger and the reconcile places the entry nowhere",
                 text, "write the date the entry was made as MM/DD/YY");
    } else {
      const std::optional<IsoDate> before = neighbour(k, -1);
      const std::optional<IsoDate> after = neighbour(k, 1);
      const auto far = [&](const IsoDate& other) {
        const int apart = YearOf(*day) - YearOf(other);
        return apart >= FarYears || apart <= -FarYears;
      };
      if (before && after && far(*before) && far(*after) &&
          YearOf(*before) - YearOf(*after) < FarYears &&
          YearOf(*after) - YearOf(*before) < FarYears) {
        slip(
            {name, line, dateColumn, dateLast},
            [&] {
              return "the year of " + Quoted(date) + " is far from its neighbours' (" +
                     Trail(tables.entries.date[slot - 1].View()) +
                     "): the reconcile leaves the entry out of a statement's range, and the "
                     "journal export spans the years between";
            },
            text,
            "a year typed with four digits keeps its first two: write the year as its "
            "last two digits");
      } else if (previous && DayNumber(*previous) - DayNumber(*day) > OutOfOrderDays) {
        slip(
            {name, line, dateColumn, dateLast},
            [&] {
              return "the date " + Quoted(date) +
                     " is more than a month before the entry above it: the reconcile and the "
                     "journal take the entries in date order";
            },
            text, "if the date is mistyped, write the date the entry was made");
      }
      previous = day;
    }
    if (IsCreditCode(tables.entries.code[slot]) &&
        ReadsAsCheckNumber(tables.entries.code[slot].View())) {
      const std::string_view code = Trimmed(tables.entries.code[slot].View());
      out.Report(
          {name, line, static_cast<std::int32_t>(EntryCodeColumn),
           static_cast<std::int32_t>(EntryCodeColumn + code.size() - 1)},
          Severity::Note,
          "the code " + Quoted(code) +
              " reads as a check's number, yet it begins with C: the entry is a credit, added "
              "to the balance",
          text,
          "a check paid is a debit: begin its code with D and put its amount in the DEBT column");
    }
  }
  if (dateSlips > ToldDateSlips) {
    out.Report({name, 0, 0, 0}, Severity::Note,
               std::to_string(dateSlips - ToldDateSlips) +
                   " more dates are out of order or far from their neighbours' years",
               {},
               "the first " + std::to_string(ToldDateSlips) + " are told above, each at its line");
  }
  if (count >= LastEntryIndex) {
    out.Report(
        {name, 0, 0, 0}, Severity::Note,
        "the ledger is full: it holds " + std::to_string(count) +
            " entries, and a run takes no entry after the " + std::to_string(LastEntryIndex) + "th",
        {},
        // --carry names no ledger of its own: the new one is named to
        // the replay, so the mend is the two commands as typed. A
        // balance below zero begins no ledger: the carry would refuse.
        tables.entries.balance[static_cast<std::size_t>(count)] < 0
            ? "its final balance is below zero, which no new ledger can begin with: cut "
              "it in two at a date where the balance is not, with tarvelonix-export "
              "--format answers --through DATE and --carry --from the next day"
            : "carry its balance into a new ledger: tarvelonix-export --format answers "
              "--carry " +
                  std::string(name) + " > next.txt, then tarvelonix --replay NEXT.LED < next.txt");
  }
}

bool ReportOtherKindOfFile(FindingOutput& out, std::string_view name, const LedgerTables& tables) {
  const std::int32_t lines = tables.buffer.lineCount;
  if (lines == 0) return false;
  std::int32_t marked = 0;
  std::int32_t separated = 0;
  std::int32_t dated = 0;
  for (std::int32_t j = 1; j <= lines; ++j) {
    const std::string_view line = HeldLine(tables, j);
    if (!line.empty() && line[0] == LineMark) ++marked;
    if (line.find(',') != std::string_view::npos || line.find(';') != std::string_view::npos ||
        line.find('\t') != std::string_view::npos) {
      ++separated;
    }
    // A journal's transaction begins with its date, YYYY-MM-DD or YYYY/MM/DD.
    if (line.size() >= 10 && IsDigit(line[0]) && IsDigit(line[3]) &&
        (line[4] == '-' || line[4] == '/') && line[7] == line[4]) {
      ++dated;
    }
  }
  // Every line of a ledger begins with its mark; most of another file's do not.
  if (marked * 2 > lines) return false;
  if (separated * 2 > lines) {
    out.Report({name, 0, 0, 0}, Severity::Note,
               "this looks like a bank's CSV file; tarvelonix-import reads those", {},
               "tarvelonix-import --help tells how to take its rows into a ledger");
    return true;
  }
  if (dated > 0 && dated * 4 >= lines - marked) {
    out.Report({name, 0, 0, 0}, Severity::Note,
               "this looks like a journal, as the export writes one, rather than a ledger", {},
               "check the ledger the journal was made from");
    return true;
  }
  return false;
}

}  // namespace tarvelonix
