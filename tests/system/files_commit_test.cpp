// The commit of a ledger: what it keeps of the file (owner, group, bits, ACL,
// attributes), when it writes in place, where its recovery copy goes, the
// order of its syncs, and the lock that guards the file read and written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/file_identity.h"
#include "system/fatal_stop.h"
#include "system/files.h"
#include "system/files_fixture.h"
#include "system/ledger_commit.h"

namespace tarvelonix::testing {
namespace {

// What the injected calls do; cleared before every test.
struct Injected {
  int fchownError = 0;
  int fsetxattrError = 0;
  bool writeTakesNothing = false;
  std::vector<std::string> events;  // syncs and renames, in order
  std::function<void()> beforeLock;
  int flockError = 0;  // every flock refused with it, as a file system without locks does
};
// One object for the whole process: the injected functions read their orders here and record their
// events here, so tests that use it cannot run side by side in threads.
Injected injected;

int InjectedFchown(int fd, uid_t owner, gid_t group) {
  if (injected.fchownError != 0) {
    errno = injected.fchownError;
    return -1;
  }
  return ::fchown(fd, owner, group);
}

int InjectedFsetxattr(int fd, const char* name, const void* value, std::size_t size, int flags) {
  if (injected.fsetxattrError != 0) {
    errno = injected.fsetxattrError;
    return -1;
  }
  return ::fsetxattr(fd, name, value, size, flags);
}

// A count of zero is neither an error nor progress, so a loop that only adds up what was taken
// would never reach the end of its data.
ssize_t InjectedWrite(int fd, const void* data, std::size_t size) {
  if (injected.writeTakesNothing) {
    errno = EINTR;  // left over from before: must not be taken for this write's result
    return 0;
  }
  return ::write(fd, data, size);
}

// A sync gets only a descriptor, so its name is read from the link the kernel keeps for it, which
// gives an absolute path. readlink adds no terminating NUL, so the string is built from the
// returned length.
std::string PathOf(int fd) {
  char link[64];
  char path[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t length = ::readlink(link, path, sizeof path - 1);
  return length < 0 ? "?" : std::string(path, static_cast<std::size_t>(length));
}

// The event is recorded before the real call, so a sync that fails is listed too. Folders and
// files get different words because the order of the two around a rename is what the tests
// compare.
int InjectedFsync(int fd) {
  struct stat status {};
  ::fstat(fd, &status);
  injected.events.push_back((S_ISDIR(status.st_mode) ? "fsync folder " : "fsync file ") +
                            PathOf(fd));
  return ::fsync(fd);
}

// Only the target is recorded. The temporary name it comes from shows in the fsync event of that
// file.
int InjectedRename(const char* from, const char* to) {
  injected.events.push_back(std::string("rename to ") + to);
  return ::rename(from, to);
}

int InjectedFlock(int fd, int operation) {
  if (injected.beforeLock) {
    auto once = std::move(injected.beforeLock);
    injected.beforeLock = nullptr;
    once();
  }
  if (injected.flockError != 0) {
    errno = injected.flockError;
    return -1;
  }
  return ::flock(fd, operation);
}

// Runs commits against real files, with six of the system calls led through the functions above. A
// test hands calls to MakeUnits for those units whose calls it wants recorded, refused or
// interrupted.
class CommitTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    injected = Injected{};
    calls.fchown = InjectedFchown;
    calls.fsetxattr = InjectedFsetxattr;
    calls.write = InjectedWrite;
    calls.fsync = InjectedFsync;
    calls.rename = InjectedRename;
    calls.flock = InjectedFlock;
  }
  void TearDown() override {
    // Cleared once more here because beforeLock can hold references to locals of the test body,
    // which are gone by now.
    injected = Injected{};
    FilesTest::TearDown();
  }

  // Writes `text` as the whole new ledger and commits it.
  void CommitText(FileUnits& units, const std::string& text) {
    units.WriteText(LedgerUnit, text);
    units.Commit(LedgerUnit);
  }

