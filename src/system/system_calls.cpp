// The calls of the running system, in the seam's table.
#include "system/system_calls.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace tarvelonix {

namespace {

// open is variadic, so its address does not fit the table's three-parameter pointer; the mode is
// passed every time, though the system reads it only when flags can create a file.
int OpenCall(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
// The descriptor is close-on-exec from its creation, leaving no gap in which another thread's fork
// and exec could inherit it. The chosen name overwrites pathTemplate, which must be writable.
int MakeTemporary(char* pathTemplate) { return ::mkostemp(pathTemplate, O_CLOEXEC); }
int LockRange(int fd, int command, struct flock* lock) { return ::fcntl(fd, command, lock); }
int InodeFlags(int fd, unsigned long request, int* flags) { return ::ioctl(fd, request, flags); }
// A closed descriptor gives -1 with EBADF, an open one 0 or FD_CLOEXEC.
int DescriptorFlags(int fd) { return ::fcntl(fd, F_GETFD); }
int SizeLimit(int resource, struct rlimit* limit) {
  // glibc's C++ declaration takes an enum here, to which an int does not convert by itself.
  return ::getrlimit(static_cast<__rlimit_resource_t>(resource), limit);
}

// Designated initializers must follow the member order of SystemCalls; a member left out would be
// a null pointer.
const SystemCalls TheSystem = {
    .open = OpenCall,
    .write = ::write,
    .read = ::read,
    .fsync = ::fsync,
    .rename = ::rename,
    .close = ::close,
    .pread = ::pread,
    .lseek = ::lseek,
    .fstat = ::fstat,
    .stat = ::stat,
    .ftruncate = ::ftruncate,
    .fchmod = ::fchmod,
    .fchown = ::fchown,
    .unlink = ::unlink,
    .mkstemp = MakeTemporary,
    .flock = ::flock,
    .realpath = ::realpath,
    .fallocate = ::fallocate,
    .flistxattr = ::flistxattr,
    .fgetxattr = ::fgetxattr,
    .fsetxattr = ::fsetxattr,
    .mkdir = ::mkdir,
    .sigprocmask = ::sigprocmask,
    .lstat = ::lstat,
    .lockRange = LockRange,
    .inodeFlags = InodeFlags,
    .pwritev2 = ::pwritev2,
    .poll = ::poll,
    .ppoll = ::ppoll,
    .sigaction = ::sigaction,
    .raise = ::raise,
    .isatty = ::isatty,
    .descriptorFlags = DescriptorFlags,
    .getrlimit = SizeLimit,
    .geteuid = ::geteuid,
    .opendir = ::opendir,
    .readdir = ::readdir,
    .closedir = ::closedir,
};

}  // namespace

const SystemCalls& RealSystemCalls() { return TheSystem; }

}  // namespace tarvelonix
