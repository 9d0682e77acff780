// ClearedList: the file's lines read in fixed columns, each found as an entry
// by a binary search over the entries sorted once by their texts.
#include "bank/cleared_list.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ostream>

#include "bank/bank_date.h"
#include "bank/statement_match.h"

namespace tarvelonix {

namespace {

// Texts of cleared entries go in and come out here by fixed columns. Parse fills lines_, and
// FindEntries then ties each line to a ledger entry of the same date, code and amount through an
// open-addressed hash table; ReadClearedList runs the two in that order. ClearedScope uses those
// ties to choose the rows and entries for a match, and Compose writes the old lines followed by
// the newly cleared entries. Compose takes amounts from amounts_, which FindEntries fills, so
// FindEntries must have run on the same entries.
constexpr std::string_view FromMark = "# reconciled from ";
constexpr std::string_view ClearedMark = "  cleared ";
constexpr std::string_view Gap = "  ";
// date, gap, code, gap, amount, "  cleared ", date
constexpr std::size_t CodeAt = EntryDateWidth + Gap.size();
constexpr std::size_t AmountAt = CodeAt + EntryCodeWidth + Gap.size();
// No Gap is added here, because ClearedMark carries its own two blanks before the word.
constexpr std::size_t ClearedAt = AmountAt + AmountFieldWidth;
constexpr std::size_t ClearedDateAt = ClearedAt + ClearedMark.size();
// Without the newline. Parse takes only lines of exactly this length, which keeps its later substr
// calls within range.
constexpr std::size_t LineLength = ClearedDateAt + EntryDateWidth;

std::optional<std::int32_t> DayOf(std::string_view text) {
  if (text.size() != EntryDateWidth) return std::nullopt;
  const std::optional<CivilDate> date = CivilDateOf(EntryDate(text));
  if (!date) return std::nullopt;
  return DayNumber(*date);
}

// Zero only when all three texts are equal, which is all FindEntries asks. The order is that of
// bytes, not of the calendar or of amounts.
int CompareKey(const EntryDate& date, const TransactionCode& code, const AmountText& amount,
               const EntryDate& otherDate, const TransactionCode& otherCode,
               const AmountText& otherAmount) {
  if (const int c = date.View().compare(otherDate.View()); c != 0) return c;
  if (const int c = code.View().compare(otherCode.View()); c != 0) return c;
  return amount.View().compare(otherAmount.View());
}

// A field's bytes folded into `h`, a word of eight at a time.
template <std::size_t N>
void MixWords(std::uint64_t& h, const TextField<N>& text) {
  for (std::size_t at = 0; at < N; at += 8) {
    // Zeroed on each turn because the last copy may be short: with N = 10 the second word takes 2
    // bytes and the rest must be the same for equal texts.
    std::uint64_t word = 0;
    std::memcpy(&word, text.chars.data() + at, std::min<std::size_t>(8, N - at));
    h = (h ^ word) * 0x9E3779B97F4A7C15ULL;
    h ^= h >> 29;
  }
}

}  // namespace

// The order of the appends must stay that of the column constants above, since Parse finds each
// field by position alone.
std::string ClearedLineText(const EntryDate& date, const TransactionCode& code,
                            const AmountText& amount, const EntryDate& clearedOn) {
  std::string line;
  line.reserve(LineLength + 1);
  line.append(date.View()).append(Gap).append(code.View()).append(Gap);
  line.append(amount.View()).append(ClearedMark).append(clearedOn.View()).push_back('\n');
  return line;
}

// Starts afresh on each call, but stops at the first fault with the lines before it still held, so
// after a failure the list is not to be used.
Checked<> ClearedList::Parse(std::string_view text) {
  count_ = 0;
  fromDay_.reset();
  lastClearedDay_.reset();
  std::int32_t number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // With no newline left, end is npos and substr takes all the rest, so a last line without one
    // is still read.
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Counted before blank and # lines are passed over, so that a fault tells the line's place in
    // the file.
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    const auto fault = [number] { return std::to_string(number) + ": "; };
    if (line[0] == '#') {
      // Other # lines are passed over, among them the heading Compose writes. Of several
      // "reconciled from" lines the last one holds.
      if (line.substr(0, FromMark.size()) != FromMark) continue;
      fromDay_ = DayOf(line.substr(FromMark.size()));
      if (!fromDay_) return Wrong{fault() + "no date after \"reconciled from\""};
      continue;
    }
    const std::optional<std::int32_t> day = DayOf(line.substr(0, EntryDateWidth));
    const std::optional<std::int32_t> cleared =
        line.size() == LineLength ? DayOf(line.substr(ClearedDateAt)) : std::nullopt;
    // The day tests come first: a line of the wrong length leaves `cleared` empty, and the substr
    // calls after it, which would throw past the end, are not reached.
    if (!day || !cleared || line.substr(EntryDateWidth, Gap.size()) != Gap ||
        line.substr(CodeAt + EntryCodeWidth, Gap.size()) != Gap ||
        line.substr(ClearedAt, ClearedMark.size()) != ClearedMark) {
      return Wrong{fault() + "not a line of a cleared entry (DATE  CODE  AMOUNT  cleared DATE)"};
    }
    if (count_ == MaxClearedLines) {
      return Wrong{fault() + "more than " + std::to_string(MaxClearedLines) +
                   " cleared entries: the lines whose entry the ledger no longer has (each "
                   "told as a note) may be deleted"};
    }
    ClearedLine& at = lines_[static_cast<std::size_t>(count_++)];
    at.line = number;
    at.date = EntryDate(line.substr(0, EntryDateWidth));
    at.code = TransactionCode(line.substr(CodeAt, EntryCodeWidth));
    // Code and amount are kept unchecked; a text that no entry has simply leaves the line without
    // an entry in FindEntries.
    at.amount = AmountText(line.substr(AmountAt, AmountFieldWidth));
    at.clearedOn = EntryDate(line.substr(ClearedDateAt));
    at.clearedDay = *cleared;
    at.entry = 0;
    // Lines need not be in order of clearing: days 10, 12 and 11 leave 12.
    lastClearedDay_ = std::max(lastClearedDay_.value_or(*cleared), *cleared);
  }
  return Done{};
}

