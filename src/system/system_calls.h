// Every operating-system call the program makes, gathered in one table that
// each user is handed, so that a test can make one of them fail the way a full
// disk, a refusing system or a reader that takes nothing would. The one retry
// of an interrupted call is here too.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>

#include <cerrno>
#include <cstddef>

namespace tarvelonix {

struct SystemCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  ssize_t (*write)(int fd, const void* data, std::size_t size);
  ssize_t (*read)(int fd, void* data, std::size_t size);
  int (*fsync)(int fd);
  int (*rename)(const char* from, const char* to);
  int (*close)(int fd);
  ssize_t (*pread)(int fd, void* data, std::size_t size, off_t offset);
  off_t (*lseek)(int fd, off_t offset, int whence);
  int (*fstat)(int fd, struct stat* status);
  int (*stat)(const char* path, struct stat* status);
  int (*ftruncate)(int fd, off_t length);
  int (*fchmod)(int fd, mode_t mode);
  int (*fchown)(int fd, uid_t owner, gid_t group);
  int (*unlink)(const char* path);
  // Creates and opens a file under a name made from the template's trailing
  // XXXXXX, which nobody can predict or create first (close-on-exec).
  int (*mkstemp)(char* pathTemplate);
  int (*flock)(int fd, int operation);
  char* (*realpath)(const char* path, char* resolved);
  int (*fallocate)(int fd, int mode, off_t offset, off_t length);
  ssize_t (*flistxattr)(int fd, char* names, std::size_t size);
  ssize_t (*fgetxattr)(int fd, const char* name, void* value, std::size_t size);
  int (*fsetxattr)(int fd, const char* name, const void* value, std::size_t size, int flags);
  int (*mkdir)(const char* path, mode_t mode);
  int (*sigprocmask)(int how, const sigset_t* set, sigset_t* previous);
  int (*lstat)(const char* path, struct stat* status);
  // fcntl with a lock: F_OFD_SETLKW and the like.
  int (*lockRange)(int fd, int command, struct flock* lock);
  // ioctl FS_IOC_GETFLAGS or FS_IOC_SETFLAGS: the inode flags chattr shows.
  int (*inodeFlags)(int fd, unsigned long request, int* flags);

  // The console's and the stop signals' calls.
  ssize_t (*pwritev2)(int fd, const struct iovec* pieces, int count, off_t offset, int flags);
  int (*poll)(struct pollfd* fds, nfds_t count, int timeout);
  int (*ppoll)(struct pollfd* fds, nfds_t count, const struct timespec* timeout,
               const sigset_t* mask);
  int (*sigaction)(int signal, const struct sigaction* action, struct sigaction* previous);
  int (*raise)(int signal);
  int (*isatty)(int fd);
  // fcntl F_GETFD: whether the descriptor is open.
  int (*descriptorFlags)(int fd);
  int (*getrlimit)(int resource, struct rlimit* limit);
  uid_t (*geteuid)();

  // Reading a folder's names, once through, for the recovery copies beside a
  // ledger.
  DIR* (*opendir)(const char* path);
  struct dirent* (*readdir)(DIR* folder);
  int (*closedir)(DIR* folder);
};

// The calls of the running system.
const SystemCalls& RealSystemCalls();

// The one retry of an interrupted call: `attempt` is made again for as long as
// it fails with EINTR, `interrupted` run before each new attempt (a stop
// signal noted meanwhile acts there). Returns what the last attempt returned,
// errno as it left it.
template <typename Attempt, typename Interrupted>
auto Retrying(Attempt attempt, Interrupted interrupted) {
  for (;;) {
    auto result = attempt();
    if (!(result < 0 && errno == EINTR)) return result;
    interrupted();
  }
}

template <typename Attempt>
auto Retrying(Attempt attempt) {
  return Retrying(attempt, [] {});
}

}  // namespace tarvelonix
