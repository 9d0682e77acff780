// The bank options' one list: every name in it is taken, told in the help,
// and read by the programs' command lines; no other name is a bank option.
#include "bank/bank_options.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvelonix {
namespace {

// Both lists go through the same checks: IsBankOption must know the name, TakeBankOption must
// handle it and the help must mention it. A name added to a list but not to the other places fails
// here, with the name in the trace.
TEST(BankOptions, EveryNameListedIsTakenAndHelped) {
  for (const std::string_view name : BankFlagOptions) {
    SCOPED_TRACE(std::string(name));
    EXPECT_TRUE(IsBankOption(name));
    BankOptions options;
    EXPECT_TRUE(TakeBankOption(name, {}, options));
    EXPECT_NE(BankOptionsHelp.find(std::string(name) + " "), std::string_view::npos);
  }
  for (const std::string_view name : BankValueOptions) {
    SCOPED_TRACE(std::string(name));
    EXPECT_TRUE(IsBankOption(name));
    // Taken, or refused for its value: never unknown to the taking.
    BankOptions options;
    const Checked<> taken = TakeBankOption(name, "1", options);
    // The value 1 need not suit an option, as --encoding 1 may not, so a refusal passes unless its
    // reason says "unknown option", which would mean the list names an option the taking does not
    // handle.
    EXPECT_TRUE(taken || taken.Fail().reason.find("unknown option") == std::string::npos)
        << taken.Fail().reason;
    // The space after the name keeps --debit from being found in the help of --debit-mark.
    EXPECT_NE(BankOptionsHelp.find(std::string(name) + " "), std::string_view::npos);
  }
  EXPECT_FALSE(IsBankOption("--continue"));
  BankOptions options;
  const Checked<> continued = TakeBankOption("--continue", "x", options);
  ASSERT_FALSE(continued);
  EXPECT_EQ(continued.Fail().reason, "unknown option --continue");
  // The caller's own names come first and the bank's follow, so one name of its own makes the list
  // one longer than BankValueOptions.
  const std::vector<std::string_view> values = WithBankValues({"--own"});
  EXPECT_EQ(values.front(), "--own");
  EXPECT_EQ(values.size(), std::size(BankValueOptions) + 1);
}

TEST(BankOptions, RefusesValuesItCannotUse) {
  struct Case {
    const char* name;
    const char* value;
    const char* fault;
  };
  const Case cases[] = {
      {"--skip-row", "Status",
       "--skip-row takes COL=TEXT, the column and the text of the rows "
       "to pass over, not Status"},
      {"--skip-row", "=x", "--skip-row =x: a column is named by its header or its number from 1"},
      {"--skip-end", "-1", "--skip-end takes a number of lines from 0 to 9999, not -1"},
      {"--debit-mark", " ", "--debit-mark takes the text the direction column holds"},
      {"--encoding", "klingon",
       "--encoding klingon: an encoding this system does not convert from (iconv --list names "
       "those it does)"},
      {"--direction", "0", "--direction 0: a column number runs from 1 to 9999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    BankOptions options;
    const Checked<> taken = TakeBankOption(c.name, c.value, options);
    ASSERT_FALSE(taken);
    EXPECT_EQ(taken.Fail().reason, c.fault);
  }
  // The rules are counted in one BankOptions, so the same object goes through the loop. The
  // repeated 1=x takes a place each time: after eight of them the ninth is refused, though it says
  // nothing new.
  BankOptions options;
  for (std::size_t i = 0; i < MaxSkipRowRules; ++i) {
    EXPECT_TRUE(TakeBankOption("--skip-row", "1=x", options));
  }
  const Checked<> oneMore = TakeBankOption("--skip-row", "1=x", options);
  ASSERT_FALSE(oneMore);
  EXPECT_EQ(oneMore.Fail().reason, "--skip-row given more than 8 times");
}

}  // namespace
}  // namespace tarvelonix
