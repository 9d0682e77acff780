// The one match rule of the import and the reconcile: which rows and entries
// pair, nearest dates first, each used once, as many as the dates allow.
#include "bank/statement_match.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace tarvelonix {
namespace {

// A ledger entry as a test writes it. The code's first letter chooses the credit or the debit
// column, so the cents carry no sign. The pointers are borrowed: the texts must live until
// Tables::Set has copied them into the entry table.
struct Entry {
  const char* date;  // MM/DD/YY
  const char* code;  // its first letter D or C
  Cents cents;
};

// All that one match needs, kept from case to case. Set comes first and replaces the ledger, the
// statement and the scope; Pair then runs the matcher on them and leaves both directions of the
// result in pairs. A change to the scope belongs between the two calls.
struct Tables {
  std::unique_ptr<EntryTable> entries = std::make_unique<EntryTable>();
  std::unique_ptr<CsvTable> table = std::make_unique<CsvTable>();
  std::unique_ptr<BankStatement> statement = std::make_unique<BankStatement>();
  std::unique_ptr<StatementMatcher> matcher = std::make_unique<StatementMatcher>();
  std::unique_ptr<MatchScope> scope = std::make_unique<MatchScope>();
  std::unique_ptr<StatementPairs> pairs = std::make_unique<StatementPairs>();

  // `rows`: "YYYY-MM-DD,AMOUNT" or "YYYY-MM-DD,AMOUNT,CHECK NUMBER" lines,
  // money out negative.
  void Set(const std::vector<Entry>& ledger, const std::vector<std::string>& rows) {
    *entries = EntryTable{};
    // Entries are numbered from 1, which leaves 0 free to mean no entry in the pair tables.
    std::int32_t k = 0;
    for (const Entry& e : ledger) {
      ++k;
      const auto at = static_cast<std::size_t>(k);
      entries->date[at] = EntryDate(e.date);
      entries->code[at] = TransactionCode(e.code);
      (e.code[0] == 'C' ? entries->credit : entries->debit)[at] = HeldAmount(e.cents);
    }
    entries->nextEntry = k + 1;
    std::string bytes = "Date,Amount,Check number\n";
    for (const std::string& row : rows) {
      // Gives every row the header's three fields: "1989-01-05,-20" has one comma and becomes
      // "1989-01-05,-20,", with an empty check number. A row that has its number gets only the
      // line end.
      bytes += row + (std::count(row.begin(), row.end(), ',') == 1 ? ",\n" : "\n");
    }
    std::ostringstream faults;
    ASSERT_EQ(statement->Read(bytes, "S.csv", BankOptions{}, *table, faults), 0) << faults.str();
    *scope = MatchScope{};
    // Opens the scope to every row and entry, so that the result depends on the match rule alone.
    // This has to follow the reading, which sets the row count.
    for (std::int32_t r = 1; r <= statement->RowCount(); ++r) {
      scope->row[static_cast<std::size_t>(r)] = true;
    }
    for (std::int32_t e = 1; e <= k; ++e) scope->entry[static_cast<std::size_t>(e)] = true;
  }