void ClearedList::FindEntries(const EntryTable& entries) {
  static_assert(HashSlots > MaxLedgerLines, "every entry has a slot and one stays empty");
  // The texts taken eight bytes at a time: a few multiplications a key.
  const auto hash = [](const EntryDate& date, const TransactionCode& code,
                       const AmountText& amount) {
    std::uint64_t h = 0;
    MixWords(h, date);
    MixWords(h, code);
    MixWords(h, amount);
    // The upper half of the word is used, where the multiplications have mixed the bits best.
    return static_cast<std::size_t>(h >> 32) % HashSlots;
  };
  byKey_.fill(0);
  lineOfEntry_.fill(0);
  for (std::int32_t k = 1; k < entries.nextEntry; ++k) {
    const auto at = static_cast<std::size_t>(k);
    amounts_[at] = FormatAmount(EntryAmount(entries, k));
    std::size_t slot = hash(entries.date[at], entries.code[at], amounts_[at]);
    while (byKey_[slot] != 0) slot = (slot + 1) % HashSlots;
    // Entries count from 1, so 0 can mark an empty slot, which is where the search below ends.
    byKey_[slot] = k;
  }
  for (std::int32_t i = 0; i < count_; ++i) {
    ClearedLine& line = lines_[static_cast<std::size_t>(i)];
    line.entry = 0;
    // Entries of equal texts lie in the ledger's order along the probe.
    for (std::size_t slot = hash(line.date, line.code, line.amount); byKey_[slot] != 0;
         slot = (slot + 1) % HashSlots) {
      const std::int32_t k = byKey_[slot];
      const auto at = static_cast<std::size_t>(k);
      // An entry already taken is passed by, so equal lines take different entries: if entries 4
      // and 9 have the same texts, the first such line gets 4, the second 9, and a third reaches
      // an empty slot and keeps 0.
      if (lineOfEntry_[at] != 0 || CompareKey(entries.date[at], entries.code[at], amounts_[at],
                                              line.date, line.code, line.amount) != 0) {
        continue;
      }
      lineOfEntry_[at] = i + 1;
      line.entry = k;
      break;
    }
  }
}

