#include "system/fatal_stop.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

namespace tarvelonix {
namespace {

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
  EXPECT_EQ(
      MessageOf(EndOfFile, IoStatement::Read, "CON"),
      "\r\nrun-time error F6501: READ(CON)\r\n- " + std::string(IoErrorText(EndOfFile)) + "\r\n");
}

TEST(FatalStop, MessageNamesStatementAndUnit) {
  const struct {
    IoErrorNumber number;
    IoStatement statement;
    std::string_view unit;
    std::string_view firstLine;
  } rows[] = {
      {CharactersAfterNumber, IoStatement::Read, "internal",
       "run-time error F6103: READ(internal)"},
      {DiskFull, IoStatement::Write, "LEDGER.TXT", "run-time error F6422: WRITE(LEDGER.TXT)"},
      {FileNotFound, IoStatement::Open, "GONE.TXT", "run-time error F6416: OPEN(GONE.TXT)"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.firstLine));
    EXPECT_EQ(MessageOf(row.number, row.statement, row.unit),
              "\r\n" + std::string(row.firstLine) + "\r\n- " +
                  std::string(IoErrorText(row.number)) + "\r\n");
  }
}

TEST(FatalStop, CarriesNumberStatementAndWholeFileName) {
  const std::string longName(81, 'N');  // the longest name an opening uses
  try {
    FatalIoStop(WriteRefused, IoStatement::Write, longName);
    FAIL() << "FatalIoStop returned";
  } catch (const FatalStop& stop) {
    EXPECT_EQ(stop.Number(), WriteRefused);
    EXPECT_EQ(stop.Statement(), IoStatement::Write);
    EXPECT_EQ(stop.UnitName(), longName);
  }
}

// Every number the run can meet has words of its own, not the catch-all.
TEST(FatalStop, EveryNumberHasItsOwnText) {
  const IoErrorNumber numbers[] = {SecondPointBeforeDigit,
                                   CharactersAfterNumber,
                                   AmountOutOfRange,
                                   UnknownStatusWord,
                                   InvalidRequest,
                                   AccessDenied,
                                   FileAlreadyExists,
                                   FileNotFound,
                                   TooManyOpenFiles,
                                   WriteRefused,
                                   DiskFull,
                                   ReadFailed,
                                   EndOfFile};
  const std::string_view catchAll = IoErrorText(0);
  std::set<std::string_view> texts;
  for (const IoErrorNumber number : numbers) {
    SCOPED_TRACE(number);
    const std::string_view text = IoErrorText(number);
    EXPECT_FALSE(text.empty());
    EXPECT_NE(text, catchAll);
    EXPECT_EQ(text.find_first_of("\r\n"), std::string_view::npos);
    texts.insert(text);
  }
  EXPECT_EQ(texts.size(), std::size(numbers));
}

}  // namespace
}  // namespace tarvelonix