  // Members that SetUp leaves alone, such as inodeFlags, keep what RealSystemCalls gives them.
  SystemCalls calls = RealSystemCalls();
};

// Each row starts from a ledger with the same owner, group, bits and user attribute, then arranges
// one circumstance that decides between replacing the file and writing in place. A changed inode
// number shows that a new file took the name. The identity has to be the same on both routes.
TEST_F(CommitTest, LedgerKeepsOwnerGroupBitsAclAndAttributesOnEveryPath) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the ledger another owner";
  if (!AttributesAndAclsWork(".")) GTEST_SKIP() << "this file system keeps no attributes or ACLs";
  struct Row {
    const char* why;
    bool acl;       // the ledger has an access ACL besides its attribute
    bool replaced;  // a new file took the name; otherwise written in place
    std::function<void()> arrange;
  };
  // The first two rows let everything be copied, so the file is replaced. In the others a new file
  // would differ from the ledger, or would part it from its second name, so the old inode has to
  // be kept.
  const Row rows[] = {
      {"replaced, its identity copied", true, true, [] {}},
      {"replaced, no ACL", false, true, [] {}},
      {"the owner cannot be given to a new file", true, false,
       [] { injected.fchownError = EPERM; }},
      {"an attribute cannot be copied", true, false, [] { injected.fsetxattrError = EPERM; }},
      {"the folder would hand a new file an ACL the ledger lacks", false, false,
       [] {
         // A file made in a folder inherits the folder's default ACL, so a replacement would
         // arrive with entries the ledger never had.
         const std::string acl = AccessAcl(65533);
         ASSERT_EQ(::setxattr(".", "system.posix_acl_default", acl.data(), acl.size(), 0), 0);
       }},
      {"a second name", true, false, [] { ASSERT_EQ(::link("LEDGER.TXT", "OTHER.TXT"), 0); }},
  };
  const std::string acl = AccessAcl(65534);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    // The rows share one folder, so what the last one left is cleared first. A default ACL still
    // in place would pass to the next LEDGER.TXT as it is made. The removal fails where there is
    // none, which does not matter.
    injected = Injected{};
    ::removexattr(".", "system.posix_acl_default");
    for (const std::string& name : Entries()) ::unlink(name.c_str());
    WriteFile("LEDGER.TXT", ".OLD\r\n");
    ASSERT_EQ(::chown("LEDGER.TXT", 60001, 60010), 0);
    // The bits are set before the ACL: once an ACL with a mask is there, chmod changes the mask
    // and not the entry of the owning group.
    ASSERT_EQ(::chmod("LEDGER.TXT", 0640), 0);
    if (row.acl) {
      ASSERT_EQ(::setxattr("LEDGER.TXT", "system.posix_acl_access", acl.data(), acl.size(), 0), 0);
    }
    ASSERT_EQ(::setxattr("LEDGER.TXT", "user.tag", "kept", 4, 0), 0);
    row.arrange();
    // Identity, inode and listing are taken after arrange, so what the row itself adds, such as
    // OTHER.TXT, counts as part of what must be unchanged at the end.
    const FileIdentity before = IdentityOf("LEDGER.TXT");
    const ino_t inode = Inode("LEDGER.TXT");
    std::vector<std::string> listing = Entries();
    auto units = MakeUnits({}, calls);
    ASSERT_EQ(units->OpenByName(LedgerUnit, "LEDGER.TXT", "OLD", OpenFailures::Returned).Number(),
              0);
    CommitText(*units, ".NEW LEDGER\r\n.LONGER THAN THE OLD ONE\r\n");
    units->CloseAll();
    EXPECT_EQ(ReadFile("LEDGER.TXT"), ".NEW LEDGER\r\n.LONGER THAN THE OLD ONE\r\n");
    EXPECT_EQ(IdentityOf("LEDGER.TXT"), before);
    // Guards the comparison above. If the attribute or the ACL had not been stored at all, two
    // identities without them would be equal and prove nothing.
    EXPECT_EQ(before.attributes.size(), row.acl ? 2u : 1u) << before;
    EXPECT_EQ(Inode("LEDGER.TXT") != inode, row.replaced);
    EXPECT_EQ(units->Recovery(), RecoveryState::None);
    EXPECT_EQ(Entries(), listing);
  }
  ::removexattr(".", "system.posix_acl_default");
}

// With the new file synced first, a crash cannot leave the ledger's name on text that never
// reached the disk. The sync of the folder then makes the rename itself last.
TEST_F(CommitTest, ReplacementIsSyncedBeforeTheRenameAndTheFolderAfterIt) {
  WriteFile("LEDGER.TXT", ".OLD\r\n");
  auto units = MakeUnits({}, calls);
  ASSERT_EQ(units->OpenByName(LedgerUnit, "LEDGER.TXT", "OLD", OpenFailures::Returned).Number(), 0);
  CommitText(*units, ".NEW\r\n");
  // The recorded paths have symbolic links resolved, so the folder's own path is resolved before
  // it is compared.
  const std::string real = std::filesystem::canonical(folder).string();
  ASSERT_EQ(injected.events.size(), 3u);
  // Searching backwards from position 0 can match only at the start, so this is a test for a
  // prefix: the temporary file stands beside the ledger, and the rest of its name is left open.
  EXPECT_EQ(injected.events[0].rfind("fsync file " + real + "/LEDGER.TXT.", 0), 0u)
      << injected.events[0];
  EXPECT_EQ(injected.events[1], "rename to " + real + "/LEDGER.TXT");
  EXPECT_EQ(injected.events[2], "fsync folder " + real);
}

// Writing in place destroys the old text as it goes, so the copy and its folder entry have to be
// on disk before the ledger is synced. No rename is among the events, because the ledger keeps its
// file.
TEST_F(CommitTest, InPlaceWriteIsSyncedBehindASyncedRecoveryCopy) {
  WriteFile("LEDGER.TXT", ".OLD\r\n");
  ASSERT_EQ(::link("LEDGER.TXT", "OTHER.TXT"), 0);
  auto units = MakeUnits({}, calls);
  ASSERT_EQ(units->OpenByName(LedgerUnit, "LEDGER.TXT", "OLD", OpenFailures::Returned).Number(), 0);
  CommitText(*units, ".NEW\r\n");
  const std::string real = std::filesystem::canonical(folder).string();
  const std::vector<std::string> expected = {
      "fsync file " + real + "/LEDGER.TXT.unsaved", "fsync folder " + real,
      "fsync file " + real + "/LEDGER.TXT", "fsync folder " + real};
  EXPECT_EQ(injected.events, expected);
  // Both names lead to one inode, so the new text shows here as well. A replaced ledger would have
  // left the old text under this name.
  EXPECT_EQ(ReadFile("OTHER.TXT"), ".NEW\r\n");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"LEDGER.TXT", "OTHER.TXT"}));
}

