// The read-only opening: regular files only, never waited on, never written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>

#include "records/files.h"
#include "support/temp_folder.h"

namespace tarvelonix {
namespace {

using namespace tarvelonix::testing;

// The order of the members matters: console_ is built on input_ and output_, and files_ on
// console_ and errors_, so each must be declared after what it uses.
class FilesReadingTest : public ::testing::Test {
 protected:
  TempFolder folder_;
  std::istringstream input_;
  std::ostringstream output_;
  std::ostringstream errors_;
  Console console_{input_, output_, false};
  FileUnits files_{console_, errors_, CommandArguments()};
};

TEST_F(FilesReadingTest, OnlyARegularFileOpens) {
  // The pipe has no writer, so an ordinary blocking open for reading would hang here instead of
  // returning an error.
  ASSERT_EQ(mkfifo(folder_.PathOf("PIPE").c_str(), 0600), 0);
  ASSERT_EQ(mkdir(folder_.PathOf("FOLDER").c_str(), 0700), 0);
  folder_.WriteFile("A FILE", "x\r\n");
  struct Row {
    const char* name;
    IoErrorNumber result;
  };
  for (const Row& row :
       {Row{"A FILE", 0}, Row{"PIPE", InvalidRequest}, Row{"FOLDER", InvalidRequest},
        Row{"/dev/null", InvalidRequest}, Row{"NONE", FileNotFound}, Row{"", InvalidRequest}}) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(files_.OpenForReading(LedgerUnit, row.name), row.result);
  }
}

TEST_F(FilesReadingTest, ReadsByTheLineRulesAndRefusesToWrite) {
  // Covers three line ends: CR LF, a bare CR after which the rest is dropped up to the LF, and
  // code 1A, which ends the file. Lines shorter than the field come back padded to six.
  folder_.WriteFile("R.LED", "one\r\ntwo\rrest\nthree\x1a");
  ASSERT_EQ(files_.OpenForReading(LedgerUnit, "R.LED"), 0);
  TextField<6> line;
  std::string read;
  while (files_.ReadLine(LedgerUnit, line, true) == 0) read += std::string(line.View()) + "|";
  EXPECT_EQ(read, "one   |two   |three |");
  EXPECT_THROW(files_.WriteLine(LedgerUnit, "x"), FatalStop);
  files_.CloseAll();
  EXPECT_EQ(folder_.ReadFile("R.LED"), "one\r\ntwo\rrest\nthree\x1a");
}

// An extension and surrounding blanks do not hide a device name, but small letters, a longer word
// or a folder in front make it an ordinary one.
TEST(IsDeviceName, NamesTheOpeningBindsToADevice) {
  for (const char* name :
       {"CON", "USER", "ERR", "NUL", "PRN", "LPT1", "AUX", "COM1", "LINE", "CON.LED", " NUL "}) {
    EXPECT_TRUE(IsDeviceName(name)) << name;
  }
  for (const char* name : {"con", "CONS", "H.LED", "CON/H.LED", ""}) {
    EXPECT_FALSE(IsDeviceName(name)) << name;
  }
}

}  // namespace
}  // namespace tarvelonix
