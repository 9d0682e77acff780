// Faults a folder cannot produce on demand, injected through the file layer's
// system calls, and refusals obtained for real from an unprivileged process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "support/file_identity.h"
#include "system/fatal_stop.h"
#include "system/files.h"
#include "system/files_fixture.h"

namespace tarvelonix::testing {
namespace {

using namespace std::string_literals;

// What the injected calls are told to do; cleared before every test.
struct Injected {
  // In the error fields zero lets the real call run, and any other value is the errno the call
  // then fails with. The budget counts only while writeError is set.
  int writeError = 0;
  std::size_t writeBudget = 0;  // bytes that still get through before writes fail
  int fsyncError = 0;
  int renameError = 0;
  int readError = 0;
  int mkstempError = 0;
  int fallocateError = 0;
  int ftruncateError = 0;
  // Faults also meet the recovery copies, as on a disk where nothing fits.
  bool everywhere = false;
  // Empty means no redirection: even the device names then go to the real open.
  std::string deviceFile;  // where the printer and the serial line really go
};
// One global, because the replacements below are free functions with the arguments of the real
// calls and have no other way to learn what a test wants. It outlives the fixture object, so it
// must be reset between tests and between the rows of a table.
Injected injected;

// The ledger and its temporary file meet the faults; a recovery copy, which
// may well be on another disk, only when they are everywhere.
bool Injectable(int fd) {
  if (injected.everywhere) return true;
  char link[64];
  char path[4096];
  // On Linux this entry is a link to the path the descriptor was opened under, which is how a bare
  // descriptor is told apart as ledger or recovery copy.
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t length = ::readlink(link, path, sizeof path - 1);
  // A descriptor whose path cannot be read counts as the ledger's, so the fault is injected rather
  // than silently skipped.
  if (length < 0) return true;
  // readlink writes no terminator, hence the explicit length. The search covers the whole path, so
  // numbered copies such as "X.unsaved.2" match too, and so would a folder with ".unsaved" in its
  // name.
  return std::string_view(path, static_cast<std::size_t>(length)).find(".unsaved") ==
         std::string_view::npos;
}

// Fails like a disk that fills up: while budget is left a write is cut short, and once it is used
// up the next one fails. With a budget of 7, a first write of 243 bytes passes 7 on and leaves 0,
// so the following call returns -1 with writeError. The budget is shared by all descriptors that
// meet the fault.
ssize_t InjectedWrite(int fd, const void* data, std::size_t size) {
  if (injected.writeError != 0 && Injectable(fd)) {
    if (injected.writeBudget == 0) {
      errno = injected.writeError;
      return -1;
    }
    size = std::min(size, injected.writeBudget);
    injected.writeBudget -= size;
  }
  return ::write(fd, data, size);
}

// Reports failure without syncing, but bytes written earlier are already in the file and can be
// read back. That is why a ledger written in place can hold the new text although its commit
// stopped.
int InjectedFsync(int fd) {
  if (injected.fsyncError != 0 && Injectable(fd)) {
    errno = injected.fsyncError;
    return -1;
  }
  return ::fsync(fd);
}

// Works on paths, not descriptors, so there is no exemption for recovery copies here; the same
// goes for read, mkstemp and fallocate below.
int InjectedRename(const char* from, const char* to) {
  if (injected.renameError != 0) {
    errno = injected.renameError;
    return -1;
  }
  return ::rename(from, to);
}

ssize_t InjectedRead(int fd, void* data, std::size_t size) {
  if (injected.readError != 0) {
    errno = injected.readError;
    return -1;
  }
  return ::read(fd, data, size);
}

// Without a fault the call goes to the file layer's own entry, not straight to the C library, so
// whatever that entry does stays under test. InjectedOpen does the same for ordinary paths.
int InjectedMkstemp(char* pathTemplate) {
  if (injected.mkstempError != 0) {
    errno = injected.mkstempError;
    return -1;
  }
  return RealSystemCalls().mkstemp(pathTemplate);
}

int InjectedFallocate(int fd, int mode, off_t offset, off_t length) {
  if (injected.fallocateError != 0) {
    errno = injected.fallocateError;
    return -1;
  }
  return ::fallocate(fd, mode, offset, length);
}

// Spares the recovery copies unless the faults are everywhere, so a failed cut of the ledger can
// be tested while its copy is still written.
int InjectedFtruncate(int fd, off_t length) {
  if (injected.ftruncateError != 0 && Injectable(fd)) {
    errno = injected.ftruncateError;
    return -1;
  }
  return ::ftruncate(fd, length);
}

// Sends the printer and serial device to an ordinary file that a test can read back. O_CREAT is
// added because a device already exists and its opener need not ask for creation; the file's
// folder must exist, though, and a test uses a missing one to stand for an absent printer.
int InjectedOpen(const char* path, int flags, mode_t mode) {
  const std::string_view name(path);
  if (!injected.deviceFile.empty() && (name == "/dev/lp0" || name == "/dev/ttyS0")) {
    return ::open(injected.deviceFile.c_str(), flags | O_CREAT, 0666);
  }
  return RealSystemCalls().open(path, flags, mode);
}

// Fixture for tests that need faults: it fills a table of system calls with the replacements
// above, and a test hands that table to MakeUnits. Units made without it use no injected call,
// whatever the global says.
class FaultsTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    injected = Injected{};
    calls.write = InjectedWrite;
    calls.fsync = InjectedFsync;
    calls.rename = InjectedRename;
    calls.read = InjectedRead;
    calls.mkstemp = InjectedMkstemp;
    calls.open = InjectedOpen;
    calls.fallocate = InjectedFallocate;
    calls.ftruncate = InjectedFtruncate;
  }
  void TearDown() override {
    injected = Injected{};
    FilesTest::TearDown();
  }

