/*
 * Tests how a typed answer becomes an amount: which characters are dropped, where a number ends,
 * which answers are refused and what the console then shows. ConvertTypedAmount judges a filled
 * field without showing anything, while CheckAmountEntry reports a refusal and reads again until
 * an answer is taken. The caller must read the first answer into the field before handing it over,
 * so a scripted run holds that answer first and the repeated ones after it. ConvertPlainAmount is
 * the short pass, held to the same results as the full conversion.
 */
#include "checks/amount_entry.h"

#include <gtest/gtest.h>

#include <string>

#include "support/redirected_run.h"
#include "system/fatal_stop.h"

namespace tarvelonix {
namespace {

using namespace std::string_literals;
using testing::RedirectedRun;
using testing::ShownLines;

constexpr std::string_view Refusal = "          Error in last input.Re-enter now.";

struct EntryRow {
  const char* why;
  // A std::string and not a C string, because some rows hold zero bytes that would otherwise cut
  // the text short.
  std::string typed;
  Amount expected;
  // 0: the typed amount is taken; n: the same text is typed and refused n times
  // in a row, then 42.10 is typed
  int refusals;
};

// The caller reads the answer to its question into the field, then hands it over.
TEST(AmountEntry, TypedAmountsAndWhatBecomesOfThem) {
  // Expected values are what a float can hold. Nine digits without a converted point end in two
  // decimals: 123456789 is 1234567.89, and floats of that size lie 0.125 apart, giving
  // 1234567.875. Above 8388608 they lie 1 apart, so 9999999.9 becomes 10000000 and is refused as
  // too large.
  const EntryRow rows[] = {
      {"a point is put at the first blank", "1234", 1234.0f, 0},
      {"a point typed", "1234.5", 1234.5f, 0},
      {"the scan stops at the blank; 34 is lost", "12 34", 12.0f, 0},
      {"a blank after the point is only a blank", "12.5 6", 12.56f, 0},
      {"a comma is dropped", "1,234.56", 1234.56f, 0},
      {"a minus sign is dropped", "-50", 50.0f, 0},
      {"a plus sign is dropped", "+50", 50.0f, 0},
      {"a currency sign is dropped", "$12.50", 12.5f, 0},
      {"the letter becomes a blank, the next blank ends the number", "12a", 12.0f, 0},
      {"no digit at all is zero, without a message", "abc", 0.0f, 0},
      {"a lone point", ".", 0.0f, 0},
      {"the largest whole amount the column shows", "9999999", 9999999.0f, 0},
      {"nine digits: the point at the tenth position is not converted", "123456789", 1234567.875f,
       0},
      {"ten digits: the tenth is dropped", "1234567890", 1234567.875f, 0},
      {"ten characters: the tenth is dropped", "1234567.89", 1234567.75f, 0},
      {"a blank first", " 12", 42.1f, 1},
      {"an empty line", "", 42.1f, 1},
      {"an empty line twice", "", 42.1f, 2},
      {"a second point after a digit", "1.2.3", 42.1f, 1},
      {"a second point before any digit", "..5", 42.1f, 1},
      {"too large for a ledger column", "12345678", 42.1f, 1},
      {"nine nines: 9999999.99 is held as ten million", "999999999", 42.1f, 1},
      {"9999999.9 is held as ten million", "9999999.9", 42.1f, 1},
      // Bytes no keyboard should send still have one outcome.
      {"a tab first is no blank, and is dropped", "\t12", 12.0f, 0},
      {"a zero byte first is dropped", "\00012"s, 12.0f, 0},
      {"a zero byte inside is dropped and does not end the number", "1\0002"s, 12.0f, 0},
      {"bytes above 127 are dropped", "\xff\x80.5", 0.5f, 0},
      {"0xB9 (octal 271) is no digit", "\2713", 3.0f, 0},
      {"bell and escape (octal 033) are dropped", "\a\0337.5", 7.5f, 0},
      {"ten zero bytes are zero", std::string(10, '\0'), 0.0f, 0},
  };
  for (const EntryRow& row : rows) {
    SCOPED_TRACE(row.why);
    std::string answers;
    std::string shown;
    for (int i = 0; i < row.refusals; ++i) {
      answers += row.typed + "\r\n";
      // Each refusal shows two lines of one blank before the message.
      shown += ShownLines({" ", " ", Refusal});
    }
    RedirectedRun typed((row.refusals ? answers + "42.10" : row.typed) + "\r\n99\r\n");
    InputField inputField;
    typed.console.ReadTextField(inputField);
    // A replay takes the first answer by the same rule, without asking again.
    const ConvertedAnswer converted = ConvertTypedAmount(inputField);
    // Converted before CheckAmountEntry runs, since that call leaves the field blank.
    EXPECT_EQ(converted.refusal == AmountRefusal::None, row.refusals == 0);
    // For a refused row the expected value is the 42.10 typed later, so it says nothing about this
    // first conversion.
    if (row.refusals == 0) {
      EXPECT_EQ(converted.value, row.expected);
    }

    EXPECT_EQ(CheckAmountEntry(typed.console, inputField), row.expected);
    EXPECT_TRUE(inputField.IsBlank());
    EXPECT_EQ(typed.Unread(), "99\r\n");
    EXPECT_EQ(typed.Shown(), shown);
  }
}

TEST(AmountEntry, EachRefusedAnswerSaysWhyWithoutAWord) {
  const struct {
    const char* typed;
    AmountRefusal refusal;
  } rows[] = {
      {" 12", AmountRefusal::BeginsWithBlank},   {"", AmountRefusal::BeginsWithBlank},
      {"1.2.3", AmountRefusal::NoSingleNumber},  {"..5", AmountRefusal::NoSingleNumber},
      {"12345678", AmountRefusal::BeyondColumn}, {"999999999", AmountRefusal::BeyondColumn},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.typed);
    RedirectedRun typed(std::string(row.typed) + "\r\n");
    InputField inputField;
    typed.console.ReadTextField(inputField);
    // Kept to show that a refused conversion leaves the field's text as it was.
    const InputField before = inputField;
    EXPECT_EQ(ConvertTypedAmount(inputField).refusal, row.refusal);
    EXPECT_EQ(inputField.View(), before.View());
    // The message comes from CheckAmountEntry; the conversion alone only returns the reason.
    EXPECT_EQ(typed.Shown(), "");
  }
}

// The short pass over an answer of digits and points gives what the full
// conversion of its field gives, and leaves every other answer to it.
TEST(AmountEntry, PlainAnswerConvertsAsItsFieldDoes) {
  const struct {
    const char* typed;
    // False means left to the full conversion, not refused: 1234567890 is false here, yet the full
    // conversion takes it as 1234567.875.
    bool plain;  // taken by the short pass
  } rows[] = {
      {"45.50", true},      {"45.5", true},        {"500", true},        {"0", true},
      {".", true},          {"12.", true},         {".05", true},        {"00000042.", true},
      {"123456789", true},  {"1234567.8", true},   {"12345678.", false}, {"0.0049999", true},
      {"9999999.9", false}, {"12345678", false},   {"1.2.3", false},     {"..5", false},
      {"", false},          {"1234567890", false}, {"45.50 ", false},    {" 45", false},
      {"-45.50", false},    {"4 5.50", false},     {"45,50", false},     {"12345.6789", false},
      {"1/5", false},       {"000000500", false},  {"00000500", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.typed);
    const std::string_view typed(row.typed);
    // No typed amount converts to -1, as a minus sign is dropped, so a pass that claims success
    // without setting the value fails the comparison below.
    Amount value = -1;
    const bool plain = ConvertPlainAmount(typed.data(), typed.size(), value);
    EXPECT_EQ(plain, row.plain);
    if (!plain) continue;
    InputField field;
    field.AssignTyped(typed);
    const ConvertedAnswer converted = ConvertTypedAmount(field);
    EXPECT_EQ(converted.refusal, AmountRefusal::None);
    EXPECT_EQ(value, converted.value);
  }
}

TEST(AmountEntry, SecondRefusalInARowLooksLikeTheFirst) {
  // ReadTextField takes the first line; CheckAmountEntry refuses it, reads and refuses the second,
  // then takes the 8.
  RedirectedRun typed(" 1\r\n1.2.3\r\n8\r\n");
  InputField inputField;
  typed.console.ReadTextField(inputField);

  EXPECT_EQ(CheckAmountEntry(typed.console, inputField), 8.0f);
  // Spelled out byte for byte, independent of ShownLines and the Refusal constant.
  EXPECT_EQ(typed.Shown(),
            " \r\n \r\n          Error in last input.Re-enter now.\r\n"
            " \r\n \r\n          Error in last input.Re-enter now.\r\n");
}

// After a refusal nothing of the refused text is left over: a blank first is
// tested again, and the point of the refused text does not change where the new
// number ends.
TEST(AmountEntry, RefusedTextLeavesNothingBehind) {
  // Were the point of 1.2.3 remembered, the blank in the last line would not end the number and 12
  // 34 would give 1234 instead of 12.
  RedirectedRun typed("1.2.3\r\n 5\r\n12 34\r\n");
  InputField inputField;
  typed.console.ReadTextField(inputField);

  EXPECT_EQ(CheckAmountEntry(typed.console, inputField), 12.0f);
  EXPECT_EQ(typed.Shown(), ShownLines({" ", " ", Refusal, " ", " ", Refusal}));
}

TEST(AmountEntry, EndOfConsoleInputWhileReadingAgainStopsTheRun) {
  // The input ends with no further byte, with a Control-Z (0x1A) at the start of a line, or with
  // one after digits. In the last case the 12 before it is not taken as an answer.
  for (const std::string& rest : {""s, "\x1a\r\n"s, "12\x1a\r\n"s}) {
    SCOPED_TRACE(rest);
    RedirectedRun typed(" 12\r\n" + rest);
    InputField inputField;
    typed.console.ReadTextField(inputField);
    try {
      CheckAmountEntry(typed.console, inputField);
      // Without this, a call that returned normally would pass the test unnoticed.
      ADD_FAILURE() << "the run went on after the console input ended";
    } catch (const FatalStop& stop) {
      EXPECT_EQ(stop.Number(), EndOfFile);
      EXPECT_EQ(stop.Statement(), IoStatement::Read);
      EXPECT_EQ(stop.UnitName(), "CON");
    }
    // The first answer is refused before the end is met, so exactly one refusal is shown and
    // nothing follows it.
    EXPECT_EQ(typed.Shown(), ShownLines({" ", " ", Refusal}));
  }
}

}  // namespace
}  // namespace tarvelonix
