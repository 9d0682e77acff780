/*
 * Checks the search for a ledger's recovery copies against real files, links and folders, and then
 * against counted system calls. The tests lay out a folder, give the copies fixed times through
 * SetTime where order matters, and compare the list from Found with the expected one. Ledger names
 * are mostly relative, so they resolve against the current directory. The counting test passes a
 * table of calls that tallies into the global counts, which has to be cleared before each search
 * whose numbers are checked.
 */
#include "system/recovery_copies.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace tarvelonix {
namespace {

using testing::TempFolder;

// Sets access and modification time alike, with zero nanoseconds, so two files given the same
// second tie exactly. The flag makes a symbolic link take the time itself instead of its target. A
// failed ASSERT here leaves only this helper, and the calling test runs on.
void SetTime(const TempFolder& folder, const std::string& name, time_t seconds) {
  const timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, folder.PathOf(name).c_str(), times, AT_SYMLINK_NOFOLLOW), 0)
      << name;
}

// Runs the search into a local array and returns the paths in the order the search gave them. The
// array holds MaxRecoveryCopies entries, so room must not be larger than that.
std::vector<std::string> Found(const SystemCalls& calls, std::string_view ledger,
                               std::size_t room = MaxRecoveryCopies) {
  std::array<RecoveryCopy, MaxRecoveryCopies> copies;
  const std::size_t count = FindRecoveryCopies(calls, ledger, copies.data(), room);
  std::vector<std::string> paths;
  for (std::size_t c = 0; c < count; ++c) {
    paths.emplace_back(copies[c].Path());
    // The path must also end in a zero byte right after its length, so that it can be used as a C
    // string. EXPECT lets the remaining copies be checked after a failure.
    EXPECT_EQ(copies[c].path[copies[c].length], '\0') << paths.back();
  }
  return paths;
}

// The calls the search makes, counted.
struct Counts {
  int opendir = 0;
  int readdir = 0;
  int closedir = 0;
  int lstat = 0;
  // A switch and not a tally: while it is set, the replaced opendir fails. Assigning {} to counts
  // turns it off together with clearing the numbers.
  bool refuseFolder = false;
};
// The replaced calls are lambdas that capture nothing, so they can reach the tallies only through
// an object with static lifetime.
Counts counts;

// Starts from the real table and replaces four entries; the others stay real. Each replacement
// counts first and then hands on, so calls that fail are counted too.
SystemCalls CountingCalls() {
  SystemCalls calls = RealSystemCalls();
  calls.opendir = [](const char* path) -> DIR* {
    ++counts.opendir;
    if (counts.refuseFolder) {
      // Gives what opendir reports for a folder without read permission, whatever rights the user
      // running the test has. The real folder is never opened on this path.
      errno = EACCES;
      return nullptr;
    }
    return RealSystemCalls().opendir(path);
  };
  calls.readdir = [](DIR* folder) {
    ++counts.readdir;
    return RealSystemCalls().readdir(folder);
  };
  calls.closedir = [](DIR* folder) {
    ++counts.closedir;
    return RealSystemCalls().closedir(folder);
  };
  calls.lstat = [](const char* path, struct stat* status) {
    ++counts.lstat;
    return RealSystemCalls().lstat(path, status);
  };
  return calls;
}

// Ten copies whose times do not follow their numbers: the newest is the
// highest number, the oldest the unnumbered one, and the rest shuffled.
const std::vector<std::pair<std::string, time_t>> TenCopies = {
    {"H.LED.unsaved", 1000000000},   {"H.LED.unsaved.1", 1000000500},
    {"H.LED.unsaved.2", 1000000300}, {"H.LED.unsaved.3", 1000000800},
    {"H.LED.unsaved.4", 1000000100}, {"H.LED.unsaved.5", 1000000700},
    {"H.LED.unsaved.6", 1000000200}, {"H.LED.unsaved.7", 1000000850},
    {"H.LED.unsaved.8", 1000000400}, {"H.LED.unsaved.9", 1000000900}};
const std::vector<std::string> TenNewestFirst = {
    "H.LED.unsaved.9", "H.LED.unsaved.7", "H.LED.unsaved.3", "H.LED.unsaved.5", "H.LED.unsaved.1",
    "H.LED.unsaved.8", "H.LED.unsaved.2", "H.LED.unsaved.6", "H.LED.unsaved.4", "H.LED.unsaved"};

