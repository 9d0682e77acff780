// The bank's balance column as a check: each balance from the one before in
// the bank's order, whichever way the file runs, and the first from the
// balance the ledger starts from.
#include "bank/balance_chain.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

namespace tarvelonix {
namespace {

struct Checked {
  std::int32_t breaks = 0;
  std::string told;
};

class BalanceChainTest : public ::testing::Test {
 protected:
  Checked Check(const std::string& bytes, const std::optional<ChainStart>& start) {
    std::ostringstream faults;
    EXPECT_EQ(statement_->Read(bytes, "B.csv", {}, *table_, faults), 0) << faults.str();
    std::ostringstream out;
    const std::int32_t breaks = CheckBalanceChain(*statement_, "B.csv", start, out);
    return {breaks, out.str()};
  }
  std::unique_ptr<CsvTable> table_ = std::make_unique<CsvTable>();
  std::unique_ptr<BankStatement> statement_ = std::make_unique<BankStatement>();
};

const ChainStart Beginning{10000, "--beginning-balance says", 0};

TEST_F(BalanceChainTest, AChainThatHoldsInEitherOrderPasses) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"oldest first",
       "Date,Memo,Amount,Balance\n2024-03-01,A,50,150.00\n2024-03-02,B,-20.50,129.50\n"},
      {"newest first",
       "Date,Memo,Amount,Balance\n2024-03-02,B,-20.50,129.50\n2024-03-01,A,50,150.00\n"},
      // One day, newest first: only the balances say which came first.
      {"one day, newest first",
       "Date,Memo,Amount,Balance\n2024-03-01,B,-20.50,129.50\n2024-03-01,A,50,150.00\n"},
      {"a row without its balance is carried over",
       "Date,Memo,Amount,Balance\n2024-03-01,A,50,150.00\n2024-03-01,B,-0.50,\n"
       "2024-03-02,C,-20,129.50\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Checked checked = Check(c.bytes, Beginning);
    EXPECT_EQ(checked.breaks, 0);
    EXPECT_EQ(checked.told, "");
  }
  Check(cases[2].bytes, std::nullopt);
  EXPECT_TRUE(RunsBackwards(*statement_));
}

TEST_F(BalanceChainTest, TellsEachBreakWithItsFigures) {
  // A typo in the beginning balance.
  Checked checked = Check("Date,Memo,Amount,Balance\n2024-03-01,A,100,2445.67\n",
                          ChainStart{235467, "--beginning-balance says", 0});
  EXPECT_EQ(checked.breaks, 1);
  EXPECT_EQ(checked.told,
            "B.csv:2: the file's balance on line 2 implies a beginning balance of 2345.67; "
            "--beginning-balance says 2354.67 (--no-balance-check reads the file without the "
            "check)\n");
  // A row lost between two others.
  checked = Check("Date,Memo,Amount,Balance\n2024-03-01,A,50,150.00\n2024-03-03,C,-5,125.00\n",
                  Beginning);
  EXPECT_EQ(checked.breaks, 1);
  EXPECT_EQ(checked.told,
            "B.csv:3: the file's balance 125.00 does not follow from 150.00 (line 2 and the rows "
            "between) by this row's -5.00: a row missing or doubled? --no-balance-check reads "
            "the file without the check\n");
  // Without a start, the chain alone.
  EXPECT_EQ(Check("Date,Memo,Amount,Balance\n2024-03-01,A,50,150.00\n", std::nullopt).breaks, 0);
}

TEST_F(BalanceChainTest, AContinuedLedgerStartsAfterTheRowsItHas) {
  Check("Date,Memo,Amount,Balance\n2024-03-01,A,50,150.00\n2024-03-02,B,-20.50,129.50\n",
        std::nullopt);
  std::int32_t knownAt[3] = {0, 10, 0};
  const std::optional<ChainStart> start = ContinuedChainStart(*statement_, knownAt, 15000);
  ASSERT_TRUE(start);
  EXPECT_EQ(start->after, 1);
  std::ostringstream out;
  EXPECT_EQ(CheckBalanceChain(*statement_, "B.csv", start, out), 0) << out.str();
  const std::optional<ChainStart> wrong = ContinuedChainStart(*statement_, knownAt, 15100);
  EXPECT_EQ(CheckBalanceChain(*statement_, "B.csv", wrong, out), 1);
  EXPECT_NE(out.str().find("implies a beginning balance of 150.00; the ledger's final balance "
                           "is 151.00"),
            std::string::npos);
  // A new row before one the ledger has: the start is before the file's
  // first row, the ledger's balance (79.50 with the second row) without it.
  std::int32_t interleaved[3] = {0, 0, 11};
  const std::optional<ChainStart> before = ContinuedChainStart(*statement_, interleaved, 7950);
  ASSERT_TRUE(before);
  EXPECT_EQ(before->after, 0);
  EXPECT_EQ(before->cents, 10000);
  std::ostringstream sound;
  EXPECT_EQ(CheckBalanceChain(*statement_, "B.csv", before, sound), 0) << sound.str();
  EXPECT_EQ(CheckBalanceChain(*statement_, "B.csv",
                              ContinuedChainStart(*statement_, interleaved, 8050), sound),
            1);
  EXPECT_FALSE(
      ContinuedChainStart(*statement_, std::array<std::int32_t, 3>{0, 10, 11}.data(), 15000));
}

}  // namespace
}  // namespace tarvelonix
