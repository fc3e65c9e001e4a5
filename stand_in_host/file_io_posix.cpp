#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>
#include <string>

#ifdef __linux__
#include <sys/random.h>
#include <sys/vfs.h>
#endif

#include "stand_in_host/file_io.h"

namespace {

// Linux writes at most about 2 GiB in one call; a message may be as long.
constexpr std::size_t kLargestWrite = std::size_t{1} << 30;

constexpr mode_t kFileMode = 0600;
constexpr mode_t kDirectoryMode = 0700;

bool IsDirectory(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool MakeDirectory(const std::string& path) {
  if (mkdir(path.c_str(), kDirectoryMode) == 0) return SyncNameOf(path);
  if (errno != EEXIST) return false;
  if (IsDirectory(path)) return true;
  errno = ENOTDIR;
  return false;
}

// A lock file taken by creating it directly, where the file system has no hard links.
LockAttempt CreateLockFileDirectly(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd >= 0) {
    close(fd);
    return LockAttempt::kTaken;
  }
  return errno == EEXIST ? LockAttempt::kHeld : LockAttempt::kFailed;
}

FileIdentity IdentityIn(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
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

void* RunBackgroundTask(void* task) {
  static_cast<BackgroundTask*>(task)->RunTask();
  return nullptr;
}

}  // namespace

std::string SystemError() { return std::strerror(errno); }

bool SystemFile::Close() {
  if (handle_ == kNone) return true;
  const int fd = handle_;
  handle_ = kNone;
  return close(fd) == 0;
}

SystemFile OpenForAppending(const std::string& path) {
  // Not blocking on a FIFO: it is refused as not a regular file.
  const int fd =
      open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, kFileMode);
  if (fd < 0) return {};
  SystemFile file(fd);
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return {};
  return file;
}

SystemFile CreateNewFile(const std::string& path, bool& exists) {
  SystemFile file(
      open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode));
  exists = !file.IsOpen() && errno == EEXIST;
  return file;
}

bool NameExists(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0;
}

bool IsRegularFile(const SystemFile& file) {
  struct stat status;
  return fstat(file.handle(), &status) == 0 && S_ISREG(status.st_mode);
}

std::string WriteAtEnd(SystemFile& file, std::string_view bytes, std::size_t& written) {
  written = 0;
  while (written < bytes.size()) {
    const std::size_t chunk = std::min(bytes.size() - written, kLargestWrite);
    const ssize_t got = write(file.handle(), bytes.data() + written, chunk);
    if (got < 0 && errno == EINTR) continue;  // nothing was written
    if (got < 0) return SystemError();
    written += static_cast<std::size_t>(got);
    if (static_cast<std::size_t>(got) < chunk) {
      return ShortWriteReason(written, bytes.size());
    }
  }
  return {};
}

long long FileSize(const SystemFile& file) {
  struct stat status;
  return fstat(file.handle(), &status) == 0 ? static_cast<long long>(status.st_size) : -1;
}

bool ReadByteAt(const SystemFile& file, long long offset, char& byte) {
  return pread(file.handle(), &byte, 1, static_cast<off_t>(offset)) == 1;
}

bool CutFileBack(SystemFile& file, long long size) {
  return ftruncate(file.handle(), static_cast<off_t>(size)) == 0;
}

bool SyncFile(SystemFile& file) { return fsync(file.handle()) == 0; }

bool SyncClosedFile(const std::string& path) {
  SystemFile file(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  return file.IsOpen() && SyncFile(file);
}

bool SyncFileSystemOf(const std::string& path) {
#ifdef __linux__
  SystemFile directory(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  // Since Linux 5.8 syncfs reports a failed writeback of any file of the file system.
  return directory.IsOpen() && syncfs(directory.handle()) == 0;
#else
  (void)path;
  return false;
#endif
}

bool MakeDirectories(const std::string& path) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    if (path[slash - 1] != '/' && !MakeDirectory(path.substr(0, slash))) return false;
  }
  return path.ends_with('/') || MakeDirectory(path);
}

bool SyncDirectory(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = fsync(fd) == 0;
  const int syncErrno = errno;
  close(fd);
  errno = syncErrno;
  return synced;
}

bool SyncNameOf(const std::string& path) {
  std::string directory = path;
  while (directory.size() > 1 && directory.ends_with('/')) directory.pop_back();
  const std::size_t slash = directory.rfind('/');
  directory = slash == std::string::npos ? "." : slash == 0 ? "/" : directory.substr(0, slash);
  return SyncDirectory(directory);
}

bool MoveWithoutReplacing(const std::string& from, const std::string& to, bool& exists) {
  exists = false;
#ifdef __linux__
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) {
    exists = errno == EEXIST;
    return false;
  }
  // The file system cannot refuse to replace in a rename: a new link can.
#endif
  if (link(from.c_str(), to.c_str()) != 0) {
    exists = errno == EEXIST;
    return false;
  }
  // The message is in place under its new name; an old name that stays is only untidy.
  unlink(from.c_str());
  return true;
}

bool RemoveFile(const std::string& path) { return unlink(path.c_str()) == 0; }

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return std::nullopt;
  return IdentityIn(status);
}

std::optional<FileIdentity> StandardInputIdentity() {
  struct stat status;
  if (fstat(STDIN_FILENO, &status) != 0) return std::nullopt;
  return IdentityIn(status);
}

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
  unsigned long id = 0;
  for (ssize_t i = 0; i < got && text[i] >= '0' && text[i] <= '9' && id < 1000000000; ++i) {
    id = id * 10 + static_cast<unsigned long>(text[i] - '0');
  }
  const long long age = static_cast<long long>(std::time(nullptr)) - status.st_mtime;
  const bool gone = id > 0 && id <= static_cast<unsigned long>(INT_MAX) &&
                    !IsOnSharedFileSystem(file.handle()) && kill(static_cast<pid_t>(id), 0) != 0 &&
                    errno == ESRCH;
  return LockFileOwner{id, std::chrono::seconds(age), gone};
}

bool TouchFile(const std::string& path) {
  return utimensat(AT_FDCWD, path.c_str(), nullptr, AT_SYMLINK_NOFOLLOW) == 0;
}

void Pause(int milliseconds) {
  const timespec pause = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  nanosleep(&pause, nullptr);
}

void BackgroundTask::Start(std::function<void()> task) {
  Wait();
  task_ = std::move(task);
  // The new thread takes over the signal mask in force here: with every signal blocked, the
  // signals that stop a split reach the thread that can act on them.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  running_ = pthread_create(&thread_, nullptr, RunBackgroundTask, this) == 0;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (!running_) task_();
}

void BackgroundTask::Wait() {
  if (!running_) return;
  pthread_join(thread_, nullptr);
  running_ = false;
}

unsigned long ProcessId() { return static_cast<unsigned long>(getpid()); }

std::string HostName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
  return name;
}

std::uint64_t RandomNumber() {
  std::uint64_t number = 0;
#ifdef __linux__
  if (getrandom(&number, sizeof number, GRND_NONBLOCK) == sizeof number) return number;
#endif
  if (std::FILE* random = std::fopen("/dev/urandom", "rb")) {
    if (std::fread(&number, sizeof number, 1, random) != 1) number = 0;
    std::fclose(random);
  }
  return number;
}