  // Starts as the real table, so an entry that SetUp does not replace keeps doing the real thing.
  SystemCalls calls = RealSystemCalls();
};

// Runs each kind of failure against an existing ledger and, unless it is hard linked, a new one.
// After the stop the ledger must hold its old bytes, or the new ones where just the sync of an
// in-place write failed, and the complete new text must be in the copy.
TEST_F(FaultsTest, FailedCommitKeepsTheOldLedgerAndTheNewTextInARecoveryCopy) {
  struct Row {
    std::string_view why;
    // A pointer to member, so that a row can name the field of the global it sets.
    int Injected::*call;
    int error;
    std::size_t budget;
    // A rename would put a new file under one name and leave the other name on the old one, so a
    // ledger with two names has to be written through its existing inode.
    bool hardLinked;  // written in place, not replaced
    IoErrorNumber expected;
    bool ledgerNew;  // the write went through, only its sync failed
  };
  const Row rows[] = {
      {"disk full", &Injected::writeError, ENOSPC, 0, false, DiskFull, false},
      {"quota used up", &Injected::writeError, EDQUOT, 0, false, DiskFull, false},
      {"disk full part way", &Injected::writeError, ENOSPC, 7, false, DiskFull, false},
      {"write refused", &Injected::writeError, EIO, 0, false, WriteRefused, false},
      {"sync fails", &Injected::fsyncError, EIO, 0, false, WriteRefused, false},
      {"sync finds no room", &Injected::fsyncError, ENOSPC, 0, false, DiskFull, false},
      {"in place, no room to reserve", &Injected::fallocateError, ENOSPC, 0, true, DiskFull, false},
      {"in place, write refused", &Injected::writeError, EIO, 0, true, WriteRefused, false},
      {"in place, sync finds no room", &Injected::fsyncError, ENOSPC, 0, true, DiskFull, true},
      {"in place, sync fails", &Injected::fsyncError, EIO, 0, true, WriteRefused, true},
  };
  const std::string oldLedger = ".OLD LEDGER\r\n.SECOND LINE\r\n\x1a"s;
  // 79 characters, 81 bytes with the line end, so the new text is 243 bytes and a budget of 7
  // breaks off inside the first line.
  const std::string line = "." + std::string(78, 'n');
  const std::string newText = line + "\r\n" + line + "\r\n" + line + "\r\n";
  for (const Row& row : rows) {
    for (const bool old : {true, false}) {
      // A second name can be linked only to a ledger that already exists.
      if (row.hardLinked && !old) continue;
      SCOPED_TRACE(std::string(row.why) + (old ? ", old ledger" : ", new ledger"));
      // SetUp ran once for the whole table, so the files of the row before have to go here.
      for (const std::string& name : Entries()) ::unlink(name.c_str());
      if (old) WriteFile("LEDGER.TXT", oldLedger);
      if (row.hardLinked) {
        ASSERT_EQ(::link("LEDGER.TXT", "OTHER.TXT"), 0);
      }
      // A ledger opened as NEW is expected to exist and be empty after the failed commit; the
      // check of the folder's entries below counts it.
      const std::string before = old ? oldLedger : "";
      injected = Injected{};
      auto units = MakeUnits({}, calls);
      ASSERT_EQ(
          units->OpenByName(LedgerUnit, "LEDGER.TXT", old ? "OLD" : "NEW", OpenFailures::Returned)
              .Number(),
          0);
      // Set only after the opening, which must succeed; the fault is meant for the commit alone.
      injected.*row.call = row.error;
      injected.writeBudget = row.budget;
      const FatalStop stop = StopOf([&] {
        for (int i = 0; i < 3; ++i) units->WriteLine(LedgerUnit, line);
        units->Commit(LedgerUnit);
      });
      EXPECT_EQ(stop.Number(), row.expected);
      EXPECT_EQ(stop.Statement(), IoStatement::Write);
      EXPECT_EQ(stop.UnitName(), "LEDGER.TXT");
      EXPECT_EQ(ReadFile("LEDGER.TXT"), row.ledgerNew ? newText : before);
      ASSERT_EQ(units->Recovery(), RecoveryState::Kept);
      EXPECT_EQ(units->RecoveryPath(), "LEDGER.TXT.unsaved");
      EXPECT_EQ(ReadFile("LEDGER.TXT.unsaved"), newText);
      std::vector<std::string> expected = {"LEDGER.TXT", "LEDGER.TXT.unsaved"};
      if (row.hardLinked) expected.push_back("OTHER.TXT");
      // The exact list also proves that no temporary file was left behind by the failed
      // replacement.
      EXPECT_EQ(Entries(), expected);
      // The end of the run after the stop closes everything and commits nothing.
      EXPECT_NO_THROW(units->CloseAll());
      // The fault is still set while CloseAll runs, and the ledger must come out of it with the
      // same bytes as right after the stop.
      EXPECT_EQ(ReadFile("LEDGER.TXT"), row.ledgerNew ? newText : before);
      EXPECT_EQ(Entries(), expected);
    }
  }
}

