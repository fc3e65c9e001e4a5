#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>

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
// failed (a retried request), so the link count of the own file decides.
LockAttempt TryCreateLockFile(const std::string& path, bool& unwritable) {
  unwritable = false;
  std::string host = HostName();
  std::replace(host.begin(), host.end(), '/', '_');
  char unique[64];
  std::snprintf(unique, sizeof unique, ".%lu.%016llx.", ProcessId(),
                static_cast<unsigned long long>(RandomNumber()));
  const std::string own = path + unique + host;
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

void Pause(int milliseconds) {
  const timespec pause = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  nanosleep(&pause, nullptr);
}
