// Finding the one mistake behind a run of changed balances and totals.
#include "check/balance_causes.h"

#include <algorithm>
#include <string>

#include "check/check_text.h"

namespace tarvelonix {

namespace {

// More causes than this in one ledger are no longer "one mistake" each: the
// balances shown are then told line by line.
constexpr std::size_t MaxToldCauses = 4;
// Edits of a figure's digits that still read as the same figure typed again:
// a digit dropped, added or replaced, or two swapped.
constexpr std::size_t CloseDigitEdits = 2;

Cents Magnitude(Cents value) { return value < 0 ? -value : value; }

// Balances are kept in single precision: worked out along another path (with
// an entry fewer, say) they can differ in the last cent or two from those the
// file shows, with no mistake behind it.
constexpr Cents RoundingCents = 2;
bool Near(Cents a, Cents b) { return Magnitude(a - b) <= RoundingCents; }

// Figures the ledger shows to the cent: below 100000.00 either way.
constexpr Cents CentsShownUpTo = 10000000;
bool WithinCents(Cents value) { return Magnitude(value) < CentsShownUpTo; }

std::string DigitsOf(Cents value) { return std::to_string(Magnitude(value)); }

// The fewest single-digit edits that turn one digit string into the other.
std::size_t DigitEdits(const std::string& a, const std::string& b) {
  std::array<std::size_t, 24> row{};
  if (a.size() >= row.size() || b.size() >= row.size()) return row.size();
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::string_view Field(std::string_view line, std::size_t first) {
  return Columns(line, first, AmountWidth);
}

}  // namespace

std::optional<Cents> ShownCents(std::string_view field) {
  const std::string_view text = Trimmed(field);
  if (text.empty()) return std::nullopt;
  std::size_t at = 0;
  const bool negative = text[0] == '-';
  if (negative) ++at;
  Cents whole = 0;
  Cents cents = 0;
  int decimals = -1;
  bool digits = false;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '.') {
      if (decimals >= 0) return std::nullopt;
      decimals = 0;
    } else if (IsDigit(c)) {
      digits = true;
      if (decimals < 0) {
        whole = whole * 10 + (c - '0');
      } else if (decimals < AmountDecimals) {
        cents = cents * 10 + (c - '0');
        ++decimals;
      } else {
        return std::nullopt;
      }
      if (whole > Cents{1} << 40) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  if (!digits) return std::nullopt;
  for (int d = std::max(decimals, 0); d < AmountDecimals; ++d) cents *= 10;
  const Cents value = whole * 100 + cents;
  return negative ? -value : value;
}

std::optional<Cents> ReadBeginning(std::string_view field) {
  // Line 5 is copied as it stands, so its field may hold any shape the
  // reading takes: blanks anywhere, no point at all.
  std::array<char, AmountWidth> kept{};
  std::size_t length = 0;
  bool point = false;
  for (const char c : field) {
    if (c == ' ') continue;
    if (length == kept.size()) return std::nullopt;
    point = point || c == '.';
    kept[length++] = c;
  }
  if (length == 0) return 0;
  const std::optional<Cents> value = ShownCents({kept.data(), length});
  if (!value || point) return value;
  return *value / 100;
}

void BalanceCauses::Begin(std::int32_t lineCount) {
  lineCount_ = lineCount;
  beginning_.reset();
  entryCount_ = 0;
  droppedCount_ = 0;
  shownTotals_ = {};
  totalsAgain_ = {};
  count_ = 0;
  explained_ = false;
  firstChanged_ = 0;
  lastChanged_ = 0;
}

void BalanceCauses::Take(std::int32_t i, std::string_view raw, std::string_view written) {
  const std::int32_t lastEntryLine = lineCount_ - TrailerLineCount;
  if (i == BalanceLineNumber) {
    beginning_ = ReadBeginning(Field(written, BalanceColumn));
  } else if (i >= FirstEntryLine && i <= lastEntryLine && entryCount_ < entries_.size()) {
    EntryFigures& entry = entries_[entryCount_++];
    TransactionCode code;
    code.Assign(Columns(written, EntryCodeColumn, EntryCodeWidth));
    const bool credit = IsCreditCode(code);
    const std::optional<Cents> amount =
        ShownCents(Field(written, credit ? CreditColumn : DebitColumn));
    entry = {i,
             ShownCents(Field(raw, BalanceColumn)),
             ShownCents(Field(written, BalanceColumn)),
             credit ? amount.value_or(0) : -amount.value_or(0),
             false,
             credit,
             false};
  } else if (i > lastEntryLine && i < lineCount_ && droppedCount_ < dropped_.size() &&
             LooksLikeEntry(raw)) {
    // An entry line in a separator's place: the reading drops it, the totals shown count it.
    TransactionCode code;
    code.Assign(Columns(raw, EntryCodeColumn, EntryCodeWidth));
    const bool credit = IsCreditCode(code);
    const std::optional<Cents> amount = ShownCents(Field(raw, credit ? CreditColumn : DebitColumn));
    // Its `again` is the amount it shows: none when that cannot be read.
    dropped_[droppedCount_++] = {i, ShownCents(Field(raw, BalanceColumn)), amount,
                                 amount ? (credit ? *amount : -*amount) : 0};
  } else if (i == lineCount_) {
    shownTotals_ = {ShownCents(Field(raw, CreditColumn)), ShownCents(Field(raw, DebitColumn)),
                    ShownCents(Field(raw, BalanceColumn))};
    totalsAgain_ = {ShownCents(Field(written, CreditColumn)),
                    ShownCents(Field(written, DebitColumn)),
                    ShownCents(Field(written, BalanceColumn))};
  }
}

bool BalanceCauses::Add(const BalanceCause& cause) {
  if (count_ == MaxToldCauses) return false;
  causes_[count_++] = cause;
  return true;
}

void BalanceCauses::MarkChangedRun() {
  firstChanged_ = 0;
  lastChanged_ = 0;
  // A figure that shows nothing was never worked out: it is no difference.
  const auto differs = [](const std::optional<Cents>& shown, const std::optional<Cents>& again) {
    return shown && shown != again;
  };
  for (std::size_t e = 0; e < entryCount_; ++e) {
    if (!differs(entries_[e].shown, entries_[e].again)) continue;
    if (firstChanged_ == 0) firstChanged_ = entries_[e].line;
    lastChanged_ = entries_[e].line;
  }
  if (differs(shownTotals_.credits, totalsAgain_.credits) ||
      differs(shownTotals_.debits, totalsAgain_.debits) ||
      differs(shownTotals_.balance, totalsAgain_.balance)) {
    if (firstChanged_ == 0) firstChanged_ = lineCount_;
    lastChanged_ = lineCount_;
  }
}

bool BalanceCauses::FiguresAddUp(Cents& droppedAmount) const {
  if (!beginning_ || !shownTotals_.credits || !shownTotals_.debits || !shownTotals_.balance ||
      !totalsAgain_.credits || !totalsAgain_.debits || !totalsAgain_.balance) {
    return false;
  }
  droppedAmount = 0;
  for (std::size_t d = 0; d < droppedCount_; ++d) {
    if (!dropped_[d].again) return false;  // its amount cannot be read
    droppedAmount += dropped_[d].amount;
  }
  // From 100000.00 on the figures are shown with fewer than two decimals, and
  // they no longer add up to the cent: no step between them tells a cause.
  if (!WithinCents(*shownTotals_.credits) || !WithinCents(*shownTotals_.debits) ||
      !WithinCents(*shownTotals_.balance) || !WithinCents(*totalsAgain_.credits) ||
      !WithinCents(*totalsAgain_.debits) || !WithinCents(*totalsAgain_.balance) ||
      !WithinCents(*beginning_)) {
    return false;
  }
  for (std::size_t e = 0; e < entryCount_; ++e) {
    const EntryFigures& entry = entries_[e];
    if ((entry.shown && !WithinCents(*entry.shown)) ||
        (entry.again && !WithinCents(*entry.again)) || !WithinCents(entry.amount)) {
      return false;
    }
  }
  return true;
}

void BalanceCauses::MarkLoneBalances(Cents droppedAmount) {
  // A balance changed by hand on its own line: the next balance shown is off
  // by what the one before it was, so the one line is its own finding.
  Cents previousOff = 0;
  for (std::size_t e = 0; e < entryCount_; ++e) {
    EntryFigures& entry = entries_[e];
    entry.alone = false;
    if (!entry.shown || !entry.again) continue;
    const Cents off = *entry.shown - *entry.again;
    if (Near(off, previousOff)) continue;
    std::optional<Cents> nextOff;
    for (std::size_t f = e + 1; f < entryCount_ && !nextOff; ++f) {
      if (entries_[f].shown && entries_[f].again) {
        nextOff = *entries_[f].shown - *entries_[f].again;
      }
    }
    if (!nextOff) nextOff = *shownTotals_.balance - *totalsAgain_.balance - droppedAmount;
    if (Near(*nextOff, previousOff)) {
      entry.alone = true;
      continue;
    }
    previousOff = off;
  }
}

bool BalanceCauses::TakeStep(std::size_t e, Cents step, bool firstIsBeginning, Walk& walk) {
  const EntryFigures& entry = entries_[e];
  const Cents move = *entry.shown - walk.previousShown - walk.since;
  const bool sameWay = (move > 0) == (entry.amount > 0) && move != 0 && entry.amount != 0;
  if (walk.since != 0 && Near(step, -walk.since)) {
    // Lines that show no balance, and no balance after them counts them:
    // typed into the file by hand.
    BalanceCause added{CauseKind::AddedEntries, entries_[walk.sinceFirst - 1].line, 0, false, 0, 0};
    added.lastLine = entry.line - 1;
    for (std::size_t a = walk.sinceFirst - 1; a < e; ++a) entries_[a].added = true;
    walk.credits -= walk.sinceCredits;
    walk.debits -= walk.sinceDebits;
    return Add(added);
  }
  if (walk.first && firstIsBeginning) {
    return Add({CauseKind::BeginningBalance, BalanceLineNumber, 0, false, *beginning_,
                *beginning_ + step});
  }
  if (walk.since == 0 && Near(move, 0) && entry.amount != 0 && Near(step, -entry.amount)) {
    // A line whose balance is the one above it: copied, or typed in by hand.
    BalanceCause added{CauseKind::AddedEntries, entry.line, 0, entry.credit, 0, 0};
    added.lastLine = entry.line;
    added.showsBalance = true;
    (entry.credit ? walk.credits : walk.debits) -= Magnitude(entry.amount);
    return Add(added);
  }
  if (walk.since == 0 &&
      (entry.amount == 0 ||
       (sameWay && DigitEdits(DigitsOf(move), DigitsOf(entry.amount)) <= CloseDigitEdits))) {
    // An entry of nothing whose balance moves had its amount once (in the
    // other column, say); one close in its digits was typed again.
    BalanceCause changed{CauseKind::AmountChanged, entry.line,     walk.previousLine, entry.credit,
                         Magnitude(entry.amount),  Magnitude(move)};
    changed.beforeCredit = move > 0;
    (move > 0 ? walk.credits : walk.debits) += Magnitude(move);
    (entry.credit ? walk.credits : walk.debits) -= Magnitude(entry.amount);
    return Add(changed);
  }
  (step > 0 ? walk.credits : walk.debits) += Magnitude(step);
  return Add(
      {CauseKind::MissingEntry, entry.line, walk.previousLine, step > 0, Magnitude(step), 0});
}

bool BalanceCauses::WalkEntries(bool firstIsBeginning, Cents droppedAmount, Walk& walk) {
  count_ = 0;
  walk = Walk{};
  walk.previousShown = *beginning_;
  for (std::size_t e = 0; e < entryCount_; ++e) {
    EntryFigures& entry = entries_[e];
    if (!entry.again) return false;
    entry.added = false;
    if (!entry.shown || entry.alone) {
      walk.since += entry.amount;
      (entry.amount > 0 ? walk.sinceCredits : walk.sinceDebits) += Magnitude(entry.amount);
      if (walk.sinceFirst == 0) walk.sinceFirst = e + 1;
      continue;
    }
    const Cents off = *entry.shown - *entry.again;
    const Cents step = off - walk.previousOff;
    if (!Near(step, 0) && !TakeStep(e, step, firstIsBeginning, walk)) return false;
    walk.previousOff = off;
    walk.previousShown = *entry.shown;
    walk.previousLine = entry.line;
    walk.first = false;
    walk.since = 0;
    walk.sinceCredits = 0;
    walk.sinceDebits = 0;
    walk.sinceFirst = 0;
  }
  for (std::size_t d = 0; d < droppedCount_; ++d) {
    (dropped_[d].amount > 0 ? walk.credits : walk.debits) += Magnitude(dropped_[d].amount);
  }
  const Cents finalStep =
      (*shownTotals_.balance - *totalsAgain_.balance) - walk.previousOff - droppedAmount;
  if (Near(finalStep, 0)) return true;
  // Nothing between the last entry and the TOTALS line shows it: the totals alone do.
  (finalStep > 0 ? walk.credits : walk.debits) += Magnitude(finalStep);
  return Add({CauseKind::MissingEntry, lineCount_, lineCount_ - TrailerLineCount, finalStep > 0,
              Magnitude(finalStep), 0});
}

void BalanceCauses::NameMissingByTotals(Cents creditsLost, Cents debitsLost) {
  // The totals add up the amounts alone, so they give the amount of the one
  // entry of its kind that is missing more closely than the balances.
  if (droppedCount_ > 0) return;
  for (const bool credit : {true, false}) {
    std::size_t missing = 0;
    std::size_t of = 0;
    for (std::size_t c = 0; c < count_; ++c) {
      if (causes_[c].credit != credit || causes_[c].kind == CauseKind::BeginningBalance ||
          causes_[c].kind == CauseKind::AddedEntries) {
        continue;
      }
      ++of;
      if (causes_[c].kind == CauseKind::MissingEntry) missing = c + 1;
    }
    if (of == 1 && missing != 0) causes_[missing - 1].amount = credit ? creditsLost : debitsLost;
  }
}

void BalanceCauses::Settle() {
  MarkChangedRun();
  explained_ = false;
  count_ = 0;
  Cents droppedAmount = 0;
  if (firstChanged_ == 0 || !FiguresAddUp(droppedAmount)) return;
  const Cents creditsLost = *shownTotals_.credits - *totalsAgain_.credits;
  const Cents debitsLost = *shownTotals_.debits - *totalsAgain_.debits;
  MarkLoneBalances(droppedAmount);
  // A first step read as an edited beginning balance when that accounts for
  // the totals, else as a missing entry.
  for (const bool firstIsBeginning : {true, false}) {
    Walk walk;
    if (!WalkEntries(firstIsBeginning, droppedAmount, walk)) continue;
    if (Near(walk.credits, creditsLost) && Near(walk.debits, debitsLost) &&
        (count_ > 0 || droppedCount_ > 0)) {
      NameMissingByTotals(creditsLost, debitsLost);
      explained_ = true;
      return;
    }
  }
  count_ = 0;
}

bool BalanceCauses::Dropped(std::int32_t i) const {
  for (std::size_t d = 0; d < droppedCount_; ++d) {
    if (dropped_[d].line == i) return true;
  }
  return false;
}

bool BalanceCauses::MissingAtEnd() const {
  if (!explained_) return false;
  for (std::size_t c = 0; c < count_; ++c) {
    if (causes_[c].kind == CauseKind::MissingEntry && causes_[c].line == lineCount_) return true;
  }
  return false;
}

bool BalanceCauses::Accounts(std::int32_t i) const {
  if (!explained_) return false;
  if (i == lineCount_) return true;
  for (std::size_t e = 0; e < entryCount_; ++e) {
    if (entries_[e].line == i) {
      return entries_[e].added || (entries_[e].shown && !entries_[e].alone);
    }
  }
  return false;
}

}  // namespace tarvelonix
