/*
 * Checks how a typed date is brought into the stored form of eight characters, or refused and read
 * again. DateRead plays the caller: it reads the first line, and ReadEntryDate works on that field
 * and reads more lines only after a refusal. Only the form is judged, so 13/45/89 passes. A
 * refusal shows the typed text, in some cases after a code line, and the date reaches the caller
 * only once a whole line is good.
 */
#include "checks/entry_date.h"

#include <gtest/gtest.h>

#include <string>

#include "support/redirected_run.h"
#include "system/fatal_stop.h"

namespace tarvelonix {
namespace {

using namespace std::string_literals;
using testing::RedirectedRun;
using testing::ShownLines;

struct DateRead {
  explicit DateRead(std::string typedLines) : typed(std::move(typedLines)) {
    // A marker no date can produce, so a test can see whether the caller's date was touched.
    entryDate.Assign("--------");
    typed.console.ReadTextField(text);  // the caller's read of the date question
  }

  void Read() { ReadEntryDate(typed.console, text, entryDate); }

  RedirectedRun typed;
  InputField text;
  EntryDate entryDate;
};

// The error line shows the typed text in all its ten characters.
std::string DateError(std::string_view code, std::string_view typedText) {
  // Going through InputField brings the text to ten characters, as the error line shows it: END
  // gets seven blanks.
  const std::string line = "          Error in date." + std::string(InputField(typedText).View()) +
                           " Re-enter date now.";
  // An empty code stands for no code line at all, not for an empty one.
  return code.empty() ? ShownLines({" ", " ", line}) : ShownLines({code, " ", " ", line});
}

// Fields are found by position. In 12311989 the month is 12, the 3 is passed over as a separator,
// the day is 11, the 9 is passed over and the year is 89. In 12/3/9 the short day moves the year
// to position 6, and both get a leading zero.
TEST(EntryDate, WellFormedDates) {
  const struct {
    std::string typed;
    std::string_view entryDate;
  } rows[] = {
      {"12/31/89", "12/31/89"},
      {"1/2/89", "01/02/89"},
      {"1-2-89", "01/02/89"},
      {"1.2.89", "01/02/89"},
      {"1 2 89", "01/02/89"},
      {"12/3/9", "12/03/09"},
      {"1/23/4", "01/23/04"},
      {"12311989", "12/11/89"},  // positions 3 and 6 are passed over unseen
      {"02/30/89", "02/30/89"},
      {"13/45/89", "13/45/89"},
      {"00/00/00", "00/00/00"},
      {"12/31/1989", "12/31/19"},
      {"1/2/89xyz tail", "01/02/89"},
      {"1\t2\t89", "01/02/89"},
      // Any byte separates, zero and above 127 included (octal escapes).
      {"1\0002\00089"s, "01/02/89"},
      {"1\3772\20089", "01/02/89"},
      {"12\27131\27189", "12/31/89"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.typed);
    DateRead date(row.typed + "\r\nEND\r\n");
    date.Read();
    EXPECT_EQ(date.entryDate.View(), row.entryDate);
    EXPECT_TRUE(date.text.IsBlank());
    // A good date uses up no line beyond its own, not even one holding a command word.
    EXPECT_EQ(date.typed.Unread(), "END\r\n");
    EXPECT_EQ(date.typed.Shown(), "");
  }
}

// No code is shown when the first character is no digit. Otherwise the code goes with the place
// where a digit was missing: 10 and 20 for a day due at position 4 or 3, and 30, 40 and 50 for a
// year due at position 7, 6 or 5.
TEST(EntryDate, MalformedDatesAndTheirCodes) {
  const struct {
    std::string typed;
    std::string_view code;
  } rows[] = {
      {" 1/2/89", ""},  // a leading blank
      {"", ""},
      {"x1/2/89", ""},
      {"\2711/2/89", ""},  // 0xB9 is no digit: bytes are compared unsigned
      {"\0001/2/89"s, ""},
      {"12/x/89", "10"},
      {"12//89", "10"},
      {"1/x/89", "20"},
      {"1/\xb9/89", "20"},
      {"123189", "30"},  // the year would start at position 7, which is blank
      {"12/31/x9", "30"},
      {"12/3/x9", "40"},
      {"1/23/x", "40"},
      {"1/2/x", "50"},
      {"1/2/", "50"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.typed);
    DateRead date(row.typed + "\r\n7/4/76\r\n");
    date.Read();
    EXPECT_EQ(date.entryDate.View(), "07/04/76");
    EXPECT_TRUE(date.text.IsBlank());
    EXPECT_EQ(date.typed.Shown(), DateError(row.code, row.typed));
  }
}

// The expected bytes are written out here, independent of DateError. Four of the five blanks after
// 1/x/89 fill the field to ten characters; the fifth belongs to the message.
TEST(EntryDate, ErrorLineShowsTheWholeTypedText) {
  DateRead date("1/x/89\r\n1/2/89\r\n");
  date.Read();
  EXPECT_EQ(date.typed.Shown(),
            "20\r\n \r\n \r\n          Error in date.1/x/89     Re-enter date now.\r\n");
}

// Neither word begins with a digit, so each is refused without a code line, and reading goes on
// until 12/31/89.
TEST(EntryDate, EndAfterAnErrorIsOnlyAMalformedDate) {
  DateRead date("1/x/89\r\nEND\r\nWRITE\r\n12/31/89\r\n");
  date.Read();
  EXPECT_EQ(date.entryDate.View(), "12/31/89");
  EXPECT_EQ(date.typed.Shown(),
            "20\r\n \r\n \r\n          Error in date.1/x/89     Re-enter date now.\r\n"
            " \r\n \r\n          Error in date.END        Re-enter date now.\r\n"
            " \r\n \r\n          Error in date.WRITE      Re-enter date now.\r\n");
}

TEST(EntryDate, EndOfConsoleInputWhileReadingAgainStopsTheRun) {
  // The third ending holds a complete date before byte 0x1A; it must still count as the end of
  // input, not as an answer.
  for (const std::string& rest : {""s, "\x1a\r\n"s, "1/2/89\x1a\r\n"s}) {
    SCOPED_TRACE(rest);
    DateRead date("12/31/x9\r\n" + rest);
    try {
      date.Read();
      ADD_FAILURE() << "the run went on after the console input ended";
    } catch (const FatalStop& stop) {
      EXPECT_EQ(stop.Number(), EndOfFile);
      EXPECT_EQ(stop.UnitName(), "CON");
    }
    // The month and day already taken from the bad text never reach the caller.
    EXPECT_EQ(date.entryDate.View(), "--------");
    EXPECT_EQ(date.typed.Shown(), DateError("30", "12/31/x9"));
  }
}

// The two field helpers count positions from 1 and touch only their three.
TEST(EntryDate, FieldHelpersWriteOnlyTheirPositions) {
  const InputField text("12/3/9");
  EntryDate entryDate("abcdefgh");
  // Positions 1 to 3 become 12 and a slash, while d to h stay.
  CopyDateField(text, entryDate, 1, 2, 3);
  EXPECT_EQ(entryDate.View(), "12/defgh");
  // The single digit 3 at position 4 lands at 5 behind a zero, with a slash at 6, so g and h stay.
  PadDateField(text, entryDate, 4, 5, 6);
  EXPECT_EQ(entryDate.View(), "12/03/gh");
}

}  // namespace
}  // namespace tarvelonix
