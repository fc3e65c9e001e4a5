#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <string>

#ifdef __linux__
#include <sys/vfs.h>
#endif

#include "stand_in_host/platform/file_locks.h"
#include "stand_in_host/platform/unique_names.h"

namespace {

// A lock file taken by creating it directly, where the file system has no hard links.
LockAttempt CreateLockFileDirectly(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd >= 0) {
    close(fd);
    return LockAttempt::kTaken;
  }
  return errno == EEXIST ? LockAttempt::kHeld : LockAttempt::kFailed;
}

// Network file systems, and FUSE, which may be one: a process id in a file there may be
// another host's. Elsewhere than on Linux every file system may be one.
bool IsOnSharedFileSystem(int fd) {
#ifdef __linux__
  constexpr unsigned long kShared[] = {
      0x6969,      // NFS
      0x517B,      // SMB
      0xFF534D42,  // CIFS
      0xFE534D42,  // SMB2
      0x5346414F,  // AFS
      0x00C36400,  // Ceph
      0x01021997,  // 9P
      0x65735546,  // FUSE
  };
  struct statfs system;
  if (fstatfs(fd, &system) != 0) return true;
  const unsigned long type = static_cast<unsigned long>(system.f_type) & 0xFFFFFFFFul;
  return std::find(std::begin(kShared), std::end(kShared), type) != std::end(kShared);
#else
  (void)fd;
  return true;
#endif
}

// The decimal number `text` begins with, after white space; 0 when there is none, or one
// too large to be a process id.
unsigned long ProcessIdAtStart(const char* text, std::size_t size) {
  std::size_t at = 0;
  while (at < size && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n')) ++at;
  unsigned long id = 0;
  for (; at < size && text[at] >= '0' && text[at] <= '9'; ++at) {
    id = id * 10 + static_cast<unsigned long>(text[at] - '0');
    if (id > static_cast<unsigned long>(INT_MAX)) return 0;
  }
  return id;
}

// Whether the process `id`, named by the lock file `fd`, runs. A process that exists but
// is another user's (EPERM) runs too.
LockHolder HolderOf(unsigned long id, int fd) {
  if (id == 0 || IsOnSharedFileSystem(fd)) return LockHolder::kUnknown;
  if (kill(static_cast<pid_t>(id), 0) == 0 || errno != ESRCH) return LockHolder::kRuns;
  return LockHolder::kGone;
}

}  // namespace

LockAttempt TryLockForWriting(SystemFile& file) {
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;  // from the start, with l_len 0: the whole file, however long
  if (fcntl(file.handle(), F_SETLK, &lock) == 0) return LockAttempt::kTaken;
  return errno == EACCES || errno == EAGAIN ? LockAttempt::kHeld : LockAttempt::kFailed;
}

// The lock is taken by linking a file of this process's own to the lock's name: link() is
// atomic on NFS as well, where O_EXCL was not. NFS may report a link that was made as
// failed (a retried request), so the link count of the own file decides. The own file's
// name is short and not made from the lock's, so that any mbox whose lock's name fits the
// directory can be locked; its random part keeps it apart from other hosts' on NFS.
LockAttempt TryCreateLockFile(const std::string& path, bool& unwritable) {
  unwritable = false;
  char unique[64];
  std::snprintf(unique, sizeof unique, ".lk%lu.%016llx", ProcessId(),
                static_cast<unsigned long long>(RandomNumber()));
  const std::string own = path.substr(0, path.rfind('/') + 1) + unique;
  const int fd = open(own.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    unwritable = errno == EACCES || errno == EROFS || errno == EPERM;
    return LockAttempt::kFailed;
  }
  const std::string content = std::to_string(getpid()) + "\n";
  const bool written =
      write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
  const int writeErrno = errno;
  close(fd);
  if (!written) {
    unlink(own.c_str());
    errno = writeErrno;
    return LockAttempt::kFailed;
  }
  const bool linkFailed = link(own.c_str(), path.c_str()) != 0;
  const int linkErrno = errno;
  struct stat status;
  const bool linked = stat(own.c_str(), &status) == 0 && status.st_nlink == 2;
  unlink(own.c_str());
  if (linked) return LockAttempt::kTaken;
  if (linkFailed && (linkErrno == EPERM || linkErrno == EOPNOTSUPP)) {
    return CreateLockFileDirectly(path);
  }
  errno = linkFailed ? linkErrno : EEXIST;
  return errno == EEXIST ? LockAttempt::kHeld : LockAttempt::kFailed;
}

std::optional<LockFileOwner> ReadLockFileOwner(const std::string& path) {
  SystemFile file(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat status;
  if (!file.IsOpen() || fstat(file.handle(), &status) != 0) return std::nullopt;
  char text[32] = {};
  const ssize_t got = S_ISREG(status.st_mode) ? read(file.handle(), text, sizeof text - 1) : 0;
  const long long age = static_cast<long long>(std::time(nullptr)) - status.st_mtime;
  const unsigned long id = ProcessIdAtStart(text, got > 0 ? static_cast<std::size_t>(got) : 0);
  return LockFileOwner{id, std::chrono::seconds(age), HolderOf(id, file.handle())};
}

bool TouchFile(const std::string& path) {
  return utimensat(AT_FDCWD, path.c_str(), nullptr, AT_SYMLINK_NOFOLLOW) == 0;
}

void Pause(int milliseconds) {
  const timespec pause = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  nanosleep(&pause, nullptr);
}
