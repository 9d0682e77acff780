/*
 * Checks how the ten characters of a ledger's amount column become an amount or are rejected.
 * ConvertAmountField returns an empty optional for a bad column and asks nobody again. The second
 * test ties it to FormatAmount, which must write the value read back as the same text.
 */
#include "checks/amount_field.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tarvelonix {
namespace {

using namespace std::string_literals;

struct FieldRow {
  const char* why;
  std::string field;  // exactly ten characters, as the column holds them
  bool taken;
  Amount value;  // when taken only
};

TEST(AmountField, ColumnsOfALedgerFile) {
  // Without a point the last two digits are decimals, blanks aside: 500 gives 5.00, and ten nines
  // give 99999999.99, too wide for the column.
  const FieldRow rows[] = {
      {"a column FormatAmount wrote", "   1234.56", true, 1234.56f},
      {"no zero before the point", "       .50", true, 0.5f},
      {"all blanks", "          ", true, 0.0f},
      {"no point: the last two digits are decimals", "    500   ", true, 5.0f},
      {"the largest value FormatAmount writes", "9999999.00", true, 9999999.0f},
      {"a minus sign", "  -1234.50", false, 0},
      {"a plus sign", "  +1234.50", false, 0},
      {"ten asterisks", "**********", false, 0},
      {"a comma", "  1,234.56", false, 0},
      {"a letter at the last position", "   1234.5x", false, 0},
      {"a tab", "\t   12.00 ", false, 0},
      {"ten zero bytes", std::string(10, '\0'), false, 0},
      {"a zero byte among digits", "   12\0.00 "s, false, 0},
      {"a byte above 127", "   12.00\xe9 ", false, 0},
      {"two points", "12.34.56  ", false, 0},
      {"a second point before any digit", "..5       ", false, 0},
      {"no asterisks, but the column could not show it again", "9999999999", false, 0},
      {"held as ten million in single precision", "9999999.99", false, 0},
  };
  for (const FieldRow& row : rows) {
    SCOPED_TRACE(row.why);
    ASSERT_EQ(row.field.size(), 10u);
    const std::optional<Amount> result = ConvertAmountField(AmountText(row.field));

    // Stops the test on a mismatch, so the optional is not dereferenced while empty.
    ASSERT_EQ(result.has_value(), row.taken);
    if (row.taken) {
      EXPECT_EQ(*result, row.value);
    }
  }
}

// A reloaded ledger is written again: whatever FormatAmount wrote into a column
// must come back as a value that FormatAmount writes the same way.
TEST(AmountField, WhatTheLedgerWroteReadsBackToTheSameColumn) {
  for (const Amount written :
       {0.0f, 0.5f, 0.006f, 2.675f, 12.345f, 99999.99f, 123456.78f, 1234567.875f, 9999999.0f}) {
    const AmountText column = FormatAmount(written);
    SCOPED_TRACE(std::string(column.View()));
    const std::optional<Amount> result = ConvertAmountField(column);

    ASSERT_TRUE(result.has_value());
    // The columns are compared, not the amounts: 0.006 has more decimals than the column keeps, so
    // the value read back differs from the one written.
    EXPECT_EQ(FormatAmount(*result).View(), column.View());
  }
}

}  // namespace
}  // namespace tarvelonix