  // The entry of each row, 0 for none.
  std::vector<std::int32_t> Pair(std::int32_t days) {
    // The pair table is indexed by row number from 1 while the vector returned starts at 0, so row
    // r's entry is element r - 1.
    matcher->Pair(*entries, *statement, *scope, days, *pairs);
    std::vector<std::int32_t> entryOf;
    for (std::int32_t r = 1; r <= statement->RowCount(); ++r) {
      entryOf.push_back(pairs->entryOfRow[static_cast<std::size_t>(r)]);
    }
    return entryOf;
  }
};

TEST(StatementMatch, NearestDatesFirstEachUsedOnce) {
  struct Case {
    const char* name;
    std::vector<Entry> ledger;
    std::vector<std::string> rows;
    std::int32_t days;
    std::vector<std::int32_t> entryOfRow;
    // The most days a check may be older than its row when paired by number. It is separate from
    // days, which limits pairs made by date.
    std::int32_t checkAgeDays = MaxCheckAgeDays;
  };
  // In the case where the pairs move along, row 2 (Jan 6) is one day from both entries and would
  // take the earlier, entry 1. Row 1 (Jan 3) is two days from entry 1 but four from entry 2, past
  // the three allowed. Row 2 therefore moves to entry 2 and both rows are paired. In the check
  // cases the age is counted exactly: Jan 2 to July 1, 1989 is 180 days and still pairs, July 2 is
  // 181 and does not.
  const Case cases[] = {
      {"the entry a day earlier, not the one four days later",
       {{"01/04/89", "D1", 2000}, {"01/09/89", "D2", 2000}},
       {"1989-01-05,-20"},
       4,
       {1}},
      {"the entry two days later, not the one three days earlier",
       {{"01/02/89", "D1", 2000}, {"01/07/89", "D2", 2000}},
       {"1989-01-05,-20"},
       3,
       {2}},
      {"at one distance, the earlier date before the later",
       {{"01/07/89", "D1", 2000}, {"01/03/89", "D2", 2000}},
       {"1989-01-05,-20"},
       3,
       {2}},
      {"the letter and the amount to the cent",
       {{"01/05/89", "C1", 2000}, {"01/05/89", "D2", 2001}, {"01/05/89", "D3", 2000}},
       {"1989-01-05,-20.00"},
       3,
       {3}},
      {"further apart than the days allowed",
       {{"01/01/89", "D1", 2000}},
       {"1989-01-05,-20"},
       3,
       {0}},
      {"one entry for two rows: the nearer row has it",
       {{"01/05/89", "D1", 2000}},
       {"1989-01-07,-20", "1989-01-06,-20"},
       3,
       {0, 1}},
      {"the nearest first would leave a row without: the pairs move along",
       {{"01/05/89", "D1", 4550}, {"01/07/89", "D2", 4550}},
       {"1989-01-03,-45.50", "1989-01-06,-45.50"},
       3,
       {1, 2}},
      {"a check paid weeks later, by its number: the latest of that number before it",
       {{"01/02/89", "D1001", 2000}, {"01/03/88", "D1002", 2000}, {"01/09/89", "D1002", 2000}},
       {"1989-01-24,-20,1002", "1989-01-25,-20,1001"},
       3,
       {3, 1}},
      {"a check's number, but not its amount or letter, or dated after the row",
       {{"01/02/89", "D1001", 2001}, {"01/02/89", "C1001", 2000}, {"01/30/89", "D1001", 2000}},
       {"1989-01-24,-20,1001"},
       3,
       {0}},
      {"a check number first, then the nearest dates for the rest",
       {{"01/05/89", "D1001", 2000}, {"01/06/89", "DRent", 2000}},
       {"1989-01-05,-20", "1989-01-20,-20,1001"},
       3,
       {2, 1}},
      {"a check written 180 days before its row",
       {{"01/02/89", "D1001", 2000}},
       {"1989-07-01,-20,1001"},
       3,
       {1}},
      {"a check of that number and amount written 181 days before: another check",
       {{"01/02/89", "D1001", 2000}},
       {"1989-07-02,-20,1001"},
       3,
       {0}},
      // A standing order's reference repeats on every payment: no checkbook's
      // number, so only the dates pair it.
      {"a number the ledger holds twice for one amount within half a year",
       {{"01/01/89", "D884512", 2000}, {"02/01/89", "D884512", 2000}},
       {"1989-03-01,-20,884512"},
       3,
       {0}},
      {"a number the statement shows twice for one amount, newest first",
       {{"01/01/89", "D1007", 3000}},
       {"1989-02-01,-30,1007", "1989-01-01,-30,1007"},
       3,
       {0, 1}},
      {"an entry a cleared list holds outstanding, a year before",
       {{"01/02/89", "D1001", 2000}},
       {"1990-01-02,-20,1001"},
       3,
       {1},
       AnyMatchDistance},
      {"an entry whose date is no day is never found",
       {{"02/30/89", "D1", 2000}},
       {"1989-02-28,-20"},
       3,
       {0}},
  };
  Tables tables;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tables.Set(c.ledger, c.rows);
    // Must come after Set, which puts a new scope in place and would undo it.
    tables.scope->checkAgeDays = c.checkAgeDays;
    EXPECT_EQ(tables.Pair(c.days), c.entryOfRow);
  }
}