// Both routes are tried, since a second name turns the commit from a replacement into a write in
// place. On either one the old text must still be there after the refusal.
TEST_F(CommitTest, WriteThatTakesNothingIsARefusalNotAnEndlessLoop) {
  for (const bool hardLinked : {false, true}) {
    SCOPED_TRACE(hardLinked ? "in place" : "replaced");
    for (const std::string& name : Entries()) ::unlink(name.c_str());
    WriteFile("LEDGER.TXT", ".OLD\r\n");
    if (hardLinked) {
      ASSERT_EQ(::link("LEDGER.TXT", "OTHER.TXT"), 0);
    }
    injected = Injected{};
    auto units = MakeUnits({}, calls);
    ASSERT_EQ(units->OpenByName(LedgerUnit, "LEDGER.TXT", "OLD", OpenFailures::Returned).Number(),
              0);
    // Set only after the opening, so the refusal can come from the commit alone.
    injected.writeTakesNothing = true;
    const FatalStop stop = StopOf([&] { CommitText(*units, ".NEW\r\n"); });
    EXPECT_EQ(stop.Number(), WriteRefused);
    EXPECT_EQ(ReadFile("LEDGER.TXT"), ".OLD\r\n");
  }
}

// The names ending in .unsaved and .unsaved.1 are both taken, so the copy has to go to .unsaved.2.
// A copy written through the link at .unsaved.1 would have replaced the contents of VICTIM.
TEST_F(CommitTest, RecoveryCopyIsANewFileNeverOneThatWasThere) {
  // A copy left by an earlier run, and a symbolic link planted where the next
  // copy would go, are both left alone.
  ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
  WriteFile("VICTIM", "UNTOUCHED");
  WriteFile("LEDGER.TXT", ".OLD\r\n");
  // Without write permission the unprivileged run can open the ledger to read but cannot commit
  // it, which is what makes it keep a copy.
  ASSERT_EQ(::chmod("LEDGER.TXT", 0444), 0);
  WriteFile("LEDGER.TXT.unsaved", "EARLIER RUN");
  ASSERT_EQ(::symlink("VICTIM", "LEDGER.TXT.unsaved.1"), 0);
  // The block reports by its return value: 1 for the opening, 2 for the number of the stop and 3
  // for the path of the copy, so a failure tells which step went wrong.
  const int result = RunRefused([&] {
    auto units = MakeUnits({}, calls);
    if (units->OpenByName(LedgerUnit, "LEDGER.TXT", "OLD", OpenFailures::Returned).Number() != 0)
      return 1;
    const FatalStop stop = StopOf([&] { CommitText(*units, ".NEW\r\n"); });
    if (stop.Number() != WriteRefused) return 2;
    if (units->RecoveryPath() != "LEDGER.TXT.unsaved.2") return 3;
    return 0;
  });
  if (result == CannotDropPrivileges) GTEST_SKIP() << "cannot become an unprivileged user";
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ReadFile("VICTIM"), "UNTOUCHED");
  EXPECT_EQ(ReadFile("LEDGER.TXT.unsaved"), "EARLIER RUN");
  EXPECT_EQ(ReadFile("LEDGER.TXT.unsaved.2"), ".NEW\r\n");
}

TEST_F(CommitTest, RecoveryCopyGoesToTheStateFolderThenTheTemporaryFolder) {
  // The ledger's folder takes no new file; the state folder is made if missing.
  ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
  ASSERT_EQ(::mkdir("RO", 0777), 0);
  for (const char* made : {"TMP", "HOME"}) {
    ASSERT_EQ(::mkdir(made, 0777), 0);
    ASSERT_EQ(::chmod(made, 0777), 0);
  }
  // The copies that reach /tmp are named after this folder, so no other run's
  // copy stands there under the same name.
  const std::string unique = std::filesystem::path(folder).filename().string();
  for (const std::string& ledger : {std::string("LEDGER.TXT"), unique}) {
    WriteFile("RO/" + ledger, ".OLD\r\n");
    ASSERT_EQ(::chmod(("RO/" + ledger).c_str(), 0444), 0);
  }
  ASSERT_EQ(::chmod("RO", 0555), 0);
  WriteFile("FILE", "");
  struct Row {
    const char* why;
    std::string stateHome;  // XDG_STATE_HOME, empty: unset
    std::string home;
    std::string temporary;  // TMPDIR
    std::string ledger;     // in RO/
    std::string expected;
  };
  const Row rows[] = {
      {"the state folder, made", Path("STATE/deep"), "", Path("TMP"), "LEDGER.TXT",
       Path("STATE/deep/tarvelonix/LEDGER.TXT.unsaved")},
      {"the default state folder", "", Path("HOME"), Path("TMP"), "LEDGER.TXT",
       Path("HOME/.local/state/tarvelonix/LEDGER.TXT.unsaved")},
      {"no state folder possible", Path("FILE"), Path("FILE"), Path("TMP"), "LEDGER.TXT",
       Path("TMP/LEDGER.TXT.unsaved")},
      {"a TMPDIR that is gone", Path("FILE"), Path("FILE"), Path("GONE"), unique,
       "/tmp/" + unique + ".unsaved"},
      // A relative folder names no place: the run's current folder decides
      // where it would lead, so it is passed over, never made there.
      {"a relative state folder and home", "RELATIVE", "RELATIVE", Path("TMP"), "LEDGER.TXT",
       Path("TMP/LEDGER.TXT.unsaved")},
      {"a relative TMPDIR", Path("FILE"), Path("FILE"), "TMP", unique,
       "/tmp/" + unique + ".unsaved"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    const int result = RunRefused([&] {
      if (row.stateHome.empty()) {
        ::unsetenv("XDG_STATE_HOME");
      } else {
        ::setenv("XDG_STATE_HOME", row.stateHome.c_str(), 1);
      }
      ::setenv("HOME", row.home.c_str(), 1);
      ::setenv("TMPDIR", row.temporary.c_str(), 1);
      auto units = MakeUnits({}, calls);
      if (units->OpenByName(LedgerUnit, ("RO/" + row.ledger).c_str(), "OLD", OpenFailures::Returned)
              .Number() != 0)
        return 1;
      StopOf([&] { CommitText(*units, ".NEW\r\n"); });
      if (units->RecoveryPath() == row.expected) return 0;
      std::fprintf(stderr, "kept in [%.*s]\n", static_cast<int>(units->RecoveryPath().size()),
                   units->RecoveryPath().data());
      return 2;
    });
    if (result == CannotDropPrivileges) GTEST_SKIP() << "cannot become an unprivileged user";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadFile(row.expected), ".NEW\r\n");
    struct stat copy {};
    const int found = ::stat(row.expected.c_str(), &copy);
    if (row.expected.rfind("/tmp/", 0) == 0) ::unlink(row.expected.c_str());
    ASSERT_EQ(found, 0);
    EXPECT_EQ(copy.st_mode & 07777, 0600u);
    struct stat made {};
    ASSERT_EQ(::stat(std::filesystem::path(row.expected).parent_path().c_str(), &made), 0);
    if (std::filesystem::path(row.expected).parent_path().filename() == "tarvelonix") {
      EXPECT_EQ(made.st_mode & 07777, 0700u);
    }
  }
  EXPECT_EQ(Entries("RO"), (std::vector<std::string>{"LEDGER.TXT", unique}));
  EXPECT_FALSE(Exists("RELATIVE")) << "a copy went under the current folder";
}