// The second name forces writing in place, where a shorter text needs the file cut to length. When
// the cut fails, the rest of the old text must be overwritten with NUL bytes instead.
TEST_F(FaultsTest, InPlaceCutThatFailsLeavesNoOldTextBehindTheShorterNewOne) {
  // NUL bytes at the end are no content, so the ledger still reads as the new
  // text; old lines behind it would make it neither.
  const std::string oldLedger = ".OLD LEDGER, A LONG FIRST LINE\r\n.AND A SECOND ONE\r\n";
  WriteFile("LEDGER.TXT", oldLedger);
  ASSERT_EQ(::link("LEDGER.TXT", "OTHER.TXT"), 0);
  auto units = MakeUnits({}, calls);
  ASSERT_EQ(units->OpenByName(LedgerUnit, "LEDGER.TXT", "OLD", OpenFailures::Returned).Number(), 0);
  injected.ftruncateError = EIO;
  const FatalStop stop = StopOf([&] {
    units->WriteLine(LedgerUnit, ".NEW");
    units->Commit(LedgerUnit);
  });
  EXPECT_EQ(stop.Number(), WriteRefused);
  // The old ledger is 51 bytes (32 and 19) and the new text 6, so 45 NUL bytes follow it. The copy
  // has no such tail.
  EXPECT_EQ(ReadFile("LEDGER.TXT"), ".NEW\r\n" + std::string(oldLedger.size() - 6, '\0'));
  EXPECT_EQ(ReadFile("LEDGER.TXT.unsaved"), ".NEW\r\n");
}