// The most pairs the dates allow, by the plainest search there is: each row
// in turn, every entry tried afresh.
int MostPairs(const EntryTable& entries, const BankStatement& statement, std::int32_t days) {
  const std::int32_t rows = statement.RowCount();
  const std::int32_t count = entries.nextEntry - 1;
  // The row that holds each entry, 0 while the entry is free; one element longer than the count
  // because entries are numbered from 1.
  std::vector<int> rowOf(static_cast<std::size_t>(count) + 1, 0);
  std::vector<bool> seen;
  // The date rule alone: same letter, same amount as held, and dates no further apart than days.
  // Check numbers play no part, so the count is only comparable for statements without them. An
  // entry whose date is no day fits no row.
  const auto fits = [&](std::int32_t r, std::int32_t k) {
    const BankRow& row = statement.Row(r);
    const std::optional<std::int32_t> day = EntryDay(entries, k);
    return day && entries.code[static_cast<std::size_t>(k)][0] == row.letter &&
           EntryAmount(entries, k) == HeldAmount(row.cents) && std::abs(*day - row.day) <= days;
  };
  // Finds an entry for row r, moving rows already placed if need be. It is a std::function because
  // it calls itself.
  std::function<bool(std::int32_t)> place = [&](std::int32_t r) {
    for (std::int32_t k = 1; k <= count; ++k) {
      if (seen[static_cast<std::size_t>(k)] || !fits(r, k)) continue;
      seen[static_cast<std::size_t>(k)] = true;
      // A taken entry can still be had if its row finds another. With row 1 on entry 1 and row 2
      // fitting only entry 1, row 1 is asked to move to entry 2, and row 2 then gets entry 1.
      // Marking entries as seen before this call keeps the search from going round in circles.
      if (rowOf[static_cast<std::size_t>(k)] == 0 || place(rowOf[static_cast<std::size_t>(k)])) {
        rowOf[static_cast<std::size_t>(k)] = r;
        return true;
      }
    }
    return false;
  };
  int most = 0;
  for (std::int32_t r = 1; r <= rows; ++r) {
    // The marks hold for one search only. A search that succeeds moves rows about, so an entry it
    // passed over may be within reach for the next row.
    seen.assign(static_cast<std::size_t>(count) + 1, false);
    // A row once placed may change its entry but does not lose its place, so each success adds
    // exactly one pair.
    if (place(r)) ++most;
  }
  return most;
}