// A whole text written at once is held where it stands until the commit;
// whatever is written after it, and lines read before it, still give the
// bytes that line-by-line writing gives.
TEST_F(CommitTest, WholeTextAndWhatFollowsItAreCommittedAsWritten) {
  struct Row {
    const char* what;
    bool readFirst;
    std::vector<std::string> texts;  // whole texts, or one line without its end
    std::string expected;
  };
  const Row rows[] = {
      {"one whole text", false, {".A\r\n.B\r\n"}, ".A\r\n.B\r\n"},
      {"a line after it", false, {".A\r\n", ".C"}, ".A\r\n.C\r\n"},
      {"a second whole text", false, {".A\r\n", ".B\r\n.C\r\n"}, ".A\r\n.B\r\n.C\r\n"},
      {"a text without its last line end", false, {".A\r\n.B"}, ".A\r\n.B\r\n"},
      {"after a line read", true, {".N\r\n"}, ".OLD\r\n.N\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    WriteFile("LEDGER.TXT", ".OLD\r\n.GONE\r\n");
    auto units = MakeUnits();
    ASSERT_EQ(units->OpenByName(LedgerUnit, "LEDGER.TXT", "OLD", OpenFailures::Returned).Number(),
              0);
    if (row.readFirst) {
      TextField<4> line;
      ASSERT_TRUE(units->ReadLine(LedgerUnit, line, true));
    }
    for (const std::string& text : row.texts) {
      if (text.ends_with("\r\n") || text.find("\r\n") != std::string::npos) {
        units->WriteText(LedgerUnit, text);
      } else {
        units->WriteLine(LedgerUnit, text);
      }
    }
    units->Commit(LedgerUnit);
    units->CloseAll();
    EXPECT_EQ(ReadFile("LEDGER.TXT"), row.expected);
  }
}

// A lock belongs to the file and not to its name, so the second run can be granted one on a file
// that no name leads to any more. To read the new text it has to end up on the file the name leads
// to now.
TEST_F(CommitTest, RunThatOpenedTheLedgerJustBeforeAnotherRunReplacedItReadsTheNewText) {
  // The second run opens the old file; before it takes the lock, the first
  // run puts its new ledger in place and ends, letting the old file go.
  WriteFile("LEDGER.TXT", ".OLD\r\n");
  auto first = MakeUnits();
  ASSERT_EQ(first->OpenByName(LedgerUnit, "LEDGER.TXT", "OLD", OpenFailures::Returned).Number(), 0);
  auto second = MakeUnits({}, calls);
  // The first run was made without the injected calls, so its own commit does not pass through
  // this hook. Its CloseAll matters: were the new file still held, the second run would be
  // refused, as happens further down.
  injected.beforeLock = [&] {
    first->WriteText(LedgerUnit, ".NEW\r\n");
    first->Commit(LedgerUnit);
    first->CloseAll();
  };
  ASSERT_EQ(second->OpenByName(LedgerUnit, "LEDGER.TXT", "OLD", OpenFailures::Returned).Number(),
            0);
  TextField<4> line;
  ASSERT_TRUE(second->ReadLine(LedgerUnit, line, true));
  EXPECT_EQ(line.View(), ".NEW");

  // While the first run still holds the new file, the second is refused.
  WriteFile("LEDGER.TXT", ".OLD\r\n");
  second->CloseAll();
  auto holder = MakeUnits();
  ASSERT_EQ(holder->OpenByName(LedgerUnit, "LEDGER.TXT", "OLD", OpenFailures::Returned).Number(),
            0);
  auto third = MakeUnits({}, calls);
  // This hook commits but does not close, so the new file is still held when the third run comes
  // to it.
  injected.beforeLock = [&] {
    holder->WriteText(LedgerUnit, ".NEWER\r\n");
    holder->Commit(LedgerUnit);
  };
  EXPECT_EQ(third->OpenByName(LedgerUnit, "LEDGER.TXT", "OLD", OpenFailures::Returned).Number(),
            AccessDenied);
  EXPECT_EQ(ReadFile("LEDGER.TXT"), ".NEWER\r\n");
}

TEST_F(CommitTest, FileSystemWithoutLocksStillOpensReadsAndWritesTheLedger) {
  // Some network file systems refuse flock outright: the ledger is then used
  // without the lock, as it is only a guard against a second run.
  for (const int error : {ENOLCK, EOPNOTSUPP}) {
    SCOPED_TRACE(std::strerror(error));
    WriteFile("LEDGER.TXT", ".OLD\r\n");
    injected.flockError = error;
    auto units = MakeUnits({}, calls);
    ASSERT_EQ(units->OpenByName(LedgerUnit, "LEDGER.TXT", "OLD", OpenFailures::Returned).Number(),
              0);
    TextField<4> line;
    ASSERT_TRUE(units->ReadLine(LedgerUnit, line, true));
    EXPECT_EQ(line.View(), ".OLD");
    // The line read stays the start of the new text.
    CommitText(*units, ".NEW\r\n");
    units->CloseAll();
    injected.flockError = 0;
    EXPECT_EQ(ReadFile("LEDGER.TXT"), ".OLD\r\n.NEW\r\n");
    EXPECT_EQ(Entries(), std::vector<std::string>{"LEDGER.TXT"});
  }
}

TEST_F(CommitTest, RunRefusedTheLockIsToldSoThoughTheHolderEndsJustAfter) {
  // The ledger is in use, whatever access is asked for: opened again to read
  // only or write only, the run would get the lock as the holder ends, on a
  // descriptor that cannot read the ledger back or cannot write it.
  WriteFile("LEDGER.TXT", ".OLD\r\n");
  auto holder = MakeUnits();
  ASSERT_EQ(holder->OpenByName(LedgerUnit, "LEDGER.TXT", "OLD", OpenFailures::Returned).Number(),
            0);
  auto second = MakeUnits({}, calls);
  // The holder ends just after the second run's lock is refused.
  injected.beforeLock = [&] { injected.beforeLock = [&] { holder->CloseAll(); }; };
  // The outer hook runs before the first flock and merely installs the inner one, which would free
  // the ledger before a second flock. An opening that tried again would therefore succeed, so
  // AccessDenied shows that the first refusal stands.
  EXPECT_EQ(second->OpenByName(LedgerUnit, "LEDGER.TXT", "OLD", OpenFailures::Returned).Number(),
            AccessDenied);
  // The inner hook is still waiting if only one flock was made. It is dropped and the holder
  // closed by hand, so the next opening starts from a free ledger.
  injected.beforeLock = nullptr;
  holder->CloseAll();
  // Asked again, the run has the ledger to read.
  ASSERT_EQ(second->OpenByName(LedgerUnit, "LEDGER.TXT", "OLD", OpenFailures::Returned).Number(),
            0);
  TextField<4> line;
  ASSERT_TRUE(second->ReadLine(LedgerUnit, line, true));
  EXPECT_EQ(line.View(), ".OLD");
}

// The text is read from one file and the name leads to another by the time of the commit. The new
// text must go to a recovery copy, and the other file must keep its contents.
TEST_F(CommitTest, FileSwappedInUnderTheLedgersNameIsNotWrittenOver) {
  WriteFile("LEDGER.TXT", ".MINE\r\n");
  WriteFile("THEIRS.TXT", ".ANOTHER ACCOUNT\r\n");
  auto units = MakeUnits();
  ASSERT_EQ(units->OpenByName(LedgerUnit, "LEDGER.TXT", "OLD", OpenFailures::Returned).Number(), 0);
  TextField<80> line;
  // The ledger is read to its end before the swap, and the text committed below is what was read
  // with one line added.
  while (units->ReadLine(LedgerUnit, line, true)) {
  }
  units->Close(LedgerUnit);
  ASSERT_EQ(::rename("THEIRS.TXT", "LEDGER.TXT"), 0);
  // The swapped file opens without an error, so it is left to the commit to refuse it.
  ASSERT_EQ(units->OpenByName(LedgerUnit, "LEDGER.TXT", "OLD", OpenFailures::Stop).Number(), 0);
  const FatalStop stop = StopOf([&] { CommitText(*units, ".MINE\r\n.AND MORE\r\n"); });
  EXPECT_EQ(stop.Number(), WriteRefused);
  EXPECT_EQ(stop.UnitName(), "LEDGER.TXT");
  EXPECT_EQ(ReadFile("LEDGER.TXT"), ".ANOTHER ACCOUNT\r\n");
  EXPECT_EQ(units->RecoveryPath(), "LEDGER.TXT.unsaved");
  EXPECT_EQ(ReadFile("LEDGER.TXT.unsaved"), ".MINE\r\n.AND MORE\r\n");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"LEDGER.TXT", "LEDGER.TXT.unsaved"}));
}