// Commits fail for ledgers with various owners, modes and ACLs, and the permissions and group of
// the copy are compared with what the row allows. In the first row the ledger is 0664 and its
// group is not the run's: the copy's group 65534 had counted among the others, who could read, so
// 0664 becomes 0644.
TEST_F(FaultsTest, RecoveryCopyBesideTheLedgerLetsInNobodyTheLedgerKeptOut) {
  // The copy belongs to the run's user and group, not the ledger's: the
  // ledger's group bits can go with it only when its group does too, and an
  // ACL's group bits are its mask, not what the owning group may do.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the ledger another owner";
  if (!AttributesAndAclsWork(".")) GTEST_SKIP() << "this file system keeps no attributes or ACLs";
  // The unprivileged run has to create its copy in this folder.
  ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
  // Where the ledger stands: the folder may hand new files an ACL naming the
  // user 65534, or the name may be a link into a folder only its owner enters.
  enum class Place { Plain, FolderAcl, ThroughLink };
  struct Row {
    std::string_view why;
    bool unprivileged;  // run as 65534, in no group of the ledger's
    mode_t ledgerMode;
    bool acl;  // the user 65534 may read and write, the owning group read
    Place place;
    // A null pointer injects nothing: that row relies on the ledger's permissions to refuse the
    // write.
    int Injected::*call;
    mode_t copyMode;
    gid_t copyGroup;
  };
  const Row rows[] = {
      {"read only, the ledger's group not the run's", true, 0664, false, Place::Plain, nullptr,
       0644, 65534},
      {"in place, an ACL's mask in the group bits", true, 0600, true, Place::Plain,
       &Injected::fallocateError, 0600, 65534},
      {"replaced by root, who can give the copy the ledger's group", false, 0660, false,
       Place::Plain, &Injected::writeError, 0660, 60010},
      // The ACL goes over whole, so its mask may stand in the group bits.
      {"replaced by root, who can give the copy the ledger's group and its ACL", false, 0660, true,
       Place::Plain, &Injected::writeError, 0660, 60010},
      {"in place, the folder's ACL for new files naming another user", false, 0640, false,
       Place::FolderAcl, &Injected::fallocateError, 0600, 60010},
      {"a link to a ledger in a private folder", false, 0640, false, Place::ThroughLink,
       &Injected::writeError, 0600, 0},
  };
  // The same attribute value serves as the ledger's access ACL and as the folder's default one;
  // Linux uses one format for both.
  const std::string acl = AccessAcl(65534);
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.why));
    // REAL is a folder with a file in it, which unlink could not remove.
    for (const std::string& name : Entries()) std::filesystem::remove_all(name);
    const std::string ledger = row.place == Place::ThroughLink ? "REAL/LEDGER.TXT" : "LEDGER.TXT";
    if (row.place == Place::ThroughLink) {
      ASSERT_EQ(::mkdir("REAL", 0700), 0);
      ASSERT_EQ(::symlink(ledger.c_str(), "LEDGER.TXT"), 0);
    }
    WriteFile(ledger, ".OLD\r\n");
    ASSERT_EQ(::chown(ledger.c_str(), 60001, 60010), 0);
    // The mode is set before the ACL. On a file with an ACL, chmod would change the mask instead
    // of the owning group's entry.
    ASSERT_EQ(::chmod(ledger.c_str(), row.ledgerMode), 0);
    if (row.acl) {
      ASSERT_EQ(::setxattr(ledger.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0),
                0);
    }
    // Set after the ledger was made, so the ledger inherits nothing from it and just the files
    // created by the commit do.
    if (row.place == Place::FolderAcl) {
      ASSERT_EQ(::setxattr(".", "system.posix_acl_default", acl.data(), acl.size(), 0), 0);
    }
    injected = Injected{};
    if (row.call != nullptr) injected.*row.call = ENOSPC;
    // Reports by number instead of by assertion, because some rows run it in an unprivileged
    // process: 1 means the ledger did not open, 2 that the copy is not where it should be.
    const auto commit = [&] {
      auto units = MakeUnits({}, calls);
      if (units->OpenByName(LedgerUnit, "LEDGER.TXT", "OLD", OpenFailures::Returned).Number() != 0)
        return 1;
      StopOf([&] {
        units->WriteLine(LedgerUnit, ".NEW, LONGER THAN THE OLD");
        units->Commit(LedgerUnit);
      });
      return units->RecoveryPath() == "LEDGER.TXT.unsaved" ? 0 : 2;
    };
    const int result = row.unprivileged ? RunRefused(commit) : commit();
    // Removed before any check can leave the test, and before the next row makes its ledger in
    // this folder.
    if (row.place == Place::FolderAcl) ::removexattr(".", "system.posix_acl_default");
    if (result == CannotDropPrivileges) GTEST_SKIP() << "cannot become an unprivileged user";
    ASSERT_EQ(result, 0);
    EXPECT_EQ(ReadFile("LEDGER.TXT.unsaved"), ".NEW, LONGER THAN THE OLD\r\n");
    struct stat copy {};
    ASSERT_EQ(::stat("LEDGER.TXT.unsaved", &copy), 0);
    EXPECT_EQ(copy.st_mode & 07777, row.copyMode);
    EXPECT_EQ(copy.st_gid, row.copyGroup);
    // The ledger's ACL on the copy is the ledger's, whole, or there is none
    // (the copy is owner-only then; one the folder hands out has no mask left).
    char copied[512];
    const ssize_t size =
        ::getxattr("LEDGER.TXT.unsaved", "system.posix_acl_access", copied, sizeof copied);
    if (row.acl && size >= 0) {
      EXPECT_EQ(std::string(copied, static_cast<std::size_t>(size)), acl);
    }
  }
}

