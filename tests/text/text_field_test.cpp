/*
 * Checks the fixed-length text field and the byte rules around it: padding and cutting,
 * comparison, trimming, blanks and digits. A second group covers where typed UTF-8 may be cut so
 * that no character is split, first on the cut function alone and then through the console, which
 * reads a line into a field. Blank means the space character alone throughout; code 0 and tab are
 * ordinary bytes.
 */
#include "text/text_field.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "system/console.h"

namespace tarvelonix {
namespace {

TEST(TextField, StartsAsCodeZeroAndAssignCutsOrPads) {
  TextField<5> field;
  // The length is given because a view made from the bare literal would end at its first zero byte
  // and be empty.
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
  // The rest of the longer text against blanks, whichever side it is on.
  EXPECT_GT(CompareText("ENDX", "END"), 0);
  // A tab is code 9 and the blank filled in for the shorter text is 32, so the longer text comes
  // first here.
  EXPECT_LT(CompareText("END\t", "END"), 0);
  EXPECT_GT(CompareText("END", "END\t"), 0);
  // The fourth byte equals the filled-in blank, so the fifth decides, 32 against 233. The
  // comparison must not stop at the first blank.
  EXPECT_LT(CompareText("END", "END \xe9"), 0);
  EXPECT_EQ(CompareText("END   ", "END"), 0);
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
  // The counter is an int because a char could not reach 256 to end the loop. Codes from 128 up
  // become negative where char is signed, and IsDigit must refuse those too.
  for (int code = 0; code < 256; ++code) {
    const char c = static_cast<char>(code);
    if (IsDigit(c)) {
      ++digits;
      EXPECT_TRUE(code >= '0' && code <= '9') << code;
    }
  }
  // Ten hits, each within '0' to '9', mean that every digit was accepted and nothing else.
  EXPECT_EQ(digits, 10);
}

// Well-formed UTF-8 as the keyboard sends it: é (2 bytes), € (3), 😀 (4).
constexpr std::string_view E2 = "\xc3\xa9";
constexpr std::string_view Euro = "\xe2\x82\xac";
constexpr std::string_view Smile = "\xf0\x9f\x98\x80";

// Joining separate pieces keeps a hex escape apart from the letters after it: in one literal, an A
// following \xa9 would be read as a further hex digit.
std::string Join(std::initializer_list<std::string_view> parts) {
  std::string joined;
  for (std::string_view part : parts) joined += part;
  return joined;
}

TEST(WholeCharacterCut, KeepsACharacterWholeOrLeavesItOut) {
  // A field of 4 bytes; the text is what the typed line holds from its start.
  const struct {
    const char* why;
    std::string text;
    // Bytes kept of the text. A well-formed character that crosses the cut is dropped whole: AB
    // and a three-byte character fill bytes 1 to 5, so 2 are kept. Malformed sequences get no such
    // care and are cut at byte 4.
    std::size_t kept;
  } rows[] = {
      {"ASCII is cut at the field", "ABCDEFG", 4},
      {"a text that fits is not cut", "AB", 4},
      {"exactly the field's length", "ABCD", 4},
      {"a two-byte character ending at the cut stays", Join({"AB", E2, "X"}), 4},
      {"a two-byte character across the cut goes", Join({"ABC", E2}), 3},
      {"a three-byte character ending at the cut stays", Join({"A", Euro, "X"}), 4},
      {"a three-byte character, one byte in", Join({"ABC", Euro}), 3},
      {"a three-byte character, two bytes in", Join({"AB", Euro}), 2},
      {"a four-byte character filling the field stays", Join({Smile, "X"}), 4},
      {"a four-byte character, one byte in", Join({"ABC", Smile}), 3},
      {"a four-byte character, two bytes in", Join({"AB", Smile}), 2},
      {"a four-byte character, three bytes in", Join({"A", Smile}), 1},
      {"a character after a whole one", Join({E2, "A", Euro}), 3},
      {"a lone continuation byte is cut as a byte", "ABC\x80\x80", 4},
      {"continuation bytes with no lead are cut as bytes", "A\x80\x80\x80\x80", 4},
      {"a sequence cut short by the line's end", "ABC\xe2\x82", 4},
      {"a sequence broken by an ASCII byte", "ABC\xe2\x82Z", 4},
      {"an overlong two-byte form (C0)", "ABC\xc0\xaf", 4},
      {"an overlong two-byte form (C1)", "ABC\xc1\xbf", 4},
      {"an overlong three-byte form (E0 80)", "ABC\xe0\x80\xaf", 4},
      {"an overlong four-byte form (F0 80)", "ABC\xf0\x80\x80\xaf", 4},
      {"a surrogate (ED A0)", "ABC\xed\xa0\x80", 4},
      {"beyond U+10FFFF (F4 90)", "ABC\xf4\x90\x80\x80", 4},
      {"no lead byte above F4", "ABC\xf5\x80\x80\x80", 4},
      {"a lead byte followed by too many continuations", "AB\xc3\xa9\xa9", 4},
      {"the highest character, U+10FFFF", "ABC\xf4\x8f\xbf\xbf", 3},
      {"the last character before the surrogates, U+D7FF", "ABC\xed\x9f\xbf", 3},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(WholeCharacterCut(row.text, 4), row.kept);
  }
}

TEST(WholeCharacterCut, TypedLinesFillTheFieldWithBlanksAfterTheCut) {
  // Read through the console: the account name of a ledger and a code.
  std::istringstream input(Join({"CAF", E2,   " D",  E2,   "J\xc3\x80 VU ",
                                 E2,    "T",  E2,    " ",  Euro,
                                 Euro,  Euro, Euro,  "\n", "CH",
                                 Euro,  "K",  Smile, "\n", "ABCDEFGHIJ\n"}));
  std::ostringstream output;
  Console console(input, output, false);
  TextField<20> accountName;
  // The bytes up to and including the T come to 19, so the next two-byte character would need
  // bytes 20 and 21 of a 20-byte field. It is left out and one blank fills the last place.
  console.ReadTextField(accountName);
  EXPECT_EQ(accountName.View(), Join({"CAF", E2, " D", E2, "J\xc3\x80 VU ", E2, "T", " "}));
  TextField<7> code;
  // Starts at the second line, so what did not fit from the first is gone. CH, the three-byte
  // character and K make 6 bytes; the four-byte one would end at 10, past the field's 7, and a
  // blank takes its place.
  console.ReadTextField(code);
  EXPECT_EQ(code.View(), Join({"CH", Euro, "K", " "}));
  console.ReadTextField(code);
  EXPECT_EQ(code.View(), "ABCDEFG");  // ASCII byte for byte, the rest of the line passed over
}

}  // namespace
}  // namespace tarvelonix
