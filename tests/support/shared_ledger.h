// A ledger in a folder that several users share: throwaway owners and a group
// of theirs, the ledger's owner, group, bits, ACL, attribute and hard link
// laid out by root, and the runs made as one of the users.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/file_identity.h"
#include "support/program_session.h"
#include "support/temp_folder.h"

namespace tarvelonix::testing {

// U1 owns the shared ledger, U2 is a member of its group.
inline constexpr uid_t FirstUser = 60001;
inline constexpr uid_t SecondUser = 60002;
inline constexpr gid_t SharedGroup = 60010;

// The command prefix that runs a program as `user`, a member of SharedGroup.
inline std::vector<std::string> RunAs(uid_t user) {
  return {"setpriv", "--reuid=" + std::to_string(user), "--regid=" + std::to_string(user),
          "--groups=" + std::to_string(SharedGroup)};
}

// Why throwaway owners cannot be tried in `folder`, or empty where they can.
inline std::string ThrowawayOwnersMissing(const std::string& folder) {
  if (geteuid() != 0) return "needs root to make throwaway owners";
  std::vector<std::string> probe = RunAs(SecondUser);
  probe.push_back("true");
  if (!CommandSucceeds(probe)) return "setpriv cannot change users here";
  if (!AttributesAndAclsWork(folder)) return "this file system keeps no attributes or ACLs";
  return "";
}

struct SharedLedgerLayout {
  uid_t folderOwner;
  mode_t folderMode;
  uid_t ledgerOwner;
  gid_t ledgerGroup;
  mode_t ledgerMode;
  bool aclAndTag;   // an ACL for user 65534 and the attribute user.tag
  bool hardLinked;  // a second name, OTHER, beside it
};

// Makes SHARED/H.LED under `top`, holding `bytes`, laid out as asked; the
// folder's owner and bits come last, so that root lays out the rest.
inline void PlaceSharedLedger(const TempFolder& top, const std::string& bytes,
                              const SharedLedgerLayout& layout) {
  ASSERT_EQ(chmod(top.Path().c_str(), 0755), 0);
  const std::string shared = top.PathOf("SHARED");
  const std::string ledger = shared + "/H.LED";
  ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
  top.WriteFile("SHARED/H.LED", bytes);
  if (layout.hardLinked) {
    ASSERT_EQ(link(ledger.c_str(), (shared + "/OTHER").c_str()), 0);
  }
  ASSERT_EQ(chown(ledger.c_str(), layout.ledgerOwner, layout.ledgerGroup), 0);
  ASSERT_EQ(chmod(ledger.c_str(), layout.ledgerMode), 0);
  if (layout.aclAndTag) {
    const std::string acl = AccessAcl(65534);
    ASSERT_EQ(setxattr(ledger.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0), 0);
    ASSERT_EQ(setxattr(ledger.c_str(), "user.tag", "kept", 4, 0), 0);
  }
  ASSERT_EQ(chown(shared.c_str(), layout.folderOwner, SharedGroup), 0);
  ASSERT_EQ(chmod(shared.c_str(), layout.folderMode), 0);
}

// The shared folder holds the ledger (and its second name) and nothing else,
// both names with `expected`.
inline void ExpectSharedLedgerAlone(const TempFolder& top, bool hardLinked,
                                    const std::string& expected) {
  std::vector<std::string> listing;
  for (const auto& entry : std::filesystem::directory_iterator(top.PathOf("SHARED"))) {
    listing.push_back(entry.path().filename().string());
  }
  std::sort(listing.begin(), listing.end());
  const std::vector<std::string> names =
      hardLinked ? std::vector<std::string>{"H.LED", "OTHER"} : std::vector<std::string>{"H.LED"};
  EXPECT_EQ(listing, names);
  EXPECT_EQ(top.ReadFile("SHARED/H.LED"), expected);
  if (hardLinked) {
    EXPECT_EQ(top.ReadFile("SHARED/OTHER"), expected);
  }
}

}  // namespace tarvelonix::testing