// With the faults everywhere and no budget, the copy meets the full disk as well. The run must
// then say so, with an empty path, and leave no partly written copy in the folder.
TEST_F(FaultsTest, RecoveryCopyThatFitsNowhereIsToldAsNotKept) {
  WriteFile("LEDGER.TXT", ".OLD\r\n");
  auto units = MakeUnits({}, calls);
  ASSERT_EQ(units->OpenByName(LedgerUnit, "LEDGER.TXT", "OLD", OpenFailures::Returned).Number(), 0);
  injected.writeError = ENOSPC;
  injected.everywhere = true;
  // Stands outside StopOf although the write fault is already set: a ledger line is held until the
  // commit and does not touch the disk here.
  units->WriteLine(LedgerUnit, ".NEW");
  const FatalStop stop = StopOf([&] { units->Commit(LedgerUnit); });
  EXPECT_EQ(stop.Number(), DiskFull);
  EXPECT_EQ(units->Recovery(), RecoveryState::NotKept);
  EXPECT_EQ(units->RecoveryPath(), "");
  EXPECT_EQ(ReadFile("LEDGER.TXT"), ".OLD\r\n");
  EXPECT_EQ(Entries(), std::vector<std::string>{"LEDGER.TXT"});
}

// A ledger with a second name is written in place, and only behind a copy:
// with every name a copy could take already taken, beside it and in the
// temporary folder, and no state folder, nothing is written.
TEST_F(FilesTest, LedgerWrittenInPlaceIsLeftAsItWasWhenEveryCopyNameIsTaken) {
  // The name is taken from the test's folder because copies are planted in the shared /tmp, where
  // a fixed name could meet the files of another run.
  const std::string unique = std::filesystem::path(folder).filename().string() + ".LED";
  WriteFile(unique, ".OLD\r\n");
  ASSERT_EQ(::link(unique.c_str(), "OTHER"), 0);
  // An ordinary file to stand where a folder is needed: no state folder can be created under it.
  WriteFile("FILE", "");
  std::vector<std::string> planted;
  // Number 0 is the plain ".unsaved", the later ones end in ".1", ".2" and so on. The upper bound
  // is included, since one free name would be enough for a copy.
  for (int number = 0; number <= MaxRecoveryNumber; ++number) {
    const std::string name =
        unique + ".unsaved" + (number == 0 ? "" : "." + std::to_string(number));
    for (const std::string& where : {std::string(), std::string("/tmp/")}) {
      WriteFile(where + name, "TAKEN\r\n");
      planted.push_back(where + name);
    }
  }
  const char* given = std::getenv("HOME");
  // Copied before setenv, which may invalidate the text getenv pointed to. Afterwards the pointer
  // serves just to tell whether HOME was set at all.
  const std::string home = given == nullptr ? "" : given;
  ::setenv("XDG_STATE_HOME", Path("FILE").c_str(), 1);
  ::setenv("HOME", Path("FILE").c_str(), 1);
  ::setenv("TMPDIR", "/tmp", 1);
  auto units = MakeUnits();
  ASSERT_EQ(units->OpenByName(LedgerUnit, unique, "OLD", OpenFailures::Returned).Number(), 0);
  TextField<4> line;
  ASSERT_TRUE(units->ReadLine(LedgerUnit, line, false));
  units->WriteLine(LedgerUnit, ".NEW");
  const FatalStop stop = StopOf([&] { units->Commit(LedgerUnit); });
  units->CloseAll();
  if (given == nullptr) {
    ::unsetenv("HOME");
  } else {
    ::setenv("HOME", home.c_str(), 1);
  }
  EXPECT_EQ(stop.Statement(), IoStatement::Write);
  EXPECT_EQ(units->Recovery(), RecoveryState::NotKept);
  EXPECT_EQ(ReadFile(unique), ".OLD\r\n");
  EXPECT_EQ(ReadFile("OTHER"), ".OLD\r\n");
  // The planted files must be unchanged, which shows that a taken name is not overwritten. Those
  // in /tmp are removed here because they lie outside the test's folder.
  for (const std::string& name : planted) {
    EXPECT_EQ(ReadFile(name), "TAKEN\r\n") << name;
    if (name.rfind("/tmp/", 0) == 0) ::unlink(name.c_str());
  }
  // Half of the planted files are in this folder. With 20 planted, for example, 10 of them and the
  // 3 others make 13 entries.
  EXPECT_EQ(Entries().size(), planted.size() / 2 + 3);  // the ledger, OTHER and FILE besides
}