// Crowded cases of few amounts over few days, where the kept marks of failed
// searches and the skipping of taken entries could lose a pair: every pair is
// one the rule allows, no entry serves two rows, and the count is the most.
TEST(StatementMatch, PairsAsManyAsTheDatesAllowInCrowdedCases) {
  // The fixed seed repeats the same trials on every run of a build, so a trial named in a failure
  // can be run again.
  std::mt19937 random(20250101);
  Tables tables;
  for (int trial = 0; trial < 300; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    // The ledger may be empty, while the statement has at least one row. With dates on at most 20
    // days and only two amounts, many rows compete for the same entries.
    const int entryCount = static_cast<int>(random() % 40);
    const int rowCount = 1 + static_cast<int>(random() % 40);
    const unsigned spread = 1 + static_cast<unsigned>(random() % 20);
    const std::int32_t days = static_cast<std::int32_t>(random() % 5);
    std::vector<std::string> dates, codes;
    std::vector<Entry> ledger;
    std::vector<std::string> rows;
    for (int i = 0; i < entryCount; ++i) {
      char date[16];
      std::snprintf(date, sizeof date, "01/%02d/89", 1 + static_cast<int>(random() % spread));
      dates.push_back(date);
      codes.push_back(random() % 4 == 0 ? "C" : "D");
    }
    // A second loop, once the vectors have stopped growing: growth moves the strings, and the
    // pointers taken by c_str would no longer be valid.
    for (int i = 0; i < entryCount; ++i) {
      ledger.push_back({dates[static_cast<std::size_t>(i)].c_str(),
                        codes[static_cast<std::size_t>(i)].c_str(),
                        static_cast<Cents>(1000 * (1 + random() % 2U))});
    }
    for (int i = 0; i < rowCount; ++i) {
      char row[48];
      // Amounts of 10 or 20 answer the ledger's 1000 or 2000 cents, and about one row in four has
      // no minus and is money in. There is no check number, so only dates can make a pair, as
      // MostPairs assumes.
      std::snprintf(row, sizeof row, "1989-01-%02d,%s%d.00",
                    1 + static_cast<int>(random() % spread), random() % 4 == 0 ? "" : "-",
                    10 * (1 + static_cast<int>(random() % 2U)));
      rows.push_back(row);
    }
    tables.Set(ledger, rows);
    const std::vector<std::int32_t> entryOf = tables.Pair(days);
    std::vector<int> uses(static_cast<std::size_t>(entryCount) + 1, 0);
    int paired = 0;
    for (std::size_t i = 0; i < entryOf.size(); ++i) {
      const std::int32_t k = entryOf[i];
      if (k == 0) continue;
      ++paired;
      ASSERT_EQ(++uses[static_cast<std::size_t>(k)], 1) << "entry " << k << " twice";
      const BankRow& row = tables.statement->Row(static_cast<std::int32_t>(i) + 1);
      EXPECT_EQ(tables.entries->code[static_cast<std::size_t>(k)][0], row.letter);
      EXPECT_EQ(EntryAmount(*tables.entries, k), HeldAmount(row.cents));
      // EntryDay can be read without a check because every date made above is a real day in
      // January.
      EXPECT_LE(std::abs(*EntryDay(*tables.entries, k) - row.day), days);
      EXPECT_EQ(tables.pairs->rowOfEntry[static_cast<std::size_t>(k)],
                static_cast<std::int32_t>(i) + 1);
    }
    EXPECT_EQ(paired, tables.pairs->count);
    // Equality, not a bound: a matcher that paired greedily by nearest date and did not move pairs
    // along would fall short here.
    EXPECT_EQ(paired, MostPairs(*tables.entries, *tables.statement, days));
  }
}

