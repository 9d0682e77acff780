// The built tarvelonix-check on a 300-line ledger the program wrote, with one
// mistake made by hand at a time: each is told once, by its cause, with the
// lines it reaches, instead of one warning per changed balance.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "check/check_support.h"
#include "support/scripted_run.h"
#include "support/temp_folder.h"

namespace tarvelonix::testing {
namespace {

constexpr int Entries = 288;  // 9 header lines, 288 entries, 3 trailer lines: 300 lines

// The amount typed for entry k (from 1): every fourth a credit, the others
// debits of a few dollars; entry 18 is the debit of 99.95 under D111, entry
// 90 a debit of 2450.00.
std::string AmountOf(int k) {
  if (k == 18) return "99.95";
  if (k == 90) return "2450.00";
  if (k % 4 == 0) return "300.00";
  const int cents = (k * 3701) % 9000 + 101;
  return std::to_string(cents / 100) + "." + (cents % 100 < 10 ? "0" : "") +
         std::to_string(cents % 100);
}

std::string CodeOf(int k) {
  if (k == 18) return "D111";
  return (k % 4 == 0 ? "CDEP" : "D") + std::to_string(k);
}

// The 300 lines, as the program itself writes them.
std::vector<std::string> WrittenLedger(const std::string& folder) {
  std::vector<std::string> typed = {"NEW", "R.LED", "RUN OF ENTRIES", "R300", "1/2/24", "5000"};
  for (int k = 1; k <= Entries; ++k) {
    const int month = 1 + (k - 1) / 25;
    const int day = 1 + (k - 1) % 25;
    typed.insert(typed.end(), {std::to_string(month) + "/" + std::to_string(day) + "/24", CodeOf(k),
                               AmountOf(k)});
  }
  typed.push_back("WRITE");
  const RunOutcome run = RunProgram(Typed(typed), folder);
  EXPECT_EQ(run.status, 0) << run.errors;
  std::ifstream in(folder + "/R.LED", std::ios::binary);
  return LinesOf(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

TEST(CheckCauses, EachMistakeIsToldOnceByItsCause) {
  struct Row {
    const char* why;
    std::function<void(std::vector<std::string>&)> edit;
    std::vector<std::string> heads;  // every finding's first line
    std::string mend = "";           // what a mend line must say, if anything
  };
  // Where continuing the ledger as it is loses an entry, no mend may say "none".
  const auto losesAnEntry = [](const std::string& why) {
    return why.find("deleted") != std::string::npos;
  };
  const Row rows[] = {
      {"the entry line 27 deleted",
       [](std::vector<std::string>& l) { l.erase(l.begin() + 26); },
       {"R.LED:27:58: warning: an entry of 99.95 seems to be missing between lines 26 and 27 "
        "(the balances shown on lines 27-299 move by it); continuing the ledger drops it for "
        "good: put it back with its date and code"}},
      // Corrected with its own balance, the amount makes the same figures as
      // an entry of the difference deleted after it: the mend that puts one
      // back must say when there is none to put back.
      {"the debit 2450.00 on line 99 corrected to 24.50 with its own balance",
       [](std::vector<std::string>& l) {
         l[98].replace(43, 10, "     24.50");
         char balance[16];
         std::snprintf(balance, sizeof balance, "%10.2f",
                       std::stod(l[98].substr(57, 10)) + 2425.50);
         l[98].replace(57, 10, balance);
       },
       {"R.LED:100:58: warning: an entry of 2425.50 seems to be missing between lines 99 and 100"},
       "mend: put the debit of 2425.50 back between lines 99 and 100, unless the amount on line "
       "99 was itself corrected by 2425.50, its balance with it (then none: the balances after "
       "it are worked out again)"},
      {"the debit 2450.00 on line 99 changed in place to 24.50",
       [](std::vector<std::string>& l) { l[98].replace(43, 10, "     24.50"); },
       {"R.LED:99:44: warning: the debit is 24.50, but the balances shown were worked out with a "
        "debit of 2450.00 (they move by it here); continuing the ledger works out the balances and "
        "totals "
        "of lines 99-300 again from 24.50"}},
      // One key too many, or one blank too few, moves every field after it
      // off its columns: the one slip is told, with what is read from there.
      // In the code any column may hold the slip, and the blanks after it
      // as well: the columns it may be in are named, with the code as read.
      {"a character typed into the code on line 99",
       [](std::vector<std::string>& l) { l[98].insert(19, "9"); },
       {"R.LED:99:21: warning: a character too many among columns 21 to 37 moves every field "
        "after it one column right of its place, so the code is read as \"D990\"; continuing "
        "the ledger keeps what is read"},
       "mend: remove the character typed in by mistake among columns 21 to 37: the fields after "
       "it then stand in their places"},
      {"a character typed into the debit on line 99",
       [](std::vector<std::string>& l) { l[98].insert(46, "1"); },
       {"R.LED:99:47: warning: the character '1' in column 47 is one too many: every field after "
        "it stands one column right of its place, so the debit is read as 12450.00, not the "
        "2450.00 the balances shown were worked out with; continuing the ledger keeps what is "
        "read and works out the balances and totals of lines 99-300 again from 12450.00"}},
      // Among blanks, the first column that stands off is the one named.
      {"a blank deleted before the balance on line 99",
       [](std::vector<std::string>& l) { l[98].erase(55, 1); },
       {"R.LED:99:60: warning: a blank is missing in column 60: every field after it stands one "
        "column left of its place; continuing the ledger writes the line back as it stood"},
       "mend: put the blank back in column 60"},
      {"a digit deleted from the code on line 99",
       [](std::vector<std::string>& l) { l[98].erase(19, 1); },
       {"R.LED:99:20: warning: a character missing among columns 20 to 36 moves every field after "
        "it one column left of its place, so the code is read as \"D0\""},
       "mend: put back the character missing among columns 20 to 36 (a blank, or one of the date "
       "or the code)"},
      // A carriage return cuts the line: the entry joined after it (its line
      // end lost) is dropped, an amount it cuts is read short; told once.
      {"the line end of entry line 27 lost",
       [](std::vector<std::string>& l) {
         l[26] += "\r" + l[27];
         l.erase(l.begin() + 27);
       },
       {"R.LED:27:68: warning: a carriage return in column 68 ends the line: the entry line after "
        "it (its line end lost), the debit of " +
        AmountOf(19) +
        ", is dropped for good, and continuing the ledger works out the balances and totals of "
        "lines 28-299 without it"},
       "mend: begin a line of its own after the carriage return: the entry then stays"},
      {"a carriage return typed over the last digit of the debit on line 27",
       [](std::vector<std::string>& l) { l[26][52] = '\r'; },
       {"R.LED:27:53: warning: a carriage return in column 53 ends the line: what follows it is "
        "dropped, so the debit is read as 99.90, not the 99.95 the balances shown were worked "
        "out with; continuing the ledger works out the balances and totals of lines 27-300 again "
        "from 99.90"},
       "mend: remove the carriage return; the debit must then read 99.95, the figure the "
       "balances shown were worked out with"},
      // A digit typed over a blank of the field: read as another amount, in
      // another form; the form is told with the amount.
      {"a digit typed into the blanks of the debit on line 99",
       [](std::vector<std::string>& l) { l[98][43] = '1'; },
       {"R.LED:99:44: warning: the debit \"1  2450.00\" is read as 12450.00, but the balances "
        "shown were worked out with a debit of 2450.00 (they move by it here)"}},
      // The code "D1" cut to "D" leaves blanks only after it: a blank put
      // back anywhere there aligns the line, but the character missing may
      // be the code's own.
      {"the last digit of the code on line 10 deleted",
       [](std::vector<std::string>& l) { l[9].erase(19, 1); },
       {"R.LED:10:20: warning: a character missing among columns 20 to"}},
      {"the beginning balance edited",
       [](std::vector<std::string>& l) { l[4].replace(57, 10, "   5100.00"); },
       {"R.LED:5:58: warning: the beginning balance is 5100.00, but the balances shown were "
        "worked out from 5000.00; continuing the ledger works out the balances and totals of "
        "lines 10-300 again from 5100.00"}},
      // Without its point the field is read as cents: the figure named and
      // the one the mend writes back are those the reading and the balances
      // shown took.
      {"the beginning balance written without its point",
       [](std::vector<std::string>& l) { l[4].replace(57, 10, "      5000"); },
       {"R.LED:5:58: warning: the beginning balance is 50.00, but the balances shown were worked "
        "out from 5000.00; continuing the ledger works out the balances and totals of lines "
        "10-300 again from 50.00",
        "R.LED:5:58: note: the beginning balance \"5000\" has no point"},
       "mend: none if 50.00 is right; otherwise write the beginning balance back as 5000.00"},
      {"two entry lines deleted far apart",
       [](std::vector<std::string>& l) {
         l.erase(l.begin() + 249);  // entry 241, a debit
         l.erase(l.begin() + 39);   // entry 31, a debit
       },
       {"R.LED:40:58: warning: an entry of " + AmountOf(31) +
            " seems to be missing between lines 39 and 40 (the balances shown on lines 40-298 "
            "move by it)",
        "R.LED:249:58: warning: an entry of " + AmountOf(241) +
            " seems to be missing between lines 248 and 249 (the balances shown on lines "
            "249-298 move by it)"}},
      {"the last entry line deleted: only the totals show it",
       [](std::vector<std::string>& l) { l.erase(l.begin() + 296); },
       {"R.LED:299:58: warning: an entry of " + AmountOf(Entries) +
            " seems to be missing between lines 296 and 297 (the totals shown on line 299 count "
            "it)",
        "R.LED:299:7: warning: the TOTALS line's date"}},
      {"an entry line copied",
       [](std::vector<std::string>& l) { l.insert(l.begin() + 40, l[40]); },
       {"R.LED:42:58: warning: the entry on line 42 counts in none of the balances shown (its "
        "balance is the one above it): added or copied by hand; continuing the ledger counts it "
        "in the balances and totals of lines 42-301"}},
      {"two entries typed in by hand, without their balances",
       [](std::vector<std::string>& l) {
         l.insert(l.begin() + 40,
                  {EntryLineText("02/10/24", "D900   ", "       .00", "     10.00"),
                   EntryLineText("02/10/24", "CDEP901", "     25.00", "       .00")});
       },
       {"R.LED:41:58: warning: the entries on lines 41-42 show no balance and count in none of "
        "the balances shown after them: added or copied by hand; continuing the ledger counts "
        "them in the balances and totals of lines 41-302"}},
      {"a separator line before TOTALS deleted",
       [](std::vector<std::string>& l) { l.erase(l.begin() + 297); },
       {"R.LED:297:19: warning: an entry line stands where the two separator lines before "
        "TOTALS belong: it is read as a separator, and the entry is dropped for good; the totals "
        "on line 299 are worked out without it",
        "R.LED:299:7: warning: the TOTALS line's date"}},
      {"a separator line of the header deleted",
       [](std::vector<std::string>& l) { l.erase(l.begin() + 3); },
       {"R.LED:5:58: warning: line 5 is no BEGINNING BALANCE line, yet the beginning balance is "
        "read from its columns 58 to 67; the balances and totals of lines 10-299 are worked out "
        "again from what is read",
        "R.LED:9:7: warning: an entry line among the nine header lines"}},
  };
  TempFolder made;
  const std::vector<std::string> written = WrittenLedger(made.Path());
  ASSERT_EQ(written.size(), 300u);
  ASSERT_EQ(written[26].substr(18, 4), "D111");
  ASSERT_EQ(written[98].substr(43, 10), "   2450.00");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    TempFolder folder;
    std::vector<std::string> lines = written;
    row.edit(lines);
    folder.WriteFile("R.LED", CrLfLines(lines));
    const RunOutcome run = CheckProgram({"R.LED"}, folder.Path());
    EXPECT_EQ(run.status, 1) << run.output;
    const std::vector<std::string> heads = FindingHeads(run.output);
    EXPECT_EQ(heads.size(), row.heads.size()) << run.output;
    if (losesAnEntry(row.why) && std::string(row.why).find("header") == std::string::npos) {
      EXPECT_EQ(run.output.find("mend: none"), std::string::npos) << run.output;
    }
    for (std::size_t i = 0; i < std::min(heads.size(), row.heads.size()); ++i) {
      EXPECT_EQ(heads[i].substr(0, row.heads[i].size()), row.heads[i]);
    }
    if (!row.mend.empty()) {
      EXPECT_NE(run.output.find(row.mend), std::string::npos) << run.output;
    }
  }
}

// A balance typed over on one line only, and a figure that no cause explains,
// are still told where they are; a run no cause explains is led by the line
// where it begins, and no mend there offers to lose an entry as "none".
TEST(CheckCauses, WhatNoCauseExplainsIsToldLineByLine) {
  TempFolder made;
  const std::vector<std::string> written = WrittenLedger(made.Path());
  ASSERT_EQ(written.size(), 300u);
  {
    SCOPED_TRACE("one balance typed over");
    TempFolder folder;
    std::vector<std::string> lines = written;
    lines[60].replace(57, 10, "      1.00");
    folder.WriteFile("R.LED", CrLfLines(lines));
    const RunOutcome run = CheckProgram({"R.LED"}, folder.Path());
    const std::vector<std::string> heads = FindingHeads(run.output);
    ASSERT_EQ(heads.size(), 1u) << run.output;
    EXPECT_EQ(heads[0].substr(0, 37), "R.LED:61:58: warning: the balance sho");
  }
  {
    SCOPED_TRACE("an entry deleted and the totals typed over");
    TempFolder folder;
    std::vector<std::string> lines = written;
    lines.erase(lines.begin() + 26);
    lines[298].replace(29, 10, "      1.00");
    folder.WriteFile("R.LED", CrLfLines(lines));
    const RunOutcome run = CheckProgram({"R.LED"}, folder.Path());
    const std::vector<std::string> heads = FindingHeads(run.output);
    ASSERT_GT(heads.size(), 2u) << run.output;
    EXPECT_EQ(heads[0],
              "R.LED:27:58: warning: the balances and totals shown on lines 27-299 are not those "
              "continuing the ledger gives, and no single missing entry, changed amount or "
              "beginning balance accounts for them; the difference begins here");
    EXPECT_EQ(heads[1].substr(0, 38), "R.LED:27:58: warning: the balance show");
    EXPECT_EQ(run.output.find("mend: none"), std::string::npos) << run.output;
  }
}

}  // namespace
}  // namespace tarvelonix::testing