// Lines written but not committed are dropped when the units are closed, while a line owed to the
// error output is still delivered. The write fault is set so that an attempted commit would meet
// it.
TEST_F(FaultsTest, EndOfTheRunNeverCommits) {
  WriteFile("LEDGER.TXT", ".OLD\r\n");
  auto units = MakeUnits({}, calls);
  ASSERT_EQ(units->OpenByName(LedgerUnit, "LEDGER.TXT", "OLD", OpenFailures::Returned).Number(), 0);
  ASSERT_EQ(units->OpenByName(2, "ERR", "OLD", OpenFailures::Returned).Number(), 0);
  units->WriteLine(2, ".OWED");
  units->WriteLine(LedgerUnit, ".NEW");
  injected.writeError = ENOSPC;
  EXPECT_NO_THROW(units->CloseAll());
  EXPECT_EQ(errors.str(), "OWED\r\n");
  EXPECT_EQ(ReadFile("LEDGER.TXT"), ".OLD\r\n");
  EXPECT_EQ(Entries(), std::vector<std::string>{"LEDGER.TXT"});
  EXPECT_EQ(units->Recovery(), RecoveryState::None);
  // The first units object is still alive, so anything it held on the ledger must have been given
  // up by CloseAll.
  auto next = MakeUnits();
  EXPECT_EQ(next->OpenByName(LedgerUnit, "LEDGER.TXT", "OLD", OpenFailures::Returned).Number(), 0);
}

// When the ledger cannot be replaced, the commit must still succeed by writing into the existing
// file. A refused rename is no stop, even for lack of room, unlike a write that finds the disk
// full.
TEST_F(FaultsTest, WithoutReplacementTheLedgerIsWrittenInPlace) {
  struct Row {
    std::string_view why;
    int Injected::*call;
    int error;
  };
  const Row rows[] = {
      {"no temporary file can be made", &Injected::mkstempError, EACCES},
      {"the rename is refused, as in a sticky folder", &Injected::renameError, EPERM},
      {"the rename finds no room in the folder", &Injected::renameError, ENOSPC},
      {"no fallocate on this file system", &Injected::fallocateError, EOPNOTSUPP},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.why));
    for (const std::string& name : Entries()) ::unlink(name.c_str());
    WriteFile("LEDGER.TXT", ".OLD LEDGER\r\n");
    const ino_t before = Inode("LEDGER.TXT");
    injected = Injected{};
    injected.*row.call = row.error;
    // Without fallocate, a file is only extended, never shortened, by the reservation.
    if (row.call == &Injected::fallocateError) injected.mkstempError = EACCES;
    auto units = MakeUnits({}, calls);
    ASSERT_EQ(units->OpenByName(LedgerUnit, "LEDGER.TXT", "OLD", OpenFailures::Returned).Number(),
              0);
    units->WriteLine(LedgerUnit, ".NEW LEDGER, LONGER THAN THE OLD ONE");
    units->Commit(LedgerUnit);
    units->CloseAll();
    // The same inode proves that the file was written in place; a rename would have brought in
    // another one.
    EXPECT_EQ(Inode("LEDGER.TXT"), before);
    EXPECT_EQ(ReadFile("LEDGER.TXT"), ".NEW LEDGER, LONGER THAN THE OLD ONE\r\n");
    EXPECT_EQ(units->Recovery(), RecoveryState::None);
    EXPECT_EQ(Entries(), std::vector<std::string>{"LEDGER.TXT"});
  }
}

// The fault is set after the opening and still stops the first ReadLine, so the text is read from
// the file then and not taken in beforehand.
TEST_F(FaultsTest, FailedReadIsAFatalStop) {
  WriteFile("LEDGER.TXT", ".LINE\r\n");
  auto units = MakeUnits({}, calls);
  ASSERT_EQ(units->OpenByName(LedgerUnit, "LEDGER.TXT", "OLD", OpenFailures::Returned).Number(), 0);
  injected.readError = EIO;
  TextField<80> line;
  const FatalStop stop = StopOf([&] { (void)units->ReadLine(LedgerUnit, line, true); });
  EXPECT_EQ(stop.Number(), ReadFailed);
  EXPECT_EQ(stop.Statement(), IoStatement::Read);
  EXPECT_EQ(stop.UnitName(), "LEDGER.TXT");
}

