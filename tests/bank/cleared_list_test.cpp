// The cleared list's lines found as the ledger's entries: by the date, code
// and amount the ledger shows, each entry named once at the most, entries of
// the same texts taken in the ledger's order.
#include "bank/cleared_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tarvelonix {
namespace {

struct Entry {
  const char* date;
  const char* code;
  Amount amount;
};

TEST(ClearedListEntries, EachLineFindsTheFirstEntryOfItsTextsNotYetFound) {
  const Entry ledger[] = {{"03/01/24", "D101", 45.10F}, {"03/02/24", "C", 100.00F},
                          {"03/02/24", "C", 100.00F},   {"03/02/24", "C", 100.01F},
                          {"03/03/24", "D", 7.00F},     {"03/02/24", "C", 100.00F},
                          {"03/02/24", "D", 100.00F}};
  const auto entries = std::make_unique<EntryTable>();
  std::int32_t k = 0;
  for (const Entry& e : ledger) {
    const auto at = static_cast<std::size_t>(++k);
    entries->date[at] = EntryDate(e.date);
    entries->code[at] = TransactionCode(e.code);
    (e.code[0] == 'C' ? entries->credit : entries->debit)[at] = e.amount;
  }
  entries->nextEntry = k + 1;
  // Each line names the entry of this number by its texts.
  const int named[] = {2, 3, 5, 1, 6, 2, 7};
  std::string text = "# reconciled from 02/28/24\n";
  for (const int n : named) {
    const auto at = static_cast<std::size_t>(n);
    text += ClearedLineText(entries->date[at], entries->code[at],
                            FormatAmount(EntryAmount(*entries, n)), EntryDate("03/05/24"));
  }
  // A date, a code and an amount the ledger has, but never together.
  text += ClearedLineText(EntryDate("03/03/24"), TransactionCode("C"), FormatAmount(45.10F),
                          EntryDate("03/05/24"));
  const auto list = std::make_unique<ClearedList>();
  ASSERT_TRUE(list->Parse(text));
  list->FindEntries(*entries);
  // The second line of entry 2's texts finds entry 3, the third entry 6, a
  // fourth none: every entry of those texts is named already.
  const int found[] = {2, 3, 5, 1, 6, 0, 7, 0};
  ASSERT_EQ(list->LineCount(), 8);
  for (std::int32_t i = 0; i < list->LineCount(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(list->Line(i).entry, found[i]);
    if (found[i] != 0) {
      EXPECT_EQ(list->LineOfEntry(found[i]), i + 1);
    }
  }
  EXPECT_EQ(list->LineOfEntry(4), 0);
  EXPECT_EQ(list->Line(0).clearedDay, DayNumber({2024, 3, 5}));
}

// A list longer than a list may be (lines of a ledger carried on, kept year
// after year) is refused at the line past the last, with what may go.
TEST(ClearedListEntries, AListPastItsLinesSaysWhatMayGo) {
  std::string text = "# reconciled from 02/28/24\n";
  const std::string line = ClearedLineText(EntryDate("03/01/24"), TransactionCode("D101"),
                                           FormatAmount(45.10F), EntryDate("03/05/24"));
  for (std::int32_t i = 0; i < MaxClearedLines; ++i) text += line;
  const auto list = std::make_unique<ClearedList>();
  ASSERT_TRUE(list->Parse(text));
  const Checked<> refused = list->Parse(text + line);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.Fail().reason,
            std::to_string(MaxClearedLines + 2) + ": more than " + std::to_string(MaxClearedLines) +
                " cleared entries: the lines whose entry the ledger no longer has (each told as "
                "a note) may be deleted");
}

}  // namespace
}  // namespace tarvelonix