TEST_F(CommitTest, NewLedgerThatLostItsNameIsNotWrittenWhereNoNameLeadsTo) {
  // Written into the file made at the opening, which no name leads to any
  // more, the new ledger would be lost while the run reported success.
  for (const bool removed : {true, false}) {
    SCOPED_TRACE(removed ? "the name removed" : "another file renamed over it");
    for (const std::string& name : Entries()) ::unlink(name.c_str());
    auto units = MakeUnits();
    ASSERT_EQ(units->OpenByName(LedgerUnit, "NEW.TXT", "NEW", OpenFailures::Returned).Number(), 0);
    if (removed) {
      ASSERT_EQ(::unlink("NEW.TXT"), 0);
    } else {
      WriteFile("THEIRS.TXT", ".THEIRS\r\n");
      ASSERT_EQ(::rename("THEIRS.TXT", "NEW.TXT"), 0);
    }
    const FatalStop stop = StopOf([&] { CommitText(*units, ".MINE\r\n"); });
    EXPECT_EQ(stop.Number(), WriteRefused);
    EXPECT_EQ(ReadFile("NEW.TXT.unsaved"), ".MINE\r\n");
    // The commit must neither make the removed name again nor take it from the file that now has
    // it.
    EXPECT_EQ(Exists("NEW.TXT"), !removed);
    if (!removed) {
      EXPECT_EQ(ReadFile("NEW.TXT"), ".THEIRS\r\n");
    }
  }
}