// A printer name is recognised even with an extension and makes no file of that name. Nothing is
// opened until there is a line to print.
TEST_F(FaultsTest, PrinterIsOpenedAtItsFirstLineAndFollowsTheCarriageControl) {
  injected.deviceFile = Path("printer.out");
  auto units = MakeUnits({}, calls);
  ASSERT_EQ(units->OpenByName(LedgerUnit, "PRN.TXT", "NEW", OpenFailures::Returned).Number(), 0);
  EXPECT_FALSE(Exists("printer.out"));
  units->WriteLine(LedgerUnit, ".L1");
  units->WriteLine(LedgerUnit, "1PAGE");
  units->WriteLine(LedgerUnit, "+OVER");
  units->WriteLine(LedgerUnit, "0TWO");
  units->CloseAll();
  // The end of a line waits for the next line's control character. After L1, "1" gives the line
  // end, the form feed and its short sequence before PAGE; "+" gives a bare carriage return, so
  // OVER prints on top of PAGE; "0" gives two line ends before TWO; closing supplies the last one.
  EXPECT_EQ(ReadFile("printer.out"), "L1\r\n\f\b \rPAGE\rOVER\r\n\r\nTWO\r\n");
  EXPECT_EQ(Entries(), std::vector<std::string>{"printer.out"});

  // A printer that is not there fails at the first line, not at the opening.
  injected.deviceFile = Path("NOPE/printer.out");
  ASSERT_EQ(units->OpenByName(LedgerUnit, "LPT1", "OLD", OpenFailures::Returned).Number(), 0);
  const FatalStop stop = StopOf([&] { units->WriteLine(LedgerUnit, ".X"); });
  EXPECT_EQ(stop.Number(), WriteRefused);
  EXPECT_EQ(stop.UnitName(), "LPT1");
  EXPECT_NO_THROW(units->CloseAll());
}

// ---- Refusals from the system itself ----

TEST_F(FilesTest, LedgerThatCanOnlyBeReadIsNotReplaced) {
  ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
  struct Row {
    const char* why;
    // Made read-only by the run's own user, whom a rename over it would not
    // stop; else another user's file, which the run may only read.
    bool ownFile;
  };
  const Row rows[] = {{"another user's file", false}, {"one's own file made read-only", true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    for (const std::string& name : Entries()) ::unlink(name.c_str());
    // Called by whichever process is to own the ledger: the test itself for another user's file,
    // the unprivileged one for its own.
    const auto makeLedger = [] {
      WriteFile("LEDGER.TXT", ".KEEP\r\n");
      return ::chmod("LEDGER.TXT", 0444) == 0;
    };
    if (!row.ownFile) {
      ASSERT_TRUE(makeLedger());
    }
    // The returned number names the step that went wrong: 3 means that no stop came, 4 the wrong
    // stop, 7 that the ledger was replaced after all.
    const int result = RunRefused([&] {
      if (row.ownFile && !makeLedger()) return 6;
      const ino_t before = Inode("LEDGER.TXT");
      auto units = MakeUnits();
      if (units->OpenByName(LedgerUnit, "LEDGER.TXT", "OLD", OpenFailures::Returned).Number() != 0)
        return 1;
      TextField<5> line;
      if (!units->ReadLine(LedgerUnit, line, false) || line.View() != ".KEEP") return 2;
      try {
        units->WriteLine(LedgerUnit, ".NEW");
        units->Commit(LedgerUnit);
        return 3;
      } catch (const FatalStop& stop) {
        if (stop.Number() != WriteRefused || stop.Statement() != IoStatement::Write ||
            stop.UnitName() != "LEDGER.TXT")
          return 4;
      }
      if (units->Recovery() != RecoveryState::Kept || units->RecoveryPath() != "LEDGER.TXT.unsaved")
        return 5;
      units->CloseAll();
      return Inode("LEDGER.TXT") == before ? 0 : 7;
    });
    if (result == CannotDropPrivileges) GTEST_SKIP() << "cannot become an unprivileged user";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadFile("LEDGER.TXT"), ".KEEP\r\n");
    // The new text (the line read, then the line written) is kept beside it,
    // with the ledger's own permission bits.
    EXPECT_EQ(ReadFile("LEDGER.TXT.unsaved"), ".KEEP\r\n.NEW\r\n");
    struct stat copy {};
    ASSERT_EQ(::stat("LEDGER.TXT.unsaved", &copy), 0);
    EXPECT_EQ(copy.st_mode & 07777, 0444u);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"LEDGER.TXT", "LEDGER.TXT.unsaved"}));
  }
}

