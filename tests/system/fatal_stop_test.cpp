/*
 * Checks what a fatal input or output error carries and the exact bytes printed for it.
 * FatalIoStop throws, and the tests catch the stop and either pass it to WriteFatalMessage with a
 * string stream or ask it for its number, statement and unit name. The wording is checked apart
 * from any throw, by calling IoErrorText for each number in a table. The tests share no state.
 */
#include "system/fatal_stop.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

namespace tarvelonix {
namespace {

// Only FatalStop is caught here, so another kind of exception fails the calling test. If nothing
// were thrown the result would be an empty string, which matches none of the expected messages.
std::string MessageOf(IoErrorNumber number, IoStatement statement, std::string_view unitName) {
  std::ostringstream errorOutput;
  try {
    FatalIoStop(number, statement, unitName);
  } catch (const FatalStop& stop) {
    WriteFatalMessage(errorOutput, stop);
  }
  return errorOutput.str();
}

TEST(FatalStop, EndOfConsoleInputMessageExactly) {
  EXPECT_EQ(MessageOf(EndOfFile, IoStatement::Read, "CON"),
            "\r\nrun-time error F6501: READ(CON)\r\n- end of file encountered\r\n");
}

TEST(FatalStop, MessageNamesStatementAndUnit) {
  const struct {
    IoErrorNumber number;
    IoStatement statement;
    std::string_view unit;
    std::string_view message;
  } rows[] = {
      {CharactersAfterNumber, IoStatement::Read, "internal",
       "\r\nrun-time error F6103: READ(internal)\r\n"
       "- unexpected characters after number in amount\r\n"},
      {DiskFull, IoStatement::Write, "LEDGER.TXT",
       "\r\nrun-time error F6422: WRITE(LEDGER.TXT)\r\n- disk full\r\n"},
      {FileNotFound, IoStatement::Open, "GONE.TXT",
       "\r\nrun-time error F6416: OPEN(GONE.TXT)\r\n- file not found\r\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.message));
    EXPECT_EQ(MessageOf(row.number, row.statement, row.unit), row.message);
  }
}

TEST(FatalStop, CarriesNumberStatementAndWholeFileName) {
  const std::string longName(81, 'N');  // the longest name an opening uses
  try {
    FatalIoStop(WriteRefused, IoStatement::Write, longName);
    // Without this line a call that came back would pass the test, since the checks all stand in
    // the handler.
    FAIL() << "FatalIoStop returned";
  } catch (const FatalStop& stop) {
    EXPECT_EQ(stop.Number(), WriteRefused);
    EXPECT_EQ(stop.Statement(), IoStatement::Write);
    EXPECT_EQ(stop.UnitName(), longName);
  }
}

// Every number the run can meet has words of its own, not the catch-all.
TEST(FatalStop, EveryNumberHasItsOwnText) {
  const struct {
    IoErrorNumber number;
    std::string_view text;
  } rows[] = {
      {SecondPointBeforeDigit, "second decimal point before any digit in amount"},
      {CharactersAfterNumber, "unexpected characters after number in amount"},
      {AmountOutOfRange, "amount out of range"},
      {UnknownStatusWord, "status must be OLD or NEW"},
      {InvalidRequest, "invalid file name or request"},
      {AccessDenied, "access denied or file locked"},
      {FileAlreadyExists, "file already exists"},
      {FileNotFound, "file not found"},
      {TooManyOpenFiles, "too many open files"},
      {WriteRefused, "write refused by the system"},
      {DiskFull, "disk full"},
      {ReadFailed, "read failed"},
      {EndOfFile, "end of file encountered"},
  };
  // Two rows with the same text would fall together into one entry, leaving fewer than the 13 the
  // table has. The views point at string literals, so they stay valid.
  std::set<std::string_view> texts;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.number);
    EXPECT_EQ(IoErrorText(row.number), row.text);
    texts.insert(row.text);
  }
  EXPECT_EQ(texts.size(), std::size(rows));
  // Zero is in no row above and gets the general text.
  EXPECT_EQ(IoErrorText(0), "input or output failure");
}

}  // namespace
}  // namespace tarvelonix
