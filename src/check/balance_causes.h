// One cause for a run of changed balances and totals. Continuing a ledger
// works every balance and total out again from the amounts; the balances the
// file shows were worked out when it was written. Where they part, one mistake
// usually explains the whole run: an entry line deleted (the balances shown
// move by more than the line's own amount), an amount changed by hand (they
// move by the old amount), or a beginning balance edited (every balance is
// off by the same figure, the totals of credits and debits are not). The
// causes are found from the balances shown and the rewrite's, and checked
// against the totals: only a set of causes that accounts for every figure of
// the TOTALS line is told in place of the figures.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "text/ledger_format.h"

namespace tarvelonix {

// A figure of the ledger in whole cents.
using Cents = std::int64_t;

// The figure an amount field shows ("  -1234.56", "12345.6", ".05"), or none
// when the field holds anything else (blanks, asterisks, two points).
std::optional<Cents> ShownCents(std::string_view field);
// The figure the reading takes from a field that may hold blanks among its
// digits and no point (its last two digits then are the cents): the
// beginning balance, which the rewrite copies as it stands.
std::optional<Cents> ReadBeginning(std::string_view field);

enum class CauseKind {
  MissingEntry,      // an entry of `amount` is missing before `line`
  AmountChanged,     // the amount on `line` was `before` when its balance was worked out
  BeginningBalance,  // the balances shown were worked out from a beginning balance of `before`
  AddedEntries,      // the entries on `line` to `lastLine` count in no balance shown
};

struct BalanceCause {
  CauseKind kind = CauseKind::MissingEntry;
  std::int32_t line = 0;          // where it is told
  std::int32_t previousLine = 0;  // MissingEntry: the line after which it stood
  bool credit = false;            // the kind of entry missing or changed
  Cents amount = 0;               // MissingEntry: the entry's amount; else the figure now
  Cents before = 0;               // AmountChanged, BeginningBalance: the figure shown before
  bool beforeCredit = false;      // AmountChanged: whether that figure was a credit
  std::int32_t lastLine = 0;      // AddedEntries: the last of them
  bool showsBalance = false;      // AddedEntries: a copied line, showing the balance above it
};

class BalanceCauses {
 public:
  // The first line of the TOTALS line's trailer and the TOTALS line itself.
  void Begin(std::int32_t lineCount);
  // Line i of the file (raw) and of the rewrite (written), in order.
  void Take(std::int32_t i, std::string_view raw, std::string_view written);
  // Works the causes out once every line was taken.
  void Settle();

  // True when the causes account for every changed balance and total.
  bool Explained() const { return explained_; }
  std::size_t Count() const { return count_; }
  const BalanceCause& operator[](std::size_t c) const { return causes_[c]; }
  // The first and the last line whose balance or total changes; 0 when none.
  std::int32_t FirstChanged() const { return firstChanged_; }
  std::int32_t LastChanged() const { return lastChanged_; }
  // True when line i is an entry line read as a separator, whose amount the totals lose.
  bool Dropped(std::int32_t i) const;
  // True when an entry after the last one seems to be missing: the totals alone show it.
  bool MissingAtEnd() const;
  // The first such line, 0 when none.
  std::int32_t FirstDropped() const { return droppedCount_ > 0 ? dropped_[0].line : 0; }
  // True when the change of line i's balance is one the causes account for.
  bool Accounts(std::int32_t i) const;

 private:
  struct EntryFigures {
    std::int32_t line = 0;
    std::optional<Cents> shown;  // the balance the file shows
    std::optional<Cents> again;  // the balance continuing gives
    Cents amount = 0;            // signed: a credit adds, a debit takes away
    bool alone = false;          // its balance alone was changed: the next ones follow the last
    bool credit = false;         // its code makes it a credit
    bool added = false;          // it counts in no balance shown: added by hand
  };
  struct Figures {
    std::optional<Cents> credits;
    std::optional<Cents> debits;
    std::optional<Cents> balance;
  };
  // The walk down the entry lines: what the causes found so far take from
  // the totals, and where the last balance shown stood.
  struct Walk {
    Cents credits = 0;
    Cents debits = 0;
    Cents previousOff = 0;  // shown minus continued, on the last line with a balance shown
    Cents previousShown = 0;
    Cents since = 0;  // the amounts of the lines in between that show no balance
    Cents sinceCredits = 0;
    Cents sinceDebits = 0;
    std::size_t sinceFirst = 0;  // the first of those lines, from 1; 0 when none
    std::int32_t previousLine = HeaderLineCount;
    bool first = true;
  };
  bool Add(const BalanceCause& cause);
  void MarkChangedRun();
  // True when every figure a cause is worked out from can be read to the cent.
  bool FiguresAddUp(Cents& droppedAmount) const;
  void MarkLoneBalances(Cents droppedAmount);
  // The cause of a step at entry e; false when no more causes are told.
  bool TakeStep(std::size_t e, Cents step, bool firstIsBeginning, Walk& walk);
  // Every step's cause, then the one the totals alone show; false when they do not fit.
  bool WalkEntries(bool firstIsBeginning, Cents droppedAmount, Walk& walk);
  void NameMissingByTotals(Cents creditsLost, Cents debitsLost);

  std::int32_t lineCount_ = 0;
  std::optional<Cents> beginning_;
  std::array<EntryFigures, MaxLedgerLines> entries_{};
  std::size_t entryCount_ = 0;
  // The two separator lines before TOTALS, when entry lines stand there.
  std::array<EntryFigures, TrailerLineCount - 1> dropped_{};
  std::size_t droppedCount_ = 0;
  Figures shownTotals_;
  Figures totalsAgain_;
  std::array<BalanceCause, MaxLedgerLines> causes_{};
  std::size_t count_ = 0;
  bool explained_ = false;
  std::int32_t firstChanged_ = 0;
  std::int32_t lastChanged_ = 0;
};

}  // namespace tarvelonix