void WriteTenCopies(const TempFolder& folder, const std::string& prefix = "") {
  for (const auto& [name, seconds] : TenCopies) {
    folder.WriteFile(prefix + name, "copy\r\n");
    // The time is set after the writing, because writing the file would replace it with the
    // present time.
    SetTime(folder, prefix + name, seconds);
  }
}

TEST(RecoveryCopies, EveryCopyIsFoundNewestFirstAndTheRoomTakesTheNewest) {
  TempFolder folder;
  folder.WriteFile("H.LED", "ledger\r\n");
  WriteTenCopies(folder);
  EXPECT_EQ(Found(RealSystemCalls(), "H.LED"), TenNewestFirst);
  // With less room than copies, the newest must win and not the first ones read, since a folder
  // lists its names in no promised order. Room 3 has to give .9, .7 and .3; room 10 fits the ten
  // copies exactly.
  for (const std::size_t room : {std::size_t{1}, std::size_t{3}, std::size_t{10}}) {
    SCOPED_TRACE(room);
    EXPECT_EQ(Found(RealSystemCalls(), "H.LED", room),
              std::vector<std::string>(TenNewestFirst.begin(),
                                       TenNewestFirst.begin() + static_cast<std::ptrdiff_t>(room)));
  }
  // The highest number there is a name for, written last of all.
  folder.WriteFile("H.LED.unsaved.99", "copy\r\n");
  // One second later than .9, the newest so far. Eleven copies now compete for a single place.
  SetTime(folder, "H.LED.unsaved.99", 1000000901);
  EXPECT_EQ(Found(RealSystemCalls(), "H.LED", 1), std::vector<std::string>{"H.LED.unsaved.99"});
  // Of two written in the same second, the higher number is the later.
  SetTime(folder, "H.LED.unsaved.99", 1000000900);
  EXPECT_EQ(Found(RealSystemCalls(), "H.LED", 2),
            (std::vector<std::string>{"H.LED.unsaved.99", "H.LED.unsaved.9"}));
}

// Whatever stands under a name the commit never gives, or is no regular file,
// is no copy: each alone beside the ledger, then all of them beside a copy.
TEST(RecoveryCopies, OnlyRegularFilesUnderTheCommitsNamesAreCopies) {
  enum class Kind { File, LinkToFile, LinkToFolder, LinkToNothing, Folder };
  struct NotACopy {
    const char* what;
    const char* name;
    Kind kind;
  };
  // The links and the folder bear names a copy could have, so only their file type rules them out;
  // the others are regular files ruled out by name alone. The names all differ and none is
  // H.LED.unsaved.4, so they can later stand together beside the real copy.
  const NotACopy notCopies[] = {
      {"a symbolic link to a file", "H.LED.unsaved", Kind::LinkToFile},
      {"a symbolic link to a folder", "H.LED.unsaved.3", Kind::LinkToFolder},
      {"a symbolic link that leads nowhere", "H.LED.unsaved.5", Kind::LinkToNothing},
      {"a folder", "H.LED.unsaved.2", Kind::Folder},
      {"a leading zero", "H.LED.unsaved.01", Kind::File},
      {"a number past the last", "H.LED.unsaved.100", Kind::File},
      {"number zero written out", "H.LED.unsaved.0", Kind::File},
      {"no number after the dot", "H.LED.unsaved.", Kind::File},
      {"letters for a number", "H.LED.unsaved.x", Kind::File},
      {"more after the number", "H.LED.unsaved.1.bak", Kind::File},
      {"more after the suffix", "H.LED.unsavedX", Kind::File},
      {"another ledger's copy", "XH.LED.unsaved", Kind::File},
      {"a shorter ledger's copy", "H.LE.unsaved", Kind::File},
  };
  const auto make = [](const TempFolder& folder, const NotACopy& entry) {
    const std::string path = folder.PathOf(entry.name);
    switch (entry.kind) {
      case Kind::File:
        folder.WriteFile(entry.name, "copy\r\n");
        break;
      case Kind::LinkToFile:
        // The target is resolved from the link's own folder and is a regular file, so a check that
        // followed links would take this for a copy.
        ASSERT_EQ(symlink("H.LED", path.c_str()), 0);
        break;
      case Kind::LinkToFolder:
        ASSERT_EQ(symlink(".", path.c_str()), 0);
        break;
      case Kind::LinkToNothing:
        ASSERT_EQ(symlink("nowhere", path.c_str()), 0);
        break;
      case Kind::Folder:
        ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
        break;
    }
  };
  for (const NotACopy& entry : notCopies) {
    SCOPED_TRACE(entry.what);
    // A new folder for each entry, so that a wrong result points to that entry alone.
    TempFolder folder;
    folder.WriteFile("H.LED", "ledger\r\n");
    make(folder, entry);
    EXPECT_EQ(Found(RealSystemCalls(), "H.LED"), std::vector<std::string>{});
  }
  TempFolder folder;
  folder.WriteFile("H.LED", "ledger\r\n");
  folder.WriteFile("H.LED.unsaved.4", "copy\r\n");
  for (const NotACopy& entry : notCopies) make(folder, entry);
  EXPECT_EQ(Found(RealSystemCalls(), "H.LED"), std::vector<std::string>{"H.LED.unsaved.4"});
}