// Checks paired by their numbers among rows and entries paired by dates:
// every pair one the rule allows, each entry and row in one pair at the most
// (both tables agree), and no row left without an entry while one it fits is
// still free.
TEST(StatementMatch, ChecksByNumberAndTheRestByDatesNeverShareAnEntry) {
  std::mt19937 random(20250202);
  Tables tables;
  // D1 to D3 can be found by the check numbers the rows carry. DX has no number and can pair only
  // by date. C1 has a row's number but the wrong letter, and as every row below is money out, it
  // must stay unpaired.
  const char* const entryCodes[] = {"D1", "D2", "D3", "DX", "C1"};
  for (int trial = 0; trial < 300; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    const unsigned spread = 1 + static_cast<unsigned>(random() % 20);
    const std::int32_t days = static_cast<std::int32_t>(random() % 4);
    std::vector<std::string> dates;
    std::vector<Entry> ledger;
    std::vector<std::string> rows;
    const int entryCount = static_cast<int>(random() % 30);
    for (int i = 0; i < entryCount; ++i) {
      char date[16];
      std::snprintf(date, sizeof date, "01/%02d/89", 1 + static_cast<int>(random() % spread));
      dates.push_back(date);
    }
    // Only the dates need the separate loop; the codes point at literals.
    for (int i = 0; i < entryCount; ++i) {
      ledger.push_back({dates[static_cast<std::size_t>(i)].c_str(), entryCodes[random() % 5U],
                        static_cast<Cents>(1000 * (1 + random() % 2U))});
    }
    const int rowCount = 1 + static_cast<int>(random() % 30);
    for (int i = 0; i < rowCount; ++i) {
      char row[64];
      const unsigned check = static_cast<unsigned>(random() % 5U);
      // Three rows in five, on average, carry a number from 1 to 3. The string made by to_string
      // lives until the whole call has ended, so its c_str is valid while snprintf reads it. The
      // second comma is written even without a number, so Set adds just the line end.
      std::snprintf(row, sizeof row, "1989-01-%02d,-%d.00,%s",
                    1 + static_cast<int>(random() % spread),
                    10 * (1 + static_cast<int>(random() % 2U)),
                    check < 3 ? std::to_string(check + 1).c_str() : "");
      rows.push_back(row);
    }
    tables.Set(ledger, rows);
    const std::vector<std::int32_t> entryOf = tables.Pair(days);
    const EntryTable& entries = *tables.entries;
    const BankStatement& statement = *tables.statement;
    // Says whether the rule allows row r and entry k as a pair, by dates or by check number. It
    // works from the two tables alone and takes no account of what is already paired.
    const auto fits = [&](std::int32_t r, std::int32_t k) {
      const BankRow& row = statement.Row(r);
      const auto at = static_cast<std::size_t>(k);
      if (entries.code[at][0] != row.letter || EntryAmount(entries, k) != HeldAmount(row.cents)) {
        return false;
      }
      const std::int32_t day = *EntryDay(entries, k);
      // Close dates are enough, whatever number the row carries; the tests on numbers below matter
      // only for dates further apart.
      if (std::abs(day - row.day) <= days) return true;
      // By number, the codes must agree and the entry must not be dated after the row. The check's
      // age needs no test here: all dates lie within 20 days, well under MaxCheckAgeDays.
      if (!IsCheckCode(row.code) ||
          TrimBlanks(row.code.View()) != TrimBlanks(entries.code[at].View()) || day > row.day) {
        return false;
      }
      // A number shown twice for one amount, on either side, is no check's.
      for (std::int32_t j = 1; j < entries.nextEntry; ++j) {
        const auto other = static_cast<std::size_t>(j);
        // With two D2 entries of 10.00 on Jan 3 and Jan 12, a row for check 2 on Jan 20 fits
        // neither when days is 3, because the number no longer tells which is meant.
        if (j != k && entries.code[other].View() == entries.code[at].View() &&
            EntryAmount(entries, j) == EntryAmount(entries, k) &&
            std::abs(*EntryDay(entries, j) - day) <= MaxCheckAgeDays) {
          return false;
        }
      }
      for (std::int32_t s = 1; s <= statement.RowCount(); ++s) {
        const BankRow& other = statement.Row(s);
        if (s != r && other.code.View() == row.code.View() && other.held == row.held &&
            std::abs(other.day - row.day) <= MaxCheckAgeDays) {
          return false;
        }
      }
      return true;
    };
    int paired = 0;
    for (std::int32_t r = 1; r <= statement.RowCount(); ++r) {
      const std::int32_t k = entryOf[static_cast<std::size_t>(r - 1)];
      if (k == 0) continue;
      ++paired;
      EXPECT_TRUE(fits(r, k)) << "row " << r << ", entry " << k;
      // The table by entry must name the same row. If two rows were given one entry, its single
      // element could agree with only one of them, and this would fail for the other.
      EXPECT_EQ(tables.pairs->rowOfEntry[static_cast<std::size_t>(k)], r);
    }
    int entriesPaired = 0;
    // The same check from the entries' side, which finds an entry marked as paired with a row that
    // holds another entry or none.
    for (std::int32_t k = 1; k < entries.nextEntry; ++k) {
      const std::int32_t r = tables.pairs->rowOfEntry[static_cast<std::size_t>(k)];
      if (r == 0) continue;
      ++entriesPaired;
      EXPECT_EQ(entryOf[static_cast<std::size_t>(r - 1)], k) << "row " << r << " twice";
    }
    EXPECT_EQ(paired, tables.pairs->count);
    EXPECT_EQ(entriesPaired, paired);
    // Asks less than the most pairs possible, as MostPairs knows nothing of check numbers: it is
    // enough that no unpaired row fits an entry that is still free.
    for (std::int32_t r = 1; r <= statement.RowCount(); ++r) {
      if (entryOf[static_cast<std::size_t>(r - 1)] != 0) continue;
      for (std::int32_t k = 1; k < entries.nextEntry; ++k) {
        EXPECT_FALSE(tables.pairs->rowOfEntry[static_cast<std::size_t>(k)] == 0 && fits(r, k))
            << "row " << r << " left without the free entry " << k;
      }
    }
  }
}

}  // namespace
}  // namespace tarvelonix