// Old lines are written back even where their entry is gone. `clearedOn` must be null for an entry
// the list already ties to a line, or that entry is written twice.
std::string ClearedList::Compose(std::string_view ledgerName, const EntryTable& entries,
                                 const std::array<const EntryDate*, MaxLedgerLines + 1>& clearedOn,
                                 std::optional<std::int32_t> fromDay) const {
  std::string text = "# tarvelonix-reconcile --record: the entries of ";
  text.append(ledgerName).append(" a bank's statement cleared\n");
  // The day read from the file wins over the caller's, so recording again does not move the start.
  if (const std::optional<std::int32_t> from = fromDay_ ? fromDay_ : fromDay) {
    text.append(FromMark).append(LedgerDateOf(CivilDateOfDay(*from)).View()).append("\n");
  }
  for (std::int32_t i = 0; i < count_; ++i) {
    const ClearedLine& line = lines_[static_cast<std::size_t>(i)];
    text += ClearedLineText(line.date, line.code, line.amount, line.clearedOn);
  }
  for (std::int32_t k = 1; k < entries.nextEntry; ++k) {
    const auto at = static_cast<std::size_t>(k);
    if (clearedOn[at] == nullptr) continue;
    text += ClearedLineText(entries.date[at], entries.code[at], amounts_[at], *clearedOn[at]);
  }
  return text;
}

// False means there is nothing to pair, and `scope` may then be only partly filled, so it is to be
// used only after true.
bool ClearedScope(const ClearedList& list, const EntryTable& entries,
                  const BankStatement& statement,
                  const std::array<bool, MaxBankRows + 1>& rowTakesPart,
                  const std::array<bool, MaxLedgerLines + 1>& competing, std::int32_t days,
                  MatchScope& scope) {
  if (!list.LastClearedDay()) return false;
  // With a last cleared day of 100 and `days` 5, rows through day 105 take part; there is no lower
  // limit.
  const std::int32_t through = *list.LastClearedDay() + days;
  scope.row.fill(false);
  bool anyRow = false;
  for (std::int32_t r = 1; r <= statement.RowCount(); ++r) {
    const auto at = static_cast<std::size_t>(r);
    scope.row[at] = rowTakesPart[at] && statement.Row(r).day <= through;
    anyRow = anyRow || scope.row[at];
  }
  // No row in those days: nothing to pair, and the entries are not looked at.
  if (!anyRow) return false;
  scope.entry.fill(false);
  scope.byBankDay = true;
  bool any = false;
  for (std::int32_t i = 0; i < list.LineCount(); ++i) {
    const ClearedLine& line = list.Line(i);
    if (line.entry == 0) continue;
    const auto at = static_cast<std::size_t>(line.entry);
    scope.entry[at] = any = true;
    // A listed entry is placed at the day the list says it cleared, the others below at their own
    // date.
    scope.bankDay[at] = line.clearedDay;
  }
  if (!any) return false;
  for (std::int32_t k = 1; k < entries.nextEntry; ++k) {
    const auto at = static_cast<std::size_t>(k);
    // Skipping listed entries keeps the cleared day set above from being overwritten by the
    // entry's date.
    if (!competing[at] || list.LineOfEntry(k) != 0) continue;
    const std::optional<std::int32_t> day = EntryDay(entries, k);
    if (!day) continue;
    scope.entry[at] = true;
    scope.bankDay[at] = *day;
  }
  return true;
}

// `cleared` points at the caller's `list` only once it is parsed and tied to the entries; after a
// refusal or with no file it is null.
int ReadClearedList(const CompanionProgram& program, const SystemCalls& calls,
                    const std::string& clearedPath, const EntryTable& entries, SideFileText& text,
                    ClearedList& list, const ClearedList*& cleared, std::ostream& err) {
  cleared = nullptr;
  const Result<> read = text.Read(calls, clearedPath.c_str());
  if (!read) {
    // The list is opened without following a link, so that its replacement
    // beside the ledger never writes through one elsewhere.
    const Failure& failure = read.Fail();
    Tell(err, program) << clearedPath << ": cannot read: ";
    if (failure.error == ELOOP) {
      err << "a symbolic link, which the list may not be: put the list itself beside the ledger";
    } else if (failure.call.empty()) {
      err << failure.step;
    } else if (failure.error != 0) {
      err << std::strerror(failure.error);
    } else {
      err << IoErrorText(read.Number());
    }
    err << '\n';
    return CompanionRefused;
  }
  // A missing file is no fault: the program goes on without a list.
  if (!text.Exists()) return CompanionDone;
  if (const Checked<> parsed = list.Parse(text.View()); !parsed) {
    err << clearedPath << ':' << parsed.Fail().reason << '\n';
    return CompanionRefused;
  }
  list.FindEntries(entries);
  cleared = &list;
  return CompanionDone;
}

}  // namespace tarvelonix
