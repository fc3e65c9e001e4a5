#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "stand_in_host/platform/file_io.h"

namespace {

// Linux writes at most about 2 GiB in one call; a message may be as long.
constexpr std::size_t kLargestWrite = std::size_t{1} << 30;

// The umask can only take bits away from these modes, so group and others get no access.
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
  // The stat in IsDirectory may have changed errno, and EEXIST would not say that the thing in the
  // way is no directory.
  errno = ENOTDIR;
  return false;
}

FileIdentity IdentityIn(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

}  // namespace

std::string SystemError() { return std::strerror(errno); }

bool SystemFile::Close() {
  if (handle_ == kNone) return true;
  const int fd = handle_;
  // Cleared before close(), so that the destructor cannot close the number again after it has gone
  // to another file.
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
  // O_NONBLOCK was wanted for the open alone; later reads and writes are to block as usual. If
  // this fails, `file` closes the descriptor on return.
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
    // Bytes taken before a short write stay in the file. `written` counts them, so a caller can
    // tell how far to cut back.
    if (static_cast<std::size_t>(got) < chunk) {
      return ShortWriteReason(written, bytes.size());
    }
  }
  return {};
}

// The pieces go to the system in batches of at most kGatheredPieces pieces and
// kLargestWrite bytes; a piece larger than that is written on its own, as WriteAtEnd does.
std::string WritePiecesAtEnd(SystemFile& file, std::span<const std::string_view> pieces,
                             std::size_t& written) {
  if (pieces.size() == 1) return WriteAtEnd(file, pieces[0], written);
  constexpr std::size_t kGatheredPieces = 64;
  std::size_t total = 0;
  for (std::string_view piece : pieces) total += piece.size();
  written = 0;
  for (std::size_t next = 0; next < pieces.size();) {
    if (pieces[next].size() > kLargestWrite) {
      std::size_t pieceWritten = 0;
      const std::string reason = WriteAtEnd(file, pieces[next++], pieceWritten);
      written += pieceWritten;
      if (!reason.empty()) return reason;
      continue;
    }
    iovec batch[kGatheredPieces];
    int count = 0;
    std::size_t offered = 0;
    for (; next < pieces.size() && count < static_cast<int>(kGatheredPieces) &&
           offered + pieces[next].size() <= kLargestWrite;
         ++next) {
      batch[count++] = {const_cast<char*>(pieces[next].data()), pieces[next].size()};
      offered += pieces[next].size();
    }
    ssize_t got = 0;
    do {
      got = writev(file.handle(), batch, count);
    } while (got < 0 && errno == EINTR);  // nothing was written
    if (got < 0) return SystemError();
    written += static_cast<std::size_t>(got);
    if (static_cast<std::size_t>(got) < offered) return ShortWriteReason(written, total);
  }
  return {};
}

long long FileSize(const SystemFile& file) {
  struct stat status;
  return fstat(file.handle(), &status) == 0 ? static_cast<long long>(status.st_size) : -1;
}

