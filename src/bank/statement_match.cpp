// StatementMatcher: the entries sorted once by letter, amount and day, so that
// each row finds its candidates by a binary search; taken entries skipped by
// a table of next free positions.
#include "bank/statement_match.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "bank/bank_date.h"
#include "text/text_field.h"

namespace tarvelonix {

// The length limit keeps the sum below 1000, so it cannot overflow whatever is typed. "366" builds
// up as 3, 36, 366 and passes; "367" fails the range test, "1000" the length, and an empty value
// is no number.
Checked<std::int32_t> TakeMatchDays(std::string_view value) {
  std::int32_t taken = 0;
  bool number = !value.empty() && value.size() <= 3;
  for (const char c : value) {
    number = number && c >= '0' && c <= '9';
    if (number) taken = taken * 10 + (c - '0');
  }
  if (!number || taken > MaxMatchDays) {
    return Wrong{"--days takes a number of days from 0 to " + std::to_string(MaxMatchDays) +
                 ", not " + std::string(value)};
  }
  return taken;
}

// Without a day there is no place in the sorted candidates, so Pair leaves such an entry out,
// unless it looks entries up by the bank's day.
std::optional<std::int32_t> EntryDay(const EntryTable& entries, std::int32_t k) {
  const std::optional<CivilDate> date = CivilDateOf(entries.date[static_cast<std::size_t>(k)]);
  if (!date) return std::nullopt;
  return DayNumber(*date);
}

Amount EntryAmount(const EntryTable& entries, std::int32_t k) {
  const auto at = static_cast<std::size_t>(k);
  return IsCreditCode(entries.code[at]) ? entries.credit[at] : entries.debit[at];
}

// At least one digit must follow the letter: CheckKey relies on this when it cuts off the first
// character and reads the rest as a number.
bool IsCheckCode(const TransactionCode& code) {
  const std::string_view text = TrimBlanks(code.View());
  return text.size() > 1 && (text[0] == DebitMark || text[0] == CreditMark) &&
         std::all_of(text.begin() + 1, text.end(), IsDigit);
}

namespace {

// Letter and amount come first so that entries a row could have lie side by side, sorted by day.
// The entry number settles ties in the ledger's order.
template <typename C>
bool Before(const C& a, const C& b) {
  if (a.letter != b.letter) return a.letter < b.letter;
  if (a.amount != b.amount) return a.amount < b.amount;
  if (a.day != b.day) return a.day < b.day;
  return a.k < b.k;
}

}  // namespace

// The answer may be count_, a position past the last candidate that is never taken and so ends
// each walk; callers test it with SameGroup. With 4 and 5 taken, FreeFrom(4) follows 5 to 6, then
// links 4 straight to 6.
std::int32_t StatementMatcher::FreeFrom(std::int32_t at) {
  std::int32_t root = at;
  while (next_[static_cast<std::size_t>(root)] != root)
    root = next_[static_cast<std::size_t>(root)];
  // Every position passed on the way now leads straight to the free one.
  while (next_[static_cast<std::size_t>(at)] != root) {
    // The old link is handed back as the new one is written, so the walk can still go on to the
    // next position.
    at = std::exchange(next_[static_cast<std::size_t>(at)], root);
  }
  return root;
}

// Slots are shifted by one so that "none" has a slot of its own: slot 0 stands for position -1,
// and Take never redirects it. An `at` of -1 is therefore a valid argument.
std::int32_t StatementMatcher::FreeUpTo(std::int32_t at) {
  std::int32_t slot = at + 1;
  std::int32_t root = slot;
  while (previous_[static_cast<std::size_t>(root)] != root) {
    root = previous_[static_cast<std::size_t>(root)];
  }
  while (previous_[static_cast<std::size_t>(slot)] != root) {
    slot = std::exchange(previous_[static_cast<std::size_t>(slot)], root);
  }
  return root - 1;
}

// The position must be free. It stays taken for the rest of the run, since Move only changes which
// row holds it; the callers raise the count.
void StatementMatcher::Take(std::int32_t at, std::int32_t r) {
  const std::int32_t k = candidates_[static_cast<std::size_t>(at)].k;
  pairs_->rowOfEntry[static_cast<std::size_t>(k)] = r;
  pairs_->entryOfRow[static_cast<std::size_t>(r)] = k;
  next_[static_cast<std::size_t>(at)] = at + 1;
  previous_[static_cast<std::size_t>(at + 1)] = at;
}

// With a row on day 100, `from` 3 and free entries on days 95 and 104, the search forward from 103
// gives 4, the one back from 97 gives 5, and the result is 4.
std::int32_t StatementMatcher::NearestFree(std::int32_t r, std::int32_t from) {
  const BankRow& row = statement_->Row(r);
  const Amount amount = held_[static_cast<std::size_t>(r)];
  std::int32_t nearest = days_ + 1;
  const std::int32_t after = FreeFrom(Find(row.letter, amount, row.day + from));
  if (SameGroup(after, row.letter, amount)) {
    nearest = std::min(nearest, candidates_[static_cast<std::size_t>(after)].day - row.day);
  }
  // Finding the start of the following day and stepping back one gives the last candidate dated up
  // to row.day - from, or -1 when nothing sorts before it.
  const std::int32_t before = FreeUpTo(Find(row.letter, amount, row.day - from + 1) - 1);
  if (before >= 0 && SameGroup(before, row.letter, amount)) {
    nearest = std::min(nearest, row.day - candidates_[static_cast<std::size_t>(before)].day);
  }
  return nearest;
}

// Entry numbers start at 1, so the 0 in the key sorts ahead of every entry of that day. The result
// is count_ when all candidates sort before the key.
std::int32_t StatementMatcher::Find(char letter, Amount amount, std::int32_t day) const {
  const Candidate key{letter, amount, day, 0};
  const Candidate* const first = candidates_.data();
  return static_cast<std::int32_t>(std::lower_bound(first, first + count_, key, Before<Candidate>) -
                                   first);
}

bool StatementMatcher::SameGroup(std::int32_t at, char letter, Amount amount) const {
  if (at >= count_) return false;
  const Candidate& c = candidates_[static_cast<std::size_t>(at)];
  return c.letter == letter && c.amount == amount;
}

namespace {

// A check's code as one number: its letter, how many digits, their value.
std::int64_t CheckKey(const TransactionCode& code) {
  const std::string_view text = TrimBlanks(code.View());
  std::int64_t number = 0;
  for (const char c : text.substr(1)) number = number * 10 + (c - '0');
  const auto digits = static_cast<std::int64_t>(text.size() - 1);
  // Counting the digits keeps leading zeros apart: for a debit, "123" gives 60000247 and "0123"
  // gives 80000247. Length and value cannot run together while the value is below 10,000,000.
  return ((digits * 10'000'000 + number) * 2) + (text[0] == DebitMark ? 1 : 0);
}

}  // namespace

// Needs the candidates sorted, the links reset and held_ filled. It runs before the pairing by
// dates, so that a check's entry is not first given to another row of the same amount.
void StatementMatcher::PairChecks(const EntryTable& entries, const MatchScope& scope) {
  std::int32_t checkCount = 0;
  for (std::int32_t at = 0; at < count_; ++at) {
    const TransactionCode& code =
        entries.code[static_cast<std::size_t>(candidates_[static_cast<std::size_t>(at)].k)];
    if (IsCheckCode(code)) {
      checks_[static_cast<std::size_t>(checkCount++)] = {CheckKey(code), at, false};
    }
  }
  if (checkCount == 0) return;
  // By number, then as the candidates are (amount, day, entry).
  const auto before = [](const Check& a, const Check& b) {
    return a.key != b.key ? a.key < b.key : a.at < b.at;
  };
  std::sort(checks_.begin(), checks_.begin() + checkCount, before);
  // A checkbook gives a number once: one the ledger holds twice for one
  // amount within half a year is a bank's reference that each payment of a
  // standing order repeats, and a row of it is no older entry's.
  for (std::int32_t i = 1; i < checkCount; ++i) {
    // Comparing neighbours is enough, since the sort puts equal numbers and amounts together by
    // day. On days 0, 100 and 300 the first two are marked; the third is 200 days from its
    // neighbour and is not.
    Check& earlier = checks_[static_cast<std::size_t>(i - 1)];
    Check& later = checks_[static_cast<std::size_t>(i)];
    const Candidate& first = candidates_[static_cast<std::size_t>(earlier.at)];
    const Candidate& second = candidates_[static_cast<std::size_t>(later.at)];
    if (earlier.key == later.key && first.amount == second.amount &&
        second.day - first.day <= MaxCheckAgeDays) {
      earlier.repeated = later.repeated = true;
    }
  }
  // So is a number the statement shows twice for one amount.
  const std::int32_t rows = statement_->RowCount();
  std::int32_t rowCheckCount = 0;
  for (std::int32_t r = 1; r <= rows; ++r) {
    const BankRow& row = statement_->Row(r);
    rowRepeated_[static_cast<std::size_t>(r)] = false;
    if (!row.codeIsReference && IsCheckCode(row.code)) {
      // Rows outside the scope count as repeats too, so the amount comes from the row itself:
      // held_ is filled only for rows in the scope.
      rowChecks_[static_cast<std::size_t>(rowCheckCount++)] = {CheckKey(row.code), row.held,
                                                               row.day, r};
    }
  }
  std::sort(rowChecks_.begin(), rowChecks_.begin() + rowCheckCount,
            [](const RowCheck& a, const RowCheck& b) {
              if (a.key != b.key) return a.key < b.key;
              if (a.amount != b.amount) return a.amount < b.amount;
              return a.day < b.day;
            });
  for (std::int32_t i = 1; i < rowCheckCount; ++i) {
    const RowCheck& earlier = rowChecks_[static_cast<std::size_t>(i - 1)];
    const RowCheck& later = rowChecks_[static_cast<std::size_t>(i)];
    if (earlier.key == later.key && earlier.amount == later.amount &&
        later.day - earlier.day <= MaxCheckAgeDays) {
      // Marked by row number, because the sort has taken rowChecks_ out of the statement's order
      // in which the next loop goes.
      rowRepeated_[static_cast<std::size_t>(earlier.r)] = true;
      rowRepeated_[static_cast<std::size_t>(later.r)] = true;
    }
  }
  for (std::int32_t r = 1; r <= rows; ++r) {
    const BankRow& row = statement_->Row(r);
    if (!scope.row[static_cast<std::size_t>(r)] || row.codeIsReference ||
        rowRepeated_[static_cast<std::size_t>(r)] || !IsCheckCode(row.code)) {
      continue;
    }
    const std::int64_t key = CheckKey(row.code);
    const Amount amount = held_[static_cast<std::size_t>(r)];
    // The last candidate of this number and amount dated up to the row's day.
    const auto after = std::upper_bound(checks_.begin(), checks_.begin() + checkCount, row.day,
                                        [&](std::int32_t day, const Check& check) {
                                          // Must compare in the order checks_ was sorted by:
                                          // number, amount, day. An entry dated on the row's own
                                          // day still falls before the position found.
                                          if (key != check.key) return key < check.key;
                                          const Candidate& candidate =
                                              candidates_[static_cast<std::size_t>(check.at)];
                                          if (amount != candidate.amount)
                                            return amount < candidate.amount;
                                          return day < candidate.day;
                                        });
    for (auto it = after; it != checks_.begin();) {
      --it;
      const Candidate& candidate = candidates_[static_cast<std::size_t>(it->at)];
      if (it->key != key || candidate.amount != amount) break;
      // Going backwards the days only get older, so the first one too old ends the search. With an
      // age of 180 and a row on day 500, day 320 is still taken and day 319 is not.
      if (candidate.day < row.day - scope.checkAgeDays || it->repeated) break;
      if (pairs_->rowOfEntry[static_cast<std::size_t>(candidate.k)] != 0) continue;
      Take(it->at, r);
      ++pairs_->count;
      break;
    }
  }
}

// If row 2 can have only entry A, which row 1 holds, and row 1 could also have B, then Move(2)
// reaches A, Move(1) takes B, and A passes to row 2. A chain that succeeds uses up one free entry
// and so adds one pair.
bool StatementMatcher::Move(std::int32_t r) {
  const BankRow& row = statement_->Row(r);
  const Amount amount = held_[static_cast<std::size_t>(r)];
  for (std::int32_t at = Find(row.letter, amount, row.day - days_);
       SameGroup(at, row.letter, amount) &&
       candidates_[static_cast<std::size_t>(at)].day <= row.day + days_;
       ++at) {
    // Marked before the search goes deeper, so that a row further down the chain cannot come back
    // to this entry and recurse without end.
    auto& tried = tried_[static_cast<std::size_t>(at)];
    if (tried == round_) continue;
    tried = round_;
    const std::int32_t k = candidates_[static_cast<std::size_t>(at)].k;
    const std::int32_t other = pairs_->rowOfEntry[static_cast<std::size_t>(k)];
    if (other == 0) {
      Take(at, r);
      return true;
    }
    if (!Move(other)) continue;
    // The displaced row already has its new entry by now, so only this entry's two sides are
    // rewritten. Its links stay as they are, because the position is still taken.
    pairs_->rowOfEntry[static_cast<std::size_t>(k)] = r;
    pairs_->entryOfRow[static_cast<std::size_t>(r)] = k;
    return true;
  }
  return false;
}

// Everything a previous run left is reset or refilled before it is read, so one matcher can serve
// many calls. The helpers reach the statement and the pairs through the pointers set here.
void StatementMatcher::Pair(const EntryTable& entries, const BankStatement& statement,
                            const MatchScope& scope, std::int32_t days, StatementPairs& pairs) {
  statement_ = &statement;
  pairs_ = &pairs;
  days_ = days;
  pairs = StatementPairs{};
  count_ = 0;
  for (std::int32_t k = 1; k < entries.nextEntry; ++k) {
    if (!scope.entry[static_cast<std::size_t>(k)]) continue;
    const std::optional<std::int32_t> day =
        scope.byBankDay ? scope.bankDay[static_cast<std::size_t>(k)] : EntryDay(entries, k);
    if (!day) continue;
    candidates_[static_cast<std::size_t>(count_++)] = {entries.code[static_cast<std::size_t>(k)][0],
                                                       EntryAmount(entries, k), *day, k};
  }
  std::sort(candidates_.begin(), candidates_.begin() + count_, Before<Candidate>);
  // Runs one past the last candidate: next_ needs that slot as its end mark, and previous_ keeps
  // the last candidate's slot there.
  for (std::int32_t at = 0; at <= count_; ++at) {
    next_[static_cast<std::size_t>(at)] = at;
    previous_[static_cast<std::size_t>(at)] = at;
  }
  // No position holds the number of round 1 yet, so all count as untried.
  std::fill(tried_.begin(), tried_.begin() + count_, 0U);
  round_ = 1;

  const std::int32_t rows = statement.RowCount();
  for (std::int32_t r = 1; r <= rows; ++r) {
    if (scope.row[static_cast<std::size_t>(r)]) {
      held_[static_cast<std::size_t>(r)] = statement.Row(r).held;
    }
  }
  PairChecks(entries, scope);
  // The nearest dates first: at each distance, the free entry dated that far
  // before the row, else the one that far after it; the distance then goes on
  // to the nearest any waiting row still has.
  std::int32_t waitingCount = 0;
  for (std::int32_t r = 1; r <= rows; ++r) {
    if (scope.row[static_cast<std::size_t>(r)] &&
        pairs.entryOfRow[static_cast<std::size_t>(r)] == 0) {
      waiting_[static_cast<std::size_t>(waitingCount++)] = r;
    }
  }
  // With a row on day 100 and its only entry on day 103, distance 0 finds nothing, NearestFree
  // answers 3, and the loop jumps there. When no row has an entry within reach, the answer is days
  // + 1 and the loop ends.
  for (std::int32_t distance = 0; waitingCount > 0 && distance <= days;) {
    std::int32_t still = 0;
    for (std::int32_t i = 0; i < waitingCount; ++i) {
      const std::int32_t r = waiting_[static_cast<std::size_t>(i)];
      const BankRow& row = statement.Row(r);
      const Amount amount = held_[static_cast<std::size_t>(r)];
      bool taken = false;
      for (const std::int32_t day : {row.day - distance, row.day + distance}) {
        const std::int32_t at = FreeFrom(Find(row.letter, amount, day));
        // The day is tested as well, since FreeFrom may have skipped taken entries and landed on a
        // later date.
        if (SameGroup(at, row.letter, amount) &&
            candidates_[static_cast<std::size_t>(at)].day == day) {
          Take(at, r);
          ++pairs.count;
          taken = true;
          break;
        }
      }
      // Rows left over are packed to the front in place and keep their order; `still` never passes
      // `i`, so no unread row is overwritten.
      if (!taken) waiting_[static_cast<std::size_t>(still++)] = r;
    }
    waitingCount = still;
    std::int32_t next = days + 1;
    // Asked only after the whole pass, when the entries taken at this distance are no longer free.
    for (std::int32_t i = 0; i < waitingCount; ++i) {
      next = std::min(next, NearestFree(waiting_[static_cast<std::size_t>(i)], distance + 1));
    }
    distance = next;
  }
  // The nearest first can give the one entry a row could have to a row that
  // had another: such a row moves the pairs along, when an entry of its letter
  // and amount is still free at all.
  for (std::int32_t i = 0; i < waitingCount; ++i) {
    const std::int32_t r = waiting_[static_cast<std::size_t>(i)];
    const BankRow& row = statement.Row(r);
    const Amount amount = held_[static_cast<std::size_t>(r)];
    // The smallest possible day leads to the start of the group, so this finds its first free
    // entry of any date. Without one no chain could end, and the search is spared.
    const std::int32_t free =
        FreeFrom(Find(row.letter, amount, std::numeric_limits<std::int32_t>::min()));
    if (!SameGroup(free, row.letter, amount)) continue;
    if (Move(r)) {
      ++pairs.count;
      // The pairs changed: what the failed searches learned no longer holds.
      ++round_;
    }
  }
}

}  // namespace tarvelonix