// An ordinary opening of a FIFO can wait for its other end, and /dev/zero never comes to an end,
// so the kind of file has to be found out without waiting and without reading it as a ledger.
TEST_F(FilesTest, NamesOfFilesThatAreNoRegularFileAreOpenFailuresWithoutAWait) {
  ASSERT_EQ(::mkfifo("FIFO", 0666), 0);
  ASSERT_EQ(::symlink("/dev/zero", "ZERO"), 0);
  ASSERT_EQ(::symlink("/dev/null", "NULL"), 0);
  const int socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The room in sun_path is small, 108 bytes on Linux, so the socket gets a relative name and not
  // the full path of the folder.
  std::strcpy(address.sun_path, "SOCKET");
  ASSERT_EQ(::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Making a block device takes privileges. Where it is refused, the name is left out of the loop
  // and the test goes on.
  const bool block = ::mknod("BLOCK", S_IFBLK | 0600, makedev(7, 0)) == 0;
  auto units = MakeUnits();
  // Counted after the test's own socket is open. An opening that takes a descriptor before it
  // turns the file away has to close it again for the count to match.
  const int before = OpenDescriptors();
  for (std::string_view name : {"FIFO", "ZERO", "NULL", "SOCKET", "BLOCK"}) {
    if (name == "BLOCK" && !block) continue;
    SCOPED_TRACE(std::string(name));
    const IoErrorNumber opened =
        units->OpenByName(LedgerUnit, name, "OLD", OpenFailures::Returned).Number();
    // Which error comes is left open for these names. Only the read-only FIFO below is held to
    // InvalidRequest.
    EXPECT_NE(opened, 0);
    EXPECT_EQ(OpenDescriptors(), before);
  }
  // Even for reading only: a FIFO opened for reading would wait for a writer.
  ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
  // On Linux a FIFO opened for both reading and writing does not wait, so the wait can show only
  // for a user who may just read it.
  ASSERT_EQ(::chmod("FIFO", 0444), 0);
  const int result = RunRefused([&] {
    auto other = MakeUnits();
    return other->OpenByName(LedgerUnit, "FIFO", "OLD", OpenFailures::Returned).Number() ==
                   InvalidRequest
               ? 0
               : 1;
  });
  if (result != CannotDropPrivileges) {
    EXPECT_EQ(result, 0);
  }
  ::close(socketFd);
}

// ---- A hostile folder: tails, flags, the state folder ----

namespace hostile {

// Bytes written by the commit, whatever the file.
std::size_t written = 0;
// Counts what the system took and not what was asked for: a short write adds only its real part,
// and a failed one adds nothing.
ssize_t CountingWrite(int fd, const void* data, std::size_t size) {
  const ssize_t n = ::write(fd, data, size);
  if (n > 0) written += static_cast<std::size_t>(n);
  return n;
}

// A read that stops half way between the start and the last stretch, as when
// the file is cut while a look back from its end goes on.
ssize_t HalfReadInTheMiddle(int fd, void* data, std::size_t size, off_t offset) {
  struct stat status {};
  const bool middle =
      ::fstat(fd, &status) == 0 && offset > 0 && offset + static_cast<off_t>(size) < status.st_size;
  return ::pread(fd, data, middle ? size / 2 : size, offset);
}

// FS_IOC_SETFLAGS refused, as for a user without the right to set a flag.
int RefusedSetFlags(int fd, unsigned long request, int* flags) {
  // Only setting is refused. Reading the flags still works, so the commit can find out that the
  // ledger has one it cannot pass on.
  if (request == FS_IOC_SETFLAGS) {
    errno = EPERM;
    return -1;
  }
  return ::ioctl(fd, request, flags);
}

// Gives -1 both where the file cannot be opened and where its file system has no inode flags. The
// tests take a negative result as a reason to skip.
int Flags(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  int flags = -1;
  if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) flags = -1;
  if (fd >= 0) ::close(fd);
  return flags;
}

// The request replaces the whole set of flags, so a caller adds its bit to what Flags returned;
// passing the bit alone would clear the others.
bool SetFlags(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const bool done = fd >= 0 && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  if (fd >= 0) ::close(fd);
  return done;
}

}  // namespace hostile

