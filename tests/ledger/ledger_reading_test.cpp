#include "ledger/ledger_reading.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>

#include "support/sample_ledgers.h"
#include "support/scripted_run.h"
#include "system/files_fixture.h"

namespace tarvelonix {
namespace {

using namespace tarvelonix::testing;

struct Tables {
  LineBuffer buffer;
  EntryTable entries;
  RunningTotals totals;
};

// A ledger read through the read-only opening, the way the export reads it.
class LedgerReadingTest : public FilesTest {
 protected:
  // Each call overwrites R.LED and replaces tables_, so one row of a test never sees values left
  // by the row before. The opening is checked with EXPECT because an ASSERT can only stand in a
  // function returning void.
  std::optional<LedgerRefusal> Read(const std::vector<std::string>& lines) {
    WriteFile("R.LED", CrLfLines(lines));
    EXPECT_EQ(files_->OpenForReading(LedgerUnit, "R.LED").Number(), 0);
    tables_ = std::make_unique<Tables>();
    return ReadLedger(*files_, LedgerUnit, tables_->buffer, tables_->entries, tables_->totals);
  }

  static std::string Text(const LedgerRefusal& refusal) {
    std::string text;
    for (std::size_t i = 0; i < refusal.LineCount(); ++i) {
      const RefusalLine line = refusal.Line(i);
      text += std::to_string(line.blankLinesBefore) + "|" + std::string(line.text) +
              std::string(line.field) + "\n";
    }
    return text;
  }