bool ReadByteAt(const SystemFile& file, long long offset, char& byte) {
  // pread leaves the file position alone; at or past the end it returns 0, which counts as
  // failure.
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
  // syncfs finds the file system through any open descriptor on it, so reading rights are enough.
  SystemFile directory(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  // Since Linux 5.8 syncfs reports a failed writeback of any file of the file system.
  return directory.IsOpen() && syncfs(directory.handle()) == 0;
#else
  (void)path;
  return false;
#endif
}

bool MakeDirectories(const std::string& path) {
  // Makes each parent in turn, starting at 1 to skip the root's slash. "a//b/" makes "a", skips
  // the second slash, then makes "a//b"; the trailing slash means that the last name is already
  // done.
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
  // close() may overwrite errno, and the caller needs the reason fsync gave.
  const int syncErrno = errno;
  close(fd);
  errno = syncErrno;
  return synced;
}

bool SyncNameOf(const std::string& path) {
  std::string directory = path;
  while (directory.size() > 1 && directory.ends_with('/')) directory.pop_back();
  const std::size_t slash = directory.rfind('/');
  // The parent of "a/b/" is "a", of "/b" it is "/", and of a bare "b" it is the current directory.
  directory = slash == std::string::npos ? "." : slash == 0 ? "/" : directory.substr(0, slash);
  return SyncDirectory(directory);
}

bool MoveWithoutReplacing(const std::string& from, const std::string& to, bool& exists) {
  exists = false;
#ifdef __linux__
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  // These two errors mean that the kernel or file system lacks the flag; others are real failures
  // and must not reach the fallback.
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
  // stat follows symbolic links, so a link and its target have the same identity.
  if (stat(path.c_str(), &status) != 0) return std::nullopt;
  return IdentityIn(status);
}

std::optional<FileIdentity> StandardInputIdentity() {
  struct stat status;
  if (fstat(STDIN_FILENO, &status) != 0) return std::nullopt;
  return IdentityIn(status);
}

std::FILE* OpenToRead(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  const int flags = fcntl(fd, F_GETFL);
  std::FILE* file =
      flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 ? fdopen(fd, "rb") : nullptr;
  if (file == nullptr) {
    const int error = errno;
    close(fd);
    errno = error;
  }
  return file;
}

std::string FollowLinks(const std::string& path) {
  constexpr int kMostLinks = 40;  // as many as the system follows in one path
  std::string target = path;
  for (int links = 0; links < kMostLinks; ++links) {
    char text[PATH_MAX];
    const ssize_t length = readlink(target.c_str(), text, sizeof text);
    if (length <= 0 || length == static_cast<ssize_t>(sizeof text)) return target;
    std::string next(text, static_cast<std::size_t>(length));
    // A relative link is read from the folder the link is in.
    if (next.front() != '/') next = target.substr(0, target.rfind('/') + 1) + next;
    target = std::move(next);
  }
  return target;
}

namespace {

// A folder of this user's that no other can write into, as lstat or fstat tells it: a link
// to one is none.
bool IsOwnPrivateFolder(const struct stat& status) {
  return S_ISDIR(status.st_mode) && status.st_uid == geteuid() && (status.st_mode & 077) == 0;
}

bool IsMountedNoexec(const std::string& folder) {
  struct statvfs system;
  return statvfs(folder.c_str(), &system) == 0 && (system.f_flag & ST_NOEXEC) != 0;
}

// Where the private folder is made: the user's runtime folder when it is theirs alone and
// lets programs be loaded from it, else TMPDIR (/tmp when unset). Empty, with `error`, when
// TMPDIR cannot hold a program.
std::string FolderForPrivateFolders(std::string& error) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat status;
  if (runtime != nullptr && runtime[0] == '/' && lstat(runtime, &status) == 0 &&
      IsOwnPrivateFolder(status) && !IsMountedNoexec(runtime)) {
    return runtime;
  }
  const char* temporary = std::getenv("TMPDIR");
  const std::string folder = temporary != nullptr && temporary[0] != '\0' ? temporary : "/tmp";
  if (IsMountedNoexec(folder)) {
    error = folder +
            ": its file system is mounted noexec, so no program can be loaded from "
            "it; set TMPDIR to a folder elsewhere";
    return {};
  }
  return folder;
}

}  // namespace

std::string PrivateFolder::Make() {
  std::string error;
  const std::string in = FolderForPrivateFolders(error);
  if (in.empty()) return error;
  std::string folder = in + "/tessarune-XXXXXX";
  if (mkdtemp(folder.data()) == nullptr) return FileError(folder);
  // Between mkdtemp and the open another user may have renamed the new folder and put one
  // of theirs, or a link, under its name: it is opened without following a link, and
  // taken only as this user's own.
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  struct stat status;
  if (fd < 0 || fstat(fd, &status) != 0 || !IsOwnPrivateFolder(status)) {
    if (fd >= 0) close(fd);
    return folder + ": replaced by another user's before it could be opened";
  }
  descriptor_ = fd;
  made_ = folder;
#ifdef __linux__
  path_ = "/proc/self/fd/" + std::to_string(fd) + "/";
#else
  path_ = folder + "/";
#endif
  return {};
}

void PrivateFolder::Remove() {
  if (descriptor_ < 0) return;
  // Only the folder this made is removed, should another be under its name by now.
  struct stat made;
  struct stat named;
  if (fstat(descriptor_, &made) == 0 && lstat(made_.c_str(), &named) == 0 &&
      made.st_dev == named.st_dev && made.st_ino == named.st_ino) {
    rmdir(made_.c_str());
  }
  close(descriptor_);
  descriptor_ = -1;
  path_.clear();
}