TEST_F(CommitTest, NulTailAfterTheTextIsNotZeroFilledToItsWholeLength) {
  // Only the old text's own bytes need overwriting; a tail of NULs is no
  // content already, and filling it again could fill the disk.
  constexpr std::size_t Tail = 4 << 20;
  // The tail is 4194304 bytes, so filling it even once would go far past the limit of 4096 checked
  // below.
  WriteFile("LEDGER.TXT", ".OLD LINE ONE\r\n.OLD LINE TWO\r\n" + std::string(Tail, '\0'));
  // The second name forces a write in place, where the old tail has to be dealt with. A
  // replacement would simply leave it behind with the old file.
  ASSERT_EQ(::link("LEDGER.TXT", "COPY.TXT"), 0);
  const ino_t before = Inode("LEDGER.TXT");
  calls.write = hostile::CountingWrite;
  hostile::written = 0;
  auto units = MakeUnits({}, calls);
  ASSERT_EQ(units->OpenByName(LedgerUnit, "LEDGER.TXT", "OLD", OpenFailures::Returned).Number(), 0);
  // The new text has 4 bytes and the two old lines have 30. The copy, the text and 26 NULs over
  // the remainder come to 34 bytes.
  CommitText(*units, ".N\r\n");
  units->CloseAll();
  EXPECT_EQ(ReadFile("LEDGER.TXT"), ".N\r\n");
  EXPECT_EQ(Inode("LEDGER.TXT"), before);
  // The copy and the text, and NULs over the old text's remaining bytes.
  EXPECT_LT(hostile::written, std::size_t{4096});
  EXPECT_EQ(Entries(), (std::vector<std::string>{"COPY.TXT", "LEDGER.TXT"}));
}

TEST_F(CommitTest, NulTailThatCannotBeLookedAtWholeIsTakenAsOldText) {
  // When the look back for the content's end comes short, no byte of the old
  // file is taken for a NUL it may not be: all of them are overwritten.
  constexpr std::size_t Tail = 1 << 20;
  const std::string oldText = ".OLD LINE ONE\r\n.OLD LINE TWO\r\n";
  WriteFile("LEDGER.TXT", oldText + std::string(Tail, '\0'));
  ASSERT_EQ(::link("LEDGER.TXT", "COPY.TXT"), 0);
  calls.write = hostile::CountingWrite;
  calls.pread = hostile::HalfReadInTheMiddle;
  hostile::written = 0;
  auto units = MakeUnits({}, calls);
  ASSERT_EQ(units->OpenByName(LedgerUnit, "LEDGER.TXT", "OLD", OpenFailures::Returned).Number(), 0);
  CommitText(*units, ".N\r\n");
  units->CloseAll();
  EXPECT_EQ(ReadFile("LEDGER.TXT"), ".N\r\n");
  EXPECT_GE(hostile::written, oldText.size() + Tail - 4);
}

TEST_F(CommitTest, InodeFlagsGoOverOrTheLedgerIsWrittenInPlace) {
  WriteFile("PROBE", "");
  const int plain = hostile::Flags("PROBE");
  // The nodump flag only asks backup programs to pass the file by, so it does not hinder the
  // reading, writing or renaming under test.
  if (plain < 0 || !hostile::SetFlags("PROBE", plain | FS_NODUMP_FL)) {
    GTEST_SKIP() << "this file system keeps no inode flags";
  }
  ::unlink("PROBE");
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "the flag cannot be set on a new file" : "the flag goes over");
    WriteFile("LEDGER.TXT", ".OLD\r\n");
    ASSERT_TRUE(hostile::SetFlags("LEDGER.TXT", hostile::Flags("LEDGER.TXT") | FS_NODUMP_FL));
    const int flags = hostile::Flags("LEDGER.TXT");
    const ino_t before = Inode("LEDGER.TXT");
    // A copy is changed, so the refusal holds for this round and calls keeps its own inodeFlags.
    SystemCalls used = calls;
    if (refused) used.inodeFlags = hostile::RefusedSetFlags;
    auto units = MakeUnits({}, used);
    ASSERT_EQ(units->OpenByName(LedgerUnit, "LEDGER.TXT", "OLD", OpenFailures::Returned).Number(),
              0);
    CommitText(*units, ".NEW\r\n");
    units->CloseAll();
    EXPECT_EQ(ReadFile("LEDGER.TXT"), ".NEW\r\n");
    // The flags must match whether a new file received them or the old one kept them.
    EXPECT_EQ(hostile::Flags("LEDGER.TXT"), flags);
    // Where the flag cannot go over, the ledger keeps its file.
    EXPECT_EQ(Inode("LEDGER.TXT") == before, refused);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"LEDGER.TXT"}));
    ::unlink("LEDGER.TXT");
  }
}

