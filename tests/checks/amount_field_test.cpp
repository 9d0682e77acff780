#include "checks/amount_field.h"

#include <gtest/gtest.h>

#include <string>

#include "checks/redirected_console.h"

namespace tarvelonix {
namespace {

using namespace std::string_literals;

const std::string FileError =
    ShownLines({" ", " ", "          Error found in file.", "          Non-numerical character.",
                "          Check file and correct."});

struct FieldRow {
  const char* why;
  std::string field;  // exactly ten characters, as the column holds them
  std::int32_t code;
  Amount value;  // on 0 only
};

TEST(AmountField, ColumnsOfALedgerFile) {
  const FieldRow rows[] = {
      {"a column FormatAmount wrote", "   1234.56", 0, 1234.56f},
      {"no zero before the point", "       .50", 0, 0.5f},
      {"all blanks", "          ", 0, 0.0f},
      {"no point: the last two digits are decimals", "    500   ", 0, 5.0f},
      {"the largest value FormatAmount writes", "9999999.00", 0, 9999999.0f},
      {"a minus sign", "  -1234.50", 1, 0},
      {"a plus sign", "  +1234.50", 1, 0},
      {"ten asterisks", "**********", 1, 0},
      {"a comma", "  1,234.56", 1, 0},
      {"a letter at the last position", "   1234.5x", 1, 0},
      {"a tab", "\t   12.00 ", 1, 0},
      {"ten zero bytes", std::string(10, '\0'), 1, 0},
      {"a zero byte among digits", "   12\0.00 "s, 1, 0},
      {"a byte above 127", "   12.00\xe9 ", 1, 0},
      {"two points", "12.34.56  ", 1, 0},
      {"a second point before any digit", "..5       ", 1, 0},
      {"no asterisks, but the column could not show it again", "9999999999", 1, 0},
      {"held as ten million in single precision", "9999999.99", 1, 0},
  };
  for (const FieldRow& row : rows) {
    SCOPED_TRACE(row.why);
    ASSERT_EQ(row.field.size(), 10u);
    RedirectedConsole file("");
    TextField<10> field(row.field);
    Amount result = -7.0f;

    EXPECT_EQ(CheckAmountField(result, field, file.console), row.code);
    if (row.code == 0) {
      EXPECT_EQ(result, row.value);
      EXPECT_TRUE(field.IsBlank());
      EXPECT_EQ(file.Shown(), "");
    } else {
      EXPECT_EQ(result, -7.0f);
      EXPECT_EQ(field.View(), row.field);
      EXPECT_EQ(file.Shown(), FileError);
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
    RedirectedConsole file("");
    TextField<10> field(column.View());
    Amount result = -7.0f;

    ASSERT_EQ(CheckAmountField(result, field, file.console), 0);
    EXPECT_EQ(FormatAmount(result).View(), column.View());
  }
}

}  // namespace
}  // namespace tarvelonix
