#include "dialogue/entry_loop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>

#include "support/redirected_run.h"
#include "support/scripted_run.h"
#include "text/amount_text.h"

namespace tarvelonix {
namespace {

using testing::CrLfLines;
using testing::RedirectedRun;
using testing::Typed;

// A ledger after its header: balance[0] set, totals 0, entries from 1 on.
class EntryLoopTest : public ::testing::Test {
 protected:
  EntryLoopResult Run(const std::vector<std::string>& typed,
                      LedgerRoad wording = LedgerRoad::NewLedger) {
    run_.input.str(Typed(typed));
    return RunEntryLoop(run_.console, *ledger_, wording);
  }
  std::string Output() const { return run_.output.str(); }

  std::unique_ptr<Ledger> ledger_ = [] {
    auto ledger = std::make_unique<Ledger>();
    ledger->entries.nextEntry = 1;
    return ledger;
  }();
  RedirectedRun run_;
};

TEST_F(EntryLoopTest, NewLedgerCommandsCountTheirOwnLettersOnly) {
  struct Row {
    const char* typed;
    EntryLoopResult result;
  };
  for (const Row row :
       {Row{"WRITE", EntryLoopResult::WriteLedger}, Row{"WRITEX", EntryLoopResult::WriteLedger},
        Row{"WRITE NOW", EntryLoopResult::WriteLedger}, Row{"END", EntryLoopResult::EndRun},
        Row{"ENDING", EntryLoopResult::EndRun}}) {
    SCOPED_TRACE(row.typed);
    ledger_->entries.nextEntry = 1;
    EXPECT_EQ(Run({row.typed}), row.result);
    EXPECT_EQ(ledger_->entries.nextEntry, 1);
  }
}

TEST_F(EntryLoopTest, LeadingBlankOrLowerCaseIsTakenAsADate) {
  // " WRITE" and "write" are malformed dates: refused, then a real entry, then WRITE.
  EXPECT_EQ(Run({" WRITE", "write", "1/2/89", "C1", "10", "WRITE"}), EntryLoopResult::WriteLedger);
  EXPECT_EQ(ledger_->entries.nextEntry, 2);
  EXPECT_EQ(ledger_->entries.date[1].View(), "01/02/89");
  const std::string out = Output();
  EXPECT_NE(out.find("Error in date. WRITE     "), std::string::npos);
  EXPECT_NE(out.find("Error in date.write      "), std::string::npos);
}

TEST_F(EntryLoopTest, LowerCaseCommandWordsAtTheFirstDateQuestionAreDates) {
  for (const std::string typed : {"write", "end"}) {
    SCOPED_TRACE(typed);
    ledger_->entries.nextEntry = 1;
    run_.output.str("");
    EXPECT_EQ(Run({typed, "1/2/89", "C1", "10", "WRITE"}), EntryLoopResult::WriteLedger);
    EXPECT_EQ(ledger_->entries.nextEntry, 2);
    EXPECT_EQ(ledger_->entries.date[1].View(), "01/02/89");
    EXPECT_NE(Output().find("Error in date." + typed + std::string(10 - typed.size(), ' ')),
              std::string::npos)
        << Output();
  }
}

TEST_F(EntryLoopTest, ContinuedLedgerCommandsMustFillTheWholeField) {
  EXPECT_EQ(Run({"WRITEX", "1/2/89", "C", "1", "ENDING", "1/3/89", "D", "1",
                 "WRITE     after column ten"},
                LedgerRoad::ContinuedLedger),
            EntryLoopResult::WriteLedger);
  // WRITEX and ENDING were refused as dates and the dates typed again made the
  // entries; only WRITE with blanks up to column ten was the command.
  EXPECT_NE(Output().find("Error in date.WRITEX     "), std::string::npos);
  EXPECT_NE(Output().find("Error in date.ENDING     "), std::string::npos);
  EXPECT_EQ(ledger_->entries.nextEntry, 3);
  EXPECT_EQ(ledger_->entries.date[2].View(), "01/03/89");
}

TEST_F(EntryLoopTest, DebitsAndCreditsRunTheBalanceAndTheTotals) {
  ledger_->entries.balance[0] = 100;
  EXPECT_EQ(
      Run({"1/1/90", "DEP", "150", "1/2/90", "CHK100", "25.5", "1/3/90", "D", "25.5", "WRITE"}),
      EntryLoopResult::WriteLedger);
  const EntryTable& entries = ledger_->entries;
  EXPECT_EQ(entries.nextEntry, 4);
  // DEP starts with D: a debit that takes the balance below zero, accepted.
  EXPECT_EQ(entries.debit[1], 150.0f);
  EXPECT_EQ(entries.credit[1], 0.0f);
  EXPECT_EQ(entries.balance[1], -50.0f);
  EXPECT_EQ(entries.credit[2], 25.5f);
  EXPECT_EQ(entries.balance[2], -24.5f);
  // A credit and a debit of the same amount leave the balance exactly where it was.
  EXPECT_EQ(entries.balance[3], -50.0f);
  EXPECT_EQ(ledger_->totals.totalCredits, 25.5f);
  EXPECT_EQ(ledger_->totals.totalDebits, 175.5f);
  EXPECT_EQ(entries.code[2].View(), "CHK100 ");
}

TEST_F(EntryLoopTest, EachBalanceIsThePreviousOneWithItsEntryRounded) {
  // Summed as beginning balance plus the total of the credits, the same
  // amounts round to 80702.67. The beginning balance stands where the header
  // questions leave it.
  ledger_->header.beginningBalance = ParseAmount("5773.55").value;
  ledger_->entries.balance[0] = ledger_->header.beginningBalance;
  Run({"1/1/90", "C", "36980.05", "1/2/90", "C", "37949.08", "WRITE"});
  EXPECT_EQ(std::string(FormatAmount(ledger_->entries.balance[2]).View()), "  80702.68");
}

TEST_F(EntryLoopTest, CreditAndDebitOfTheSameAmountLeaveExactlyZero) {
  Run({"1/1/90", "C", "0.10", "1/1/90", "D", "0.10", "WRITE"});
  EXPECT_EQ(ledger_->entries.balance[2], 0.0f);
  EXPECT_FALSE(std::signbit(ledger_->entries.balance[2]));
}

TEST_F(EntryLoopTest, RefusedCodeIsReadAgainAtOnceInTheNewWording) {
  Run({"1/1/90", "d", "xyz", "C9", "5", "WRITE"});
  const std::string refusal = CrLfLines(
      {" ", " ", "          Re-enter trans.code.", " ", "          Begin it with a C or D."});
  const std::string out = Output();
  // Two refusals in a row, and no "Enter transaction code." between them.
  const std::string twice =
      refusal + refusal + CrLfLines({" ", " "}) + "          Enter credit to account.";
  EXPECT_NE(out.find(twice), std::string::npos) << out;
  EXPECT_EQ(ledger_->entries.code[1].View(), "C9     ");
  EXPECT_EQ(ledger_->entries.date[1].View(), "01/01/90");
}

TEST_F(EntryLoopTest, RefusedCodeIsAskedForAgainInTheContinuedWording) {
  Run({"1/1/90", "x", "C9", "5", "WRITE"}, LedgerRoad::ContinuedLedger);
  const std::string expected = CrLfLines({"          Begin it with a C or D.", " ", " ",
                                          "          Enter transaction code.", " ", " "}) +
                               "                  **** Enter credit to account ****.";
  EXPECT_NE(Output().find(expected), std::string::npos) << Output();
}

TEST_F(EntryLoopTest, TotalsRoundToSinglePrecisionAtEveryStep) {
  // 300 credits of 0.07 and 300 debits of 0.03: each sum is rounded as it is
  // stored, which a double-precision sum of the same amounts does not match.
  std::vector<std::string> typed;
  for (int i = 0; i < 150; ++i) {
    typed.insert(typed.end(), {"1/1/90", "C", ".07", "1/1/90", "D", ".03"});
  }
  typed.push_back("WRITE");
  Run(typed);
  const Amount seven = ParseAmount(".07").value;
  const Amount three = ParseAmount(".03").value;
  float credits = 0, debits = 0, balance = 0;
  double wideCredits = 0;
  for (int i = 0; i < 150; ++i) {
    credits = seven + credits;
    balance = balance + seven;
    balance = balance - three;
    debits = three + debits;
    wideCredits += static_cast<double>(seven);
  }
  EXPECT_EQ(ledger_->totals.totalCredits, credits);
  EXPECT_EQ(ledger_->totals.totalDebits, debits);
  EXPECT_EQ(ledger_->entries.balance[300], balance);
  EXPECT_NE(static_cast<double>(ledger_->totals.totalCredits), wideCredits);
}

TEST_F(EntryLoopTest, AfterEntry487TheLedgerIsWrittenWithoutAnotherPrompt) {
  std::vector<std::string> typed;
  for (int i = 0; i < LastEntryIndex; ++i) typed.insert(typed.end(), {"1/1/90", "C", "1"});
  EXPECT_EQ(Run(typed), EntryLoopResult::WriteLedger);
  EXPECT_EQ(ledger_->entries.nextEntry, 488);
  EXPECT_EQ(ledger_->entries.balance[487], 487.0f);
  // The last thing shown is the credit prompt of entry 487, not another date question.
  const std::string out = Output();
  EXPECT_EQ(out.substr(out.size() - 24), "Enter credit to account.");
}

TEST_F(EntryLoopTest, ReloadedLedgerAtCapacityIsWrittenAtOnce) {
  for (const std::int32_t first : {488, 489}) {
    SCOPED_TRACE(first);
    ledger_->entries.nextEntry = first;
    EXPECT_EQ(Run({}, LedgerRoad::ContinuedLedger), EntryLoopResult::WriteLedger);
    EXPECT_EQ(ledger_->entries.nextEntry, first);
  }
  EXPECT_EQ(Output(), "");
}

TEST_F(EntryLoopTest, EndOfInputInsideAnEntryStopsWithoutCountingIt) {
  run_.input.str(Typed({"1/1/90", "C"}));
  EXPECT_THROW(RunEntryLoop(run_.console, *ledger_, LedgerRoad::NewLedger), FatalStop);
  EXPECT_EQ(ledger_->entries.nextEntry, 1);
}

}  // namespace
}  // namespace tarvelonix