TEST(RecoveryCopies, TheFolderIsReadOnceAndOnlyTheCopiesAreLookedAt) {
  TempFolder folder;
  ASSERT_EQ(mkdir(folder.PathOf("sub").c_str(), 0700), 0);
  folder.WriteFile("sub/H.LED", "ledger\r\n");
  // Unrelated names, so that a search looking up every name it reads would show in the lstat
  // count.
  for (int k = 0; k < 50; ++k) folder.WriteFile("sub/other" + std::to_string(k), "x");
  WriteTenCopies(folder, "sub/");
  const SystemCalls calls = CountingCalls();
  struct Case {
    const char* what;
    std::string ledger;
    std::string prefix;
  };
  const Case cases[] = {
      {"a name in a folder", "sub/H.LED", "sub/"},
      {"a whole path", folder.PathOf("sub/H.LED"), folder.PathOf("sub/")},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.what);
    counts = {};
    std::vector<std::string> expected;
    // The paths found keep the folder part as the ledger was given: sub/H.LED leads to
    // sub/H.LED.unsaved.9, and a whole path leads to whole paths.
    for (const std::string& name : TenNewestFirst) expected.push_back(row.prefix + name);
    EXPECT_EQ(Found(calls, row.ledger), expected);
    EXPECT_EQ(counts.opendir, 1);
    EXPECT_EQ(counts.closedir, 1);
    // Each name once (50 others, the ledger, ten copies, "." and ".."), then
    // the end.
    EXPECT_EQ(counts.readdir, 64);
    EXPECT_EQ(counts.lstat, 10);
  }
  // A folder that may be searched but not listed: each name is looked up.
  counts = {};
  counts.refuseFolder = true;
  std::vector<std::string> expected;
  for (const std::string& name : TenNewestFirst) expected.push_back("sub/" + name);
  EXPECT_EQ(Found(calls, "sub/H.LED"), expected);
  EXPECT_EQ(counts.readdir, 0);
  // One lookup for the unnumbered name and one for each number from 1 to MaxRecoveryNumber,
  // whether or not the file exists.
  EXPECT_EQ(counts.lstat, MaxRecoveryNumber + 1);
  // Clears refuseFolder as well, which would otherwise stay set for later users of the counting
  // calls in this process.
  counts = {};
}

TEST(RecoveryCopies, ANameWithNoRoomForTheSuffixOrNoFileNameHasNone) {
  TempFolder folder;
  // The suffix added to an empty name or to "./" leads to this very file, so a search that
  // accepted a ledger without a file name would report it.
  folder.WriteFile(".unsaved", "copy\r\n");
  // With the suffix added, this name comes to exactly MaxPathLength characters, which already has
  // to count as too long.
  const std::string tooLong(MaxPathLength - RecoverySuffix.size(), 'a');
  for (const std::string& name : {std::string(), std::string("./"), tooLong}) {
    SCOPED_TRACE(name.substr(0, 8));
    EXPECT_EQ(Found(RealSystemCalls(), name), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace tarvelonix