// Root passes permission checks, so both openings are tried by an unprivileged process. The new
// file in the read-only folder must be refused at the opening already, not at the first commit.
TEST_F(FilesTest, RefusedAccessIsAnOpenFailure) {
  ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
  WriteFile("SHUT.TXT", ".SECRET\r\n");
  ASSERT_EQ(::chmod("SHUT.TXT", 0000), 0);
  ASSERT_EQ(::mkdir("RO", 0555), 0);
  // The mode given to mkdir is cut by the umask; chmod sets it exactly.
  ASSERT_EQ(::chmod("RO", 0555), 0);
  const int result = RunRefused([&] {
    auto units = MakeUnits();
    if (units->OpenByName(LedgerUnit, "SHUT.TXT", "OLD", OpenFailures::Returned).Number() !=
        AccessDenied)
      return 1;
    if (units->OpenByName(LedgerUnit, "RO/NEW.TXT", "NEW", OpenFailures::Returned).Number() !=
        AccessDenied)
      return 2;
    return 0;
  });
  if (result == CannotDropPrivileges) GTEST_SKIP() << "cannot become an unprivileged user";
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Entries("RO"), std::vector<std::string>{});
}

// The folder admits no temporary file, but the ledger itself may be written. The new text is
// shorter, 6 bytes against 28, so the file must also be cut.
TEST_F(FilesTest, LedgerInAFolderThatRefusesNewFilesIsWrittenInPlace) {
  ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
  ASSERT_EQ(::mkdir("RO", 0777), 0);
  WriteFile("RO/LEDGER.TXT", ".OLD LEDGER THAT IS LONGER\r\n");
  ASSERT_EQ(::chmod("RO/LEDGER.TXT", 0666), 0);
  // Closed only after the ledger is in it, since a test process that is not root could not create
  // the file later.
  ASSERT_EQ(::chmod("RO", 0555), 0);
  const ino_t before = Inode("RO/LEDGER.TXT");
  const int result = RunRefused([&] {
    auto units = MakeUnits();
    if (units->OpenByName(LedgerUnit, "RO/LEDGER.TXT", "OLD", OpenFailures::Returned).Number() != 0)
      return 1;
    units->WriteLine(LedgerUnit, ".NEW");
    units->Commit(LedgerUnit);
    units->CloseAll();
    return units->Recovery() == RecoveryState::None ? 0 : 2;
  });
  if (result == CannotDropPrivileges) GTEST_SKIP() << "cannot become an unprivileged user";
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ReadFile("RO/LEDGER.TXT"), ".NEW\r\n");
  EXPECT_EQ(Inode("RO/LEDGER.TXT"), before);
  EXPECT_EQ(Entries("RO"), std::vector<std::string>{"LEDGER.TXT"});
}

// Runs in a child because the descriptor limit and the used-up descriptors would otherwise hit the
// test program itself. The child leaves through _exit on every path, so it never runs the
// fixture's teardown or the remaining tests.
TEST_F(FilesTest, TooManyOpenFilesIsAnOpenFailure) {
  WriteFile("LEDGER.TXT", ".OLD\r\n");
  const pid_t child = ::fork();
  if (child == 0) {
    auto units = MakeUnits();
    rlimit usual{};
    if (::getrlimit(RLIMIT_NOFILE, &usual) != 0) ::_exit(10);
    // Only the soft limit is lowered. The hard one stays as it was, which is what allows an
    // ordinary process to raise the limit again below.
    rlimit low = usual;
    low.rlim_cur = 64;
    if (::setrlimit(RLIMIT_NOFILE, &low) != 0) ::_exit(11);
    std::vector<int> taken;
    // Duplicates descriptor 0 until the system refuses, which uses up the numbers still free below
    // 64. Descriptor 0 must be open, or the loop ends at once with nothing taken.
    for (int fd = ::dup(0); fd >= 0; fd = ::dup(0)) taken.push_back(fd);
    int code = 0;
    if (units->OpenByName(LedgerUnit, "LEDGER.TXT", "OLD", OpenFailures::Returned).Number() !=
        TooManyOpenFiles)
      code = 1;
    else if (units->OpenByName(LedgerUnit, "FRESH.TXT", "NEW", OpenFailures::Returned).Number() !=
             TooManyOpenFiles)
      code = 2;
    else if (Exists("FRESH.TXT"))
      code = 3;
    for (int fd : taken) ::close(fd);
    if (::setrlimit(RLIMIT_NOFILE, &usual) != 0) code = 12;
    // With descriptors free again the same unit must open, so the two failures have not left it
    // occupied.
    if (code == 0 &&
        units->OpenByName(LedgerUnit, "LEDGER.TXT", "OLD", OpenFailures::Returned).Number())
      code = 4;
    ::_exit(code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child killed by a signal has no exit code, so this is checked before the code is read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace tarvelonix::testing
