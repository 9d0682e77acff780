/*
 * Pins down the fixed-width text rules: a field is padded with blanks or cut to its width, and
 * comparison fills the shorter side with blanks. Code 0, which a new field holds, and the tab are
 * kept apart from the blank throughout.
 */
#include "records/text_field.h"

#include <gtest/gtest.h>

namespace tarvelonix {
namespace {

TEST(TextField, StartsAsCodeZeroAndAssignCutsOrPads) {
  TextField<5> field;
  // The length is given because a plain literal would end at its first zero byte.
  EXPECT_EQ(field.View(), std::string_view("\0\0\0\0\0", 5));
  field.Assign("AB");
  EXPECT_EQ(field.View(), "AB   ");
  field.Assign("ABCDEFG");
  EXPECT_EQ(field.View(), "ABCDE");
}

TEST(TextField, CompareTreatsShorterAsBlankFilledAndBytesUnsigned) {
  EXPECT_EQ(CompareText("END", "END       "), 0);
  EXPECT_LT(CompareText("END", "ENDX"), 0);
  EXPECT_NE(CompareText("old", "OLD"), 0);
  EXPECT_GT(CompareText("\xe9", "z"), 0);  // 233 above 122, not below 0
  EXPECT_LT(CompareText(std::string_view("\0", 1), " "), 0);
}

TEST(TextField, TrimRemovesOnlyBlanksAroundText) {
  EXPECT_EQ(TrimBlanks("  A.TXT  "), "A.TXT");
  EXPECT_EQ(TrimBlanks("    "), "");
  EXPECT_EQ(TrimBlanks("\tX"), "\tX");
}

TEST(TextField, OnlyBlanksAreBlank) {
  TextField<3> field;
  EXPECT_FALSE(field.IsBlank());  // code 0 is not a blank
  field.SetBlank();
  EXPECT_EQ(field.View(), "   ");
  EXPECT_TRUE(field.IsBlank());
  field.Assign("\t");
  EXPECT_FALSE(field.IsBlank());
  field.Assign("");
  EXPECT_TRUE(field.IsBlank());
}

TEST(TextField, DigitsAreExactlyZeroToNine) {
  int digits = 0;
  // Runs through all byte values, since those above 127 turn negative where char is signed.
  for (int code = 0; code < 256; ++code) {
    const char c = static_cast<char>(code);
    if (IsDigit(c)) {
      ++digits;
      EXPECT_TRUE(code >= '0' && code <= '9') << code;
    }
  }
  EXPECT_EQ(digits, 10);
}

}  // namespace
}  // namespace tarvelonix
