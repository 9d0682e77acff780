// CheckBalanceChain: the rows walked in the bank's order, the balance
// carried from one row that shows it to the next.
#include "bank/balance_chain.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <utility>

namespace tarvelonix {

namespace {

Cents Signed(const BankRow& row) { return row.letter == DebitMark ? -row.cents : row.cents; }

// The balance carried along the walk, none before the first one shown.
// Across rows passed over that show no balance, also the balance without
// their amounts: the bank may not count a pending row yet.
struct Carried {
  // Plain values beside their marks: the optimiser takes an optional's
  // value, copied along the walk, for one that may be unset.
  Cents with = 0;
  bool hasWith = false;
  Cents without = 0;
  bool hasWithout = false;

  explicit operator bool() const { return hasWith; }
  void Add(Cents amount) {
    if (hasWith) with += amount;
    if (hasWithout) without += amount;
  }
  // Whether a balance shown follows: always, when nothing is carried yet.
  bool Follows(Cents balance) const {
    return !hasWith || with == balance || (hasWithout && without == balance);
  }
  void Set(Cents balance) {
    with = balance;
    hasWith = true;
    hasWithout = false;
  }
  // From here on also the balance without the amounts added next.
  void KeepWithout() {
    if (hasWith && !hasWithout) {
      without = with;
      hasWithout = true;
    }
  }
};

// A row passed over whose balance follows from the one before neither with
// nor without its own amount: its line, its balance, the balance it should
// follow from and its amount.
struct PassedBreak {
  std::int32_t line = 0;
  Cents balance = 0;
  Cents from = 0;
  Cents own = 0;
};

// The balance carried across the rows passed over between the walk's rows
// `previous` and `next` (0: none before), where those two are neighbours in
// the file: from the balance they show, else by their amounts, so that a
// pending row or a line of totals the bank's balances count does not break
// the chain. A passed-over row that does not follow is returned, to be told.
PassedBreak CarryAcrossPassed(const BankStatement& statement, std::int32_t previous,
                              std::int32_t next, Carried& carried, std::int32_t& carriedLine) {
  PassedBreak broken;
  const bool forward = next == previous + 1;
  if (previous == 0 || (!forward && next != previous - 1)) return broken;
  const PassedRows* const passed = statement.PassedBefore(forward ? next : previous);
  if (passed == nullptr) return broken;
  if (!passed->hasBalance) {
    carried.KeepWithout();
    if (carried) carried.with += passed->total;
    return broken;
  }
  // Walked backwards, the last passed-over row of the file comes first.
  const std::int32_t line = forward ? passed->firstLine : passed->lastLine;
  const Cents balance = forward ? passed->firstBalance : passed->lastBalance;
  const Cents own = forward ? passed->firstOwn : passed->lastOwn;
  const Cents between = forward ? passed->beforeFirst : passed->afterLast;
  if (carried) {
    Carried at = carried;
    at.Add(between);
    const Cents from = at.with;
    const bool unmoved = at.Follows(balance);
    at.Add(own);
    if (!unmoved && !at.Follows(balance)) broken = {line, balance, from, own};
  }
  carried.Set(forward ? passed->lastBalance + passed->afterLast
                      : passed->firstBalance + passed->beforeFirst);
  carriedLine = forward ? passed->lastLine : passed->firstLine;
  return broken;
}

// The row at step `i` of the walk, 1 to RowCount.
std::int32_t RowAt(const BankStatement& statement, bool backwards, std::int32_t i) {
  return backwards ? statement.RowCount() + 1 - i : i;
}

// The first row of the walk whose balance does not follow, or 0.
std::int32_t FirstBreak(const BankStatement& statement, bool backwards) {
  Carried carried;
  std::int32_t carriedLine = 0;
  std::int32_t previous = 0;
  for (std::int32_t i = 1; i <= statement.RowCount(); ++i) {
    const std::int32_t r = RowAt(statement, backwards, i);
    const BankRow& row = statement.Row(r);
    if (CarryAcrossPassed(statement, std::exchange(previous, r), r, carried, carriedLine).line !=
        0) {
      return r;
    }
    carried.Add(Signed(row));
    if (!row.hasBalance) continue;
    if (!carried.Follows(row.balance)) return r;
    carried.Set(row.balance);
  }
  return 0;
}

// Whether the rows order[from..to) follow from `carried` (none: from the
// first that shows a balance) after the row `previous` (0: none), in that
// order or reversed; `carried` then is the balance after them.
bool Follows(const BankStatement& statement, const std::int32_t* order, std::int32_t from,
             std::int32_t to, bool reversed, std::int32_t previous, Carried& carried) {
  Carried at = carried;
  std::int32_t atLine = 0;
  for (std::int32_t i = 0; i < to - from; ++i) {
    const std::int32_t r = order[reversed ? to - 1 - i : from + i];
    const BankRow& row = statement.Row(r);
    if (CarryAcrossPassed(statement, std::exchange(previous, r), r, at, atLine).line != 0) {
      return false;
    }
    at.Add(Signed(row));
    if (!row.hasBalance) continue;
    if (!at.Follows(row.balance)) return false;
    at.Set(row.balance);
  }
  carried = at;
  return true;
}

// How a message names the ledger's side of a continued chain.
constexpr std::string_view FinalBalance = "the ledger's final balance is";
constexpr std::string_view WithoutOutstanding =
    "the ledger's final balance less its entries outstanding is";
constexpr std::string_view WithoutKnown =
    "the ledger's final balance less the file's rows it has is";
constexpr std::string_view WithoutKnownOrOutstanding =
    "the ledger's final balance less the file's rows it has and its entries outstanding is";

// How far apart the ledger's single-precision balance and the bank's may be.
Cents Tolerance(Cents cents) {
  const double units = std::fabs(static_cast<double>(cents)) / 100.0;
  return 1 + static_cast<Cents>(std::ceil(units * 2.0 / (1 << 23) * 100.0));
}

}  // namespace

bool RunsBackwards(const BankStatement& statement) {
  const std::int32_t rows = statement.RowCount();
  if (rows < 2) return false;
  const bool forwardHolds = FirstBreak(statement, false) == 0;
  const bool backwardHolds = FirstBreak(statement, true) == 0;
  if (forwardHolds != backwardHolds) return backwardHolds;
  return statement.Row(1).day > statement.Row(rows).day;
}

void OrderAsTheBankDid(const BankStatement& statement, BankOrder& order) {
  const bool backwards = RunsBackwards(statement);
  const std::int32_t rows = statement.RowCount();
  order.count = rows;
  std::int32_t* const walk = order.row.data() + 1;
  for (std::int32_t i = 0; i < rows; ++i) walk[i] = RowAt(statement, backwards, i + 1);
  // Day by day: a day whose balances follow only the other way round is
  // taken so (a file by date whose days each run newest first).
  Carried carried;
  for (std::int32_t from = 0; from < rows;) {
    std::int32_t to = from + 1;
    while (to < rows && statement.Row(walk[to]).day == statement.Row(walk[from]).day) ++to;
    Carried forward = carried;
    Carried reversed = carried;
    const std::int32_t previous = from > 0 ? walk[from - 1] : 0;
    if (Follows(statement, walk, from, to, false, previous, forward)) {
      carried = forward;
    } else if (Follows(statement, walk, from, to, true, previous, reversed)) {
      std::reverse(walk + from, walk + to);
      carried = reversed;
    } else {
      // A break either way stays where it is, for the check to tell; the
      // walk goes on from the last balance shown.
      std::int32_t carriedLine = 0;
      for (std::int32_t i = from; i < to; ++i) {
        const BankRow& row = statement.Row(walk[i]);
        (void)CarryAcrossPassed(statement, i > 0 ? walk[i - 1] : 0, walk[i], carried, carriedLine);
        carried.Add(Signed(row));
        if (row.hasBalance) carried.Set(row.balance);
      }
    }
    from = to;
  }
}

std::optional<ChainStart> ContinuedChainStart(const BankStatement& statement,
                                              const std::int32_t* knownAt, Cents finalBalance,
                                              Cents outstanding) {
  BankOrder order;
  OrderAsTheBankDid(statement, order);
  std::int32_t lastKnown = 0;
  bool newSeen = false;
  bool knownAfterNew = false;
  // The rows the ledger has, which its final balance already counts.
  Cents known = 0;
  for (std::int32_t i = 1; i <= statement.RowCount(); ++i) {
    const std::int32_t r = order.row[static_cast<std::size_t>(i)];
    if (knownAt[r] == 0) {
      newSeen = true;
      continue;
    }
    known += Signed(statement.Row(r));
    if (newSeen) {
      knownAfterNew = true;
    } else {
      lastKnown = r;
    }
  }
  if (!newSeen) return std::nullopt;
  // A row the ledger lacks before one it has (booked late, or an old entry
  // taken for a new row): the bank's balance before the file's first row is
  // the ledger's without every row of the file it has.
  const Cents start = finalBalance - outstanding - (knownAfterNew ? known : 0);
  if (knownAfterNew) {
    return ChainStart{start, outstanding == 0 ? WithoutKnown : WithoutKnownOrOutstanding, 0};
  }
  return ChainStart{start, outstanding == 0 ? FinalBalance : WithoutOutstanding, lastKnown};
}

std::int32_t CheckBalanceChain(const BankStatement& statement, std::string_view name,
                               const std::optional<ChainStart>& start, std::ostream& out) {
  if (!statement.HasBalanceColumn()) return 0;
  BankOrder order;
  OrderAsTheBankDid(statement, order);
  const auto rowAt = [&order](std::int32_t i) { return order.row[static_cast<std::size_t>(i)]; };
  std::int32_t breaks = 0;
  CentsText a;
  CentsText b;
  CentsText c;
  // Each balance from the one before.
  Carried carried;
  std::int32_t carriedLine = 0;
  const auto tellBreak = [&](std::int32_t line, Cents balance, Cents from, std::int32_t fromLine,
                             Cents amount) {
    out << name << ':' << line << ": the file's balance " << FormatCents(balance, a)
        << " does not follow from " << FormatCents(from, b) << " (line " << fromLine
        << " and the rows between) by this row's " << FormatCents(amount, c)
        << ": a row missing or doubled? --no-balance-check reads the file without the check\n";
    ++breaks;
  };
  for (std::int32_t i = 1; i <= statement.RowCount(); ++i) {
    const BankRow& row = statement.Row(rowAt(i));
    const std::int32_t previousLine = carriedLine;
    const PassedBreak passed =
        CarryAcrossPassed(statement, i > 1 ? rowAt(i - 1) : 0, rowAt(i), carried, carriedLine);
    if (passed.line != 0) {
      tellBreak(passed.line, passed.balance, passed.from, previousLine, passed.own);
    }
    carried.Add(Signed(row));
    if (!row.hasBalance) continue;
    if (!carried.Follows(row.balance)) {
      tellBreak(row.line, row.balance, carried.with - Signed(row), carriedLine, Signed(row));
    }
    carried.Set(row.balance);
    carriedLine = row.line;
  }
  if (!start || breaks > 0) return breaks;
  // The balance before the first new row, from the first row that shows one.
  std::int32_t first = 1;
  if (start->after != 0) {
    for (std::int32_t i = 1; i <= statement.RowCount(); ++i) {
      if (rowAt(i) == start->after) first = i + 1;
    }
    if (first > statement.RowCount()) return 0;
  }
  Cents before = 0;
  for (std::int32_t i = first; i <= statement.RowCount(); ++i) {
    const BankRow& row = statement.Row(rowAt(i));
    before += Signed(row);
    if (!row.hasBalance) continue;
    const Cents implied = row.balance - before;
    if (std::llabs(implied - start->cents) <= Tolerance(start->cents)) return 0;
    out << name << ':' << row.line << ": the file's balance on line " << row.line
        << " implies a beginning balance of " << FormatCents(implied, a) << "; " << start->said
        << ' ' << FormatCents(start->cents, b)
        << " (--no-balance-check reads the file without the check)\n";
    return 1;
  }
  return 0;
}

}  // namespace tarvelonix