TEST_F(CommitTest, NewLedgerMadeAppendOnlyOrImmutableDuringTheRunLeavesNoTemporaryFile) {
  // A temporary file that took such a flag could be neither renamed nor
  // removed again; the ledger is left as the flag keeps it, the text beside.
  struct Row {
    const char* why;
    int flag;
    std::string ledger;  // what the flag let the write in place leave
  };
  const Row rows[] = {
      // An append-only file takes writes at its end only: the empty new
      // ledger takes the whole text, but it cannot be cut to its length.
      {"chattr +a", FS_APPEND_FL, ".NEW\r\n"},
      {"chattr +i", FS_IMMUTABLE_FL, ""},
  };
  for (const auto& [why, flag, ledger] : rows) {
    SCOPED_TRACE(why);
    auto units = MakeUnits({}, calls);
    ASSERT_EQ(units->OpenByName(LedgerUnit, "LEDGER.TXT", "NEW", OpenFailures::Returned).Number(),
              0);
    const int plain = hostile::Flags("LEDGER.TXT");
    if (plain < 0 || !hostile::SetFlags("LEDGER.TXT", plain | flag)) {
      units->CloseAll();
      GTEST_SKIP() << "no append-only or immutable flag here (root and a file system with flags)";
    }
    const FatalStop stop = StopOf([&] { CommitText(*units, ".NEW\r\n"); });
    units->CloseAll();
    EXPECT_EQ(stop.Statement(), IoStatement::Write);
    EXPECT_EQ(units->Recovery(), RecoveryState::Kept);
    EXPECT_EQ(ReadFile("LEDGER.TXT.unsaved"), ".NEW\r\n");
    const std::vector<std::string> left = Entries();
    ASSERT_TRUE(hostile::SetFlags("LEDGER.TXT", plain));
    EXPECT_EQ(left, (std::vector<std::string>{"LEDGER.TXT", "LEDGER.TXT.unsaved"}));
    EXPECT_EQ(ReadFile("LEDGER.TXT"), ledger);
    for (const std::string& name : left) ::unlink(name.c_str());
  }
}

// Files can be made in an append-only folder but not renamed or removed, so a temporary file or a
// copy put there would stay. The ledger has to be written in place, with its copy kept somewhere
// else.
TEST_F(CommitTest, AppendOnlyFolderIsLeftWithNoTemporaryFileOrCopy) {
  ASSERT_EQ(::mkdir("AO", 0755), 0);
  const int plain = hostile::Flags("AO");
  if (plain < 0 || !hostile::SetFlags("AO", plain | FS_APPEND_FL)) {
    GTEST_SKIP() << "the folder cannot be made append-only here (chattr +a)";
  }
  // The flag is taken away however the test ends, so the folder can go.
  struct Unflag {
    int plain;
    ~Unflag() { hostile::SetFlags("AO", plain); }
  } unflag{plain};
  ASSERT_TRUE(hostile::SetFlags("AO", plain));
  WriteFile("AO/LEDGER.TXT", ".OLD\r\n");
  WriteFile("AO/SECOND.TXT", ".OLD\r\n");
  // One ledger has a second name and the other has not, so the test covers a file that is written
  // in place anyway and one that only the folder's flag keeps from being replaced.
  ASSERT_EQ(::link("AO/SECOND.TXT", "AO/LINK.TXT"), 0);
  ASSERT_TRUE(hostile::SetFlags("AO", plain | FS_APPEND_FL));
  for (const char* name : {"AO/LEDGER.TXT", "AO/SECOND.TXT"}) {
    SCOPED_TRACE(name);
    const ino_t before = Inode(name);
    auto units = MakeUnits();
    ASSERT_EQ(units->OpenByName(LedgerUnit, name, "OLD", OpenFailures::Returned).Number(), 0);
    CommitText(*units, ".NEW\r\n");
    units->CloseAll();
    EXPECT_EQ(ReadFile(name), ".NEW\r\n");
    EXPECT_EQ(Inode(name), before);
    EXPECT_EQ(Entries("AO"), (std::vector<std::string>{"LEDGER.TXT", "LINK.TXT", "SECOND.TXT"}));
    // The copy was kept in the state folder meanwhile, and is gone with it.
    std::error_code ignored;
    EXPECT_EQ(Entries(stateRoot + "/state/tarvelonix"), std::vector<std::string>{});
  }
}

TEST_F(CommitTest, StateFolderThatIsNotTheUsersOwnAndClosedIsPassedOver) {
  const std::string stateFolder = stateRoot + "/state/tarvelonix";
  const std::string elsewhere = stateRoot + "/elsewhere";
  ASSERT_EQ(::mkdir((stateRoot + "/state").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((stateRoot + "/tmp").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(elsewhere.c_str(), 0777), 0);
  struct Row {
    const char* why;
    bool needsRoot;  // to give the folder another owner; such rows come last
    std::function<void()> plant;
  };
  const Row rows[] = {
      {"a symbolic link planted by another user", false,
       [&] { ASSERT_EQ(::symlink(elsewhere.c_str(), stateFolder.c_str()), 0); }},
      {"a folder others may enter", false,
       [&] { ASSERT_EQ(::mkdir(stateFolder.c_str(), 0755), 0); }},
      {"a folder of another user", true,
       [&] {
         ASSERT_EQ(::mkdir(stateFolder.c_str(), 0700), 0);
         ASSERT_EQ(::chown(stateFolder.c_str(), ::geteuid() + 1, 65534), 0);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    if (row.needsRoot && ::geteuid() != 0) {
      GTEST_SKIP() << "needs root to give the state folder another owner (" << row.why << ")";
    }
    row.plant();
    LedgerCommit commit(calls);
    // Nothing can be made beside a ledger in a folder that is not there.
    ASSERT_EQ(commit.SaveRecoveryCopy("/nonexistent-folder/L.TXT", -1, ".TEXT\r\n"),
              RecoveryState::Kept);
    EXPECT_EQ(commit.RecoveryPath(), stateRoot + "/tmp/L.TXT.unsaved");
    EXPECT_EQ(Entries(elsewhere), std::vector<std::string>{});
    std::filesystem::remove_all(stateRoot + "/tmp/L.TXT.unsaved");
    std::filesystem::remove_all(stateFolder);
  }
}

}  // namespace
}  // namespace tarvelonix::testing
