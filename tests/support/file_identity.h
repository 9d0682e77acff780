// What a ledger is besides its bytes: owner, group, permission bits and every
// extended attribute (the ACL among them), read raw through the system calls.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <ostream>
#include <string>

namespace tarvelonix::testing {

struct FileIdentity {
  uid_t owner = 0;
  gid_t group = 0;
  mode_t mode = 0;
  std::map<std::string, std::string> attributes;

  bool operator==(const FileIdentity&) const = default;
};

inline FileIdentity IdentityOf(const std::string& path) {
  FileIdentity identity;
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return identity;
  identity.owner = status.st_uid;
  identity.group = status.st_gid;
  identity.mode = status.st_mode & 07777;
  char names[4096];
  const ssize_t listed = ::listxattr(path.c_str(), names, sizeof names);
  for (ssize_t at = 0; at < listed; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
    char value[4096];
    const ssize_t size = ::getxattr(path.c_str(), names + at, value, sizeof value);
    identity.attributes[names + at] =
        std::string(value, size < 0 ? 0 : static_cast<std::size_t>(size));
  }
  return identity;
}

inline std::ostream& operator<<(std::ostream& out, const FileIdentity& identity) {
  out << identity.owner << ":" << identity.group << " " << std::oct << identity.mode << std::dec;
  for (const auto& [name, value] : identity.attributes) {
    out << " " << name << "(" << value.size() << " bytes)";
  }
  return out;
}

// An access ACL in the system's own form: the owner rw, user `user` rw, the
// group r, mask rw, others nothing.
inline std::string AccessAcl(std::uint32_t user) {
  struct Entry {
    std::uint16_t tag;
    std::uint16_t permissions;
    std::uint32_t id;
  };
  constexpr std::uint32_t None = 0xffffffff;
  const Entry entries[] = {
      {0x01, 6, None}, {0x02, 6, user}, {0x04, 4, None}, {0x10, 6, None}, {0x20, 0, None}};
  std::string acl(4, '\0');
  const std::uint32_t version = 2;
  std::memcpy(acl.data(), &version, 4);
  acl.append(reinterpret_cast<const char*>(entries), sizeof entries);
  return acl;
}

// True when files in `folder` keep user attributes and access ACLs, so that a
// test can skip cleanly on a file system that keeps neither.
inline bool AttributesAndAclsWork(const std::string& folder) {
  const std::string probe = folder + "/ATTRIBUTE-PROBE";
  const int fd = ::open(probe.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
  const std::string acl = AccessAcl(65534);
  const bool works = fd >= 0 && ::fsetxattr(fd, "user.probe", "1", 1, 0) == 0 &&
                     ::fsetxattr(fd, "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
  if (fd >= 0) ::close(fd);
  ::unlink(probe.c_str());
  return works;
}

}  // namespace tarvelonix::testing