  std::unique_ptr<FileUnits> files_ = MakeUnits();
  std::unique_ptr<Tables> tables_;
};

TEST_F(LedgerReadingTest, ValuesComeBackAndNothingIsShown) {
  ASSERT_FALSE(Read(HouseholdLedgerLines()).has_value());
  EXPECT_EQ(tables_->buffer.lineCount, 15);
  // balance[0] holds the opening 500.00 and the three entries take 1 to 3, hence 4 here. 500.00 -
  // 45.50 + 1250.00 - 304.75 gives 1399.75, and the debits 45.50 + 304.75 give 350.25. These
  // amounts are exact in binary, so the floats can be compared for equality.
  EXPECT_EQ(tables_->entries.nextEntry, 4);
  EXPECT_EQ(tables_->entries.balance[0], 500.0f);
  EXPECT_EQ(tables_->entries.balance[3], 1399.75f);
  EXPECT_EQ(tables_->totals.totalDebits, 350.25f);
  EXPECT_EQ(shown.str(), "");
  EXPECT_EQ(errors.str(), "");
}

TEST_F(LedgerReadingTest, RefusalsCarryTheDialoguesLinesAndBlankLines) {
  struct Row {
    const char* why;
    std::string lastEntry;  // line 12 of the household ledger
    std::string lines;      // blank lines before, then the text of each line
  };
  const Row rows[] = {
      {"a code of neither kind", EntryLineText("01/12/89", "X1002  ", "       .00", "    304.75"),
       "2|Transaction no.does not begin with D or C.\n"
       "1|Correct trans no. on date: 01/12/89\n"},
      {"a letter in an amount", EntryLineText("01/12/89", "D1002  ", "       .00", "    3O4.75"),
       "2|Error found in file.\n"
       "0|Non-numerical character.\n"
       "0|Check file and correct.\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    std::vector<std::string> lines = HouseholdLedgerLines();
    lines[11] = row.lastEntry;
    const std::optional<LedgerRefusal> refusal = Read(lines);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(Text(*refusal), row.lines);
  }
}

TEST_F(LedgerReadingTest, ARefusalOutlivesTheTablesItWasReadFrom) {
  std::vector<std::string> lines = HouseholdLedgerLines();
  // The small c is enough for a refusal: the first letter of a code is compared with its case.
  lines[10] = EntryLineText("01/09/89", "cDEP1  ", "   1250.00", "       .00");
  std::optional<LedgerRefusal> refusal = Read(lines);
  ASSERT_TRUE(refusal.has_value());
  // The tables and then the original go away before the copy is read; a field that merely pointed
  // into either would be left dangling.
  tables_.reset();
  const LedgerRefusal copy = *refusal;
  refusal.reset();
  EXPECT_EQ(copy.Line(1).field, "01/09/89");
}

TEST_F(LedgerReadingTest, ALedgerAnotherRunHoldsIsReadWithoutItsLock) {
  WriteFile("H.LED", CrLfLines(HouseholdLedgerLines()));
  const auto holder = MakeUnits();
  ASSERT_EQ(holder->OpenByName(LedgerUnit, "H.LED", "OLD", OpenFailures::Returned).Number(), 0);
  ASSERT_EQ(files_->OpenForReading(LedgerUnit, "H.LED").Number(), 0);
  auto tables = std::make_unique<Tables>();
  EXPECT_FALSE(ReadLedger(*files_, LedgerUnit, tables->buffer, tables->entries, tables->totals));
  EXPECT_EQ(tables->entries.nextEntry, 4);
  // And the reader took no lock of its own: a second dialogue run is only kept
  // out by the first.
  holder->CloseAll();
  const auto next = MakeUnits();
  // Opened again so that the reader has the ledger open at the moment the next run asks for it.
  ASSERT_EQ(files_->OpenForReading(LedgerUnit, "H.LED").Number(), 0);
  EXPECT_EQ(next->OpenByName(LedgerUnit, "H.LED", "OLD", OpenFailures::Returned).Number(), 0);
}

// With findings the reading goes on past each fault and names them all, by
// line and columns, while the refusal it returns is still the old road's.
TEST_F(LedgerReadingTest, FindingsNameEveryFaultAndTheRefusalStaysTheFirst) {
  struct Row {
    const char* why;
    std::function<void(std::vector<std::string>&)> edit;
    std::string found;  // each finding as kind:line:first-last, kinds by their FindingKind number
  };
  const Row rows[] = {
      {"an amount, then a code: the code is told first",
       [](std::vector<std::string>& l) {
         l[9].replace(47, 1, "-");
         l[11][18] = 'x';
       },
       "3:12:19-19 6:10:48-48 "},
      {"a balance with two points, a missing TOTALS line",
       [](std::vector<std::string>& l) {
         l[4].replace(57, 10, "  5.00.00 ");
         l.back() = ". ";
       },
       "1:5:58-67 4:15:21-26 "},
      {"a line too many, and a letter in a credit",
       [](std::vector<std::string>& l) {
         l.insert(l.begin() + 9, 486, l[9]);
         l[10 + 486].replace(31, 1, "l");
       },
       "0:501:0-0 4:500:21-26 5:497:32-32 "},
      {"four lines only", [](std::vector<std::string>& l) { l.resize(4); }, "2:5:58-58 "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    std::vector<std::string> lines = HouseholdLedgerLines();
    row.edit(lines);
    // Read without findings, to have the plain refusal that the second reading must repeat.
    const std::optional<LedgerRefusal> first = Read(lines);
    ASSERT_TRUE(first.has_value());
    WriteFile("R.LED", CrLfLines(lines));
    ASSERT_EQ(files_->OpenForReading(LedgerUnit, "R.LED").Number(), 0);
    auto tables = std::make_unique<Tables>();
    auto findings = std::make_unique<LedgerFindings>();
    const std::optional<LedgerRefusal> refusal = ReadLedger(
        *files_, LedgerUnit, tables->buffer, tables->entries, tables->totals, findings.get());
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(Text(*refusal), Text(*first));
    std::string found;
    for (std::size_t f = 0; f < findings->Count(); ++f) {
      const LedgerFinding& finding = (*findings)[f];
      found += std::to_string(static_cast<int>(finding.kind)) + ":" + std::to_string(finding.line) +
               ":" + std::to_string(finding.firstColumn) + "-" +
               std::to_string(finding.lastColumn) + " ";
      // Every finding has to carry a refusal of its own; the first one's is dereferenced below.
      ASSERT_TRUE(finding.refusal.has_value());
    }
    EXPECT_EQ(found, row.found);
    EXPECT_EQ(Text(*(*findings)[0].refusal), Text(*first));
  }
}

// The bytes every read and pread of the reading brought in, whatever the file's size.
std::size_t bytesRead = 0;

const SystemCalls& CountingCalls() {
  static const SystemCalls calls = [] {
    SystemCalls counting = RealSystemCalls();
    counting.read = [](int fd, void* data, std::size_t size) -> ssize_t {
      const ssize_t got = ::read(fd, data, size);
      if (got > 0) bytesRead += static_cast<std::size_t>(got);
      return got;
    };
    counting.pread = [](int fd, void* data, std::size_t size, off_t offset) -> ssize_t {
      const ssize_t got = ::pread(fd, data, size, offset);
      if (got > 0) bytesRead += static_cast<std::size_t>(got);
      return got;
    };
    return counting;
  }();
  return calls;
}

// Only 501 lines of 80 columns can ever matter: a sparse file of a terabyte
// is read no further than the lines that matter and one bounded look at the
// end of its data (its trailing holes are NUL bytes, no content, and left
// unread), and a line that runs on is refused, not read to its end.
TEST_F(LedgerReadingTest, ReadingStopsOnceTheLinesThatCanMatterAreSeen) {
  constexpr off_t Terabyte = off_t{1} << 40;
  const std::string household = CrLfLines(HouseholdLedgerLines());
  const std::string tooLong =
      "2|Error found in file.\n0|A line longer than a ledger can hold.\n0|Check file and "
      "correct.\n";
  struct Row {
    const char* why;
    std::string text;     // the file's first bytes
    off_t size;           // then holes, which read as NUL bytes, up to this size
    std::string last;     // the file's last bytes, after the holes
    std::string refusal;  // empty: the household ledger, read whole
  };
  const Row rows[] = {
      {"a terabyte of holes", "", Terabyte, "",
       "2|Error found in file.\n0|Non-numerical character.\n0|Check file and correct.\n"},
      {"a ledger, then a terabyte of holes", household, Terabyte, "", ""},
      // NUL bytes that are data are looked back over no further than the bound.
      {"a ledger, then NUL bytes the look-back covers",
       household + std::string(EndMarkLookBack - 1, '\0'), 0, "", ""},
      // One NUL byte more, and the first of them is read as a line: the
      // separator before it is then taken for an entry without a code.
      {"a ledger, then NUL bytes just past the look-back",
       household + std::string(EndMarkLookBack + 1, '\0'), 0, "",
       "2|Transaction no.does not begin with D or C.\n1|Correct trans no. on date:         \n"},
      {"one line from the first byte of a terabyte to its last", "x", Terabyte, "y", tooLong},
      // The line end after a CR runs to the next LF: no further than a line may.
      {"a ledger, a CR, then a terabyte", household + "X\r", Terabyte, "Z", tooLong},
      {"600 empty lines, then a terabyte", std::string(600, '\n'), Terabyte, "Z",
       "2|Error found in file.\n0|More lines than a ledger can hold.\n0|Check file and "
       "correct.\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    WriteFile("S.LED", row.text);
    if (row.size > 0) {
      if (::truncate("S.LED", row.size - static_cast<off_t>(row.last.size())) != 0) {
        GTEST_SKIP() << "this file system keeps no sparse file of " << row.size << " bytes";
      }
      std::ofstream end("S.LED", std::ios::binary | std::ios::app);
      end << row.last;
    }
    auto files = MakeUnits({}, CountingCalls());
    ASSERT_EQ(files->OpenForReading(LedgerUnit, "S.LED").Number(), 0);
    auto tables = std::make_unique<Tables>();
    bytesRead = 0;
    const std::optional<LedgerRefusal> refusal =
        ReadLedger(*files, LedgerUnit, tables->buffer, tables->entries, tables->totals);
    EXPECT_EQ(refusal ? Text(*refusal) : "", row.refusal);
    if (row.refusal.empty()) {
      EXPECT_EQ(tables->entries.nextEntry, 4);
    }
    EXPECT_LE(bytesRead, row.text.size() + LongestLineBytes + EndMarkLookBack + FileReadBufferSize);
  }
  // A system that cannot tell where data ends has its holes read as NUL
  // bytes, within the same bounds: the run of them is then a line too long.
  WriteFile("S.LED", household);
  ASSERT_EQ(::truncate("S.LED", Terabyte), 0);
  SystemCalls blind = CountingCalls();
  blind.lseek = [](int fd, off_t offset, int whence) -> off_t {
    if (whence == SEEK_DATA || whence == SEEK_HOLE) {
      errno = EINVAL;
      return -1;
    }
    return ::lseek(fd, offset, whence);
  };
  auto files = MakeUnits({}, blind);
  ASSERT_EQ(files->OpenForReading(LedgerUnit, "S.LED").Number(), 0);
  auto tables = std::make_unique<Tables>();
  bytesRead = 0;
  const std::optional<LedgerRefusal> refusal =
      ReadLedger(*files, LedgerUnit, tables->buffer, tables->entries, tables->totals);
  EXPECT_EQ(refusal ? Text(*refusal) : "", tooLong);
  EXPECT_LE(bytesRead, household.size() + LongestLineBytes + EndMarkLookBack + FileReadBufferSize);
}

// A line that runs on is refused where the check names it, with the file
// as short as the lines before it; a line of the longest length taken is
// still read.
TEST_F(LedgerReadingTest, LineThatRunsOnIsFoundOnItsLineAndTheLongestTakenIsRead) {
  struct Row {
    const char* why;
    std::size_t extra;  // characters put at the end of line 3
    std::string found;
  };
  const Row rows[] = {
      {"the longest line taken", LongestLineBytes - 2 - 29, ""},
      {"one byte more", LongestLineBytes - 1 - 29, "7:3:0-0 2:5:58-58 "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    std::vector<std::string> lines = HouseholdLedgerLines();
    ASSERT_EQ(lines[2].size(), 29u);
    lines[2] += std::string(row.extra, 'x');
    WriteFile("R.LED", CrLfLines(lines));
    ASSERT_EQ(files_->OpenForReading(LedgerUnit, "R.LED").Number(), 0);
    auto tables = std::make_unique<Tables>();
    auto findings = std::make_unique<LedgerFindings>();
    (void)ReadLedger(*files_, LedgerUnit, tables->buffer, tables->entries, tables->totals,
                     findings.get());
    std::string found;
    for (std::size_t f = 0; f < findings->Count(); ++f) {
      const LedgerFinding& finding = (*findings)[f];
      found += std::to_string(static_cast<int>(finding.kind)) + ":" + std::to_string(finding.line) +
               ":" + std::to_string(finding.firstColumn) + "-" +
               std::to_string(finding.lastColumn) + " ";
    }
    EXPECT_EQ(found, row.found);
  }
}

}  // namespace
}  // namespace tarvelonix
