// The bank file's bytes through the system-call seam: a read that fails part
// way is told as such, an interrupted or not-yet-ready read is taken again,
// and a failure stops the file for good.
#include "bank/bank_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "support/temp_folder.h"

namespace tarvelonix {
namespace {

int readsDone = 0;
int failAtRead = 0;
int failWith = 0;

ssize_t FailingRead(int fd, void* data, std::size_t size) {
  if (++readsDone == failAtRead) {
    errno = failWith;
    return -1;
  }
  // One byte at a time, so that the file takes many reads.
  return RealSystemCalls().read(fd, data, size == 0 ? 0 : 1);
}

TEST(BankFile, AReadFailingPartWayIsToldAndKeepsNothing) {
  const testing::TempFolder folder;
  folder.WriteFile("B.csv", "Date,Amount\n2024-03-01,1\n");
  SystemCalls calls = RealSystemCalls();
  calls.read = FailingRead;
  const auto file = std::make_unique<BankFileBytes>();
  struct Case {
    const char* name;
    int failAt;
    int error;
    bool failed;
  };
  const Case cases[] = {
      {"an I/O error after five bytes", 6, EIO, true},
      {"an interrupted read is taken again", 3, EINTR, false},
      {"a read not ready is waited for", 4, EAGAIN, false},
      {"no fault", 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    readsDone = 0;
    failAtRead = c.failAt;
    failWith = c.error;
    ASSERT_FALSE(file->Open(calls, folder.PathOf("B.csv").c_str()).failed);
    std::string bytes;
    bool stopped = false;
    for (;;) {
      const std::optional<std::string_view> piece = file->NextBytes();
      if (!piece) stopped = true;
      if (!piece || piece->empty()) break;
      bytes.append(*piece);
    }
    const BankFileRead& read = file->Failure();
    EXPECT_EQ(stopped, c.failed);
    EXPECT_EQ(read.failed, c.failed);
    EXPECT_EQ(read.failedPartWay, c.failed);
    if (c.failed) {
      EXPECT_EQ(read.reason, "cannot read: Input/output error");
      // Once failed, the file gives nothing more.
      EXPECT_FALSE(file->NextBytes());
    } else {
      EXPECT_EQ(bytes, "Date,Amount\n2024-03-01,1\n");
    }
  }
}

}  // namespace
}  // namespace tarvelonix
