// ChooseEntries: the cut found by the first or last date on the right side of
// it, then every other entry tested against it.
#include "export/entry_span.h"

#include "checks/calendar_date.h"

namespace tarvelonix {

namespace {

// Gives 0 to 99, or -1 where either character is no digit, which no real pair can yield. The
// caller keeps `at + 1` inside the field.
int TwoDigits(const EntryDate& date, std::size_t at) {
  if (!IsDigit(date[at]) || !IsDigit(date[at + 1])) return -1;
  return (date[at] - '0') * 10 + (date[at + 1] - '0');
}

std::int32_t LineOf(std::int32_t entry) { return entry + HeaderLineCount; }

std::string Quoted(std::string_view text) {
  std::string quoted(1, '"');
  quoted.append(text).push_back('"');
  return quoted;
}

// `first` and `last` keep their defaults of 1 and 0, so a refused choice also spans no entries.
SpanChoice Refused(std::int32_t line, std::string why) {
  SpanChoice choice;
  choice.refusal = std::move(why);
  choice.refusalLine = line;
  return choice;
}

}  // namespace

// Only the digit pairs at 0, 3 and 6 are read; the separators are not checked. 02/30/89 gives
// 19890230, which falls between 02/28/89 and 03/01/89.
std::optional<std::int32_t> DateOrder(const EntryDate& date) {
  const int month = TwoDigits(date, 0);
  const int day = TwoDigits(date, 3);
  const int shortYear = TwoDigits(date, 6);
  if (month < 0 || day < 0 || shortYear < 0) return std::nullopt;
  // The century as the CSV's and the journal's dates give it.
  const int year = YearOfTwoDigits(shortYear);
  return year * 10000 + month * 100 + day;
}

SpanChoice ChooseEntries(const ExportedLedger& ledger, bool carry,
                         const std::optional<EntryDate>& from,
                         const std::optional<EntryDate>& through) {
  const std::int32_t entries = ledger.EntryCount();
  SpanChoice choice;
  // Carried on without `from`, the span starts one past the last entry and so is empty.
  choice.first = carry ? entries + 1 : 1;
  choice.last = entries;
  if (!from && !through) return choice;

  const auto dateOf = [&ledger](std::int32_t k) -> const EntryDate& {
    return ledger.entries.date[ExportedLedger::Index(k)];
  };
  // Every date is tested before any cut is sought, because `order` below dereferences DateOrder's
  // result unchecked.
  for (std::int32_t k = 1; k <= entries; ++k) {
    if (!DateOrder(dateOf(k))) {
      return Refused(LineOf(k), "the date " + Quoted(dateOf(k).View()) +
                                    " is no MM/DD/YY date, so it has no place before or after " +
                                    "the date the ledger is cut at; write it as MM/DD/YY on " +
                                    "that line");
    }
  }
  const auto order = [&dateOf](std::int32_t k) { return *DateOrder(dateOf(k)); };
  const auto notInOrder = [&dateOf](std::int32_t k, std::int32_t other, std::string_view side,
                                    const EntryDate& cut) {
    return Refused(LineOf(k), "this entry of " + std::string(dateOf(k).View()) + " is " +
                                  std::string(side) + " " + std::string(cut.View()) +
                                  ", yet line " + std::to_string(LineOf(other)) + "'s entry of " +
                                  std::string(dateOf(other).View()) +
                                  " is on the other side: the dates are not in order around " +
                                  "the cut; put the entries in date order, or cut at another date");
  };

  if (carry && from) {
    // Also unchecked: `from` and `through` must hold digits in their three pairs.
    const std::int32_t cut = *DateOrder(*from);
    // With entries of 01/05, 01/10 and 01/08 and a cut at 01/09, `k0` stops at 2; entry 3 is then
    // before the cut and is refused. If no entry reaches the cut, `k0` ends at `entries + 1`, an
    // empty span.
    std::int32_t k0 = 1;
    while (k0 <= entries && order(k0) < cut) ++k0;
    for (std::int32_t k = k0 + 1; k <= entries; ++k) {
      if (order(k) < cut) return notInOrder(k, k0, "before", *from);
    }
    choice.first = k0;
  }
  if (through) {
    const std::int32_t cut = *DateOrder(*through);
    // Searched from the end, and never below `first`, so entries already left out by `from` are
    // not judged again. If none qualifies, `k1` ends at `first - 1`, an empty span.
    std::int32_t k1 = entries;
    while (k1 >= choice.first && order(k1) > cut) --k1;
    for (std::int32_t k = choice.first; k < k1; ++k) {
      if (order(k) > cut) return notInOrder(k, k1, "after", *through);
    }
    choice.last = k1;
  }
  return choice;
}

}  // namespace tarvelonix
