// The read-only opening: regular files only, never waited on, never written.
#include "system/files_fixture.h"

namespace tarvelonix::testing {
namespace {

// PIPE has no writer, so an opening that waited for one would hang this test instead of failing an
// expectation.
TEST_F(FilesTest, OpenForReadingTakesOnlyARegularFile) {
  ASSERT_EQ(::mkfifo("PIPE", 0600), 0);
  ASSERT_EQ(::mkdir("FOLDER", 0700), 0);
  WriteFile("A FILE", "x\r\n");
  const auto files = MakeUnits();
  // The count is taken once the units exist, so that descriptors they may hold themselves belong
  // to the baseline.
  const int descriptors = OpenDescriptors();
  struct Row {
    const char* name;
    IoErrorNumber result;
  };
  for (const Row& row : {Row{"PIPE", InvalidRequest}, Row{"FOLDER", InvalidRequest},
                         Row{"/dev/null", InvalidRequest}, Row{"NONE", FileNotFound},
                         Row{"", InvalidRequest}, Row{"A FILE", 0}}) {
    SCOPED_TRACE(row.name);
    // The rows share one unit, and the good file comes last because its descriptor stays open and
    // would raise the count for rows after it.
    EXPECT_EQ(files->OpenForReading(LedgerUnit, row.name).Number(), row.result);
    // A refused name leaves nothing open; the one file holds one descriptor.
    EXPECT_EQ(OpenDescriptors(), descriptors + (row.result == 0 ? 1 : 0));
  }
  files->CloseAll();
  EXPECT_EQ(OpenDescriptors(), descriptors);
}

TEST_F(FilesTest, OpenForReadingReadsByTheLineRulesAndNeverWrites) {
  // A lone CR ends "two" and passes over "rest" up to the LF. The Ctrl-Z at the very end is no
  // content, so the last line is "three".
  const std::string bytes = "one\r\ntwo\rrest\nthree\x1a";
  WriteFile("R.LED", bytes);
  const auto files = MakeUnits();
  ASSERT_EQ(files->OpenForReading(LedgerUnit, "R.LED").Number(), 0);
  // Six characters pad the short lines with blanks, so "one" comes back as "one   ".
  TextField<6> line;
  std::string read;
  while (files->ReadLine(LedgerUnit, line, true)) read += std::string(line.View()) + "|";
  EXPECT_EQ(read, "one   |two   |three |");
  EXPECT_EQ(StopOf([&] { files->WriteLine(LedgerUnit, "x"); }).Number(), WriteRefused);
  files->CloseAll();
  EXPECT_EQ(ReadFile("R.LED"), bytes);
  EXPECT_EQ(Entries(), std::vector<std::string>{"R.LED"});
}

TEST(IsDeviceName, NamesTheOpeningBindsToADevice) {
  for (const char* name :
       {"CON", "USER", "ERR", "NUL", "PRN", "LPT1", "AUX", "COM1", "LINE", "CON.LED", " NUL "}) {
    EXPECT_TRUE(IsDeviceName(name)) << name;
  }
  // Lower case, an extra letter, a device name used only as extension or folder, and no name at
  // all are no devices.
  for (const char* name : {"con", "CONS", "H.LED", "CON/H.LED", ""}) {
    EXPECT_FALSE(IsDeviceName(name)) << name;
  }
}

}  // namespace
}  // namespace tarvelonix::testing
