/*
 * Wraps the file operations that C streams lack, on Windows and POSIX: flushing to disk,
 * truncating, reserving space, asking the size and syncing a directory. Each works on the caller's
 * open stream or path and keeps no state. Failure is a plain return value, with the reason left in
 * errno for FileError.
 */
#include "stand_in_host/file_io.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// Call it right after the failure, before another library call can change errno.
std::string FileError(std::string_view path) {
  return std::string(path) + ": " + std::strerror(errno);
}

namespace {

bool FlushToDisk(std::FILE* file) {
  // fsync sees only what the system already has, so the stream's own buffer must go out first.
  if (std::fflush(file) != 0) return false;
#ifdef _WIN32
  return _commit(_fileno(file)) == 0;
#else
  return fsync(fileno(file)) == 0;
#endif
}

}  // namespace

bool WriteDurably(std::FILE* file, std::string_view bytes) {
  // Empty input skips the write but is still flushed, which makes earlier writes durable.
  const bool written =
      bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return written && FlushToDisk(file);
}

bool TruncateFile(std::FILE* file, long long size) {
#ifdef _WIN32
  return _chsize_s(_fileno(file), size) == 0;
#else
  return ftruncate(fileno(file), static_cast<off_t>(size)) == 0;
#endif
}

bool ReserveFileSpace(std::FILE* file, long long size) {
#ifdef _WIN32
  (void)file;
  (void)size;
  return true;
#else
  rlimit limit;
  // Going past this limit while writing would raise SIGXFSZ, which ends the process by default.
  // With a limit of 1000 bytes, a size of 1000 passes and 1001 is refused as EFBIG.
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      static_cast<unsigned long long>(size) > limit.rlim_cur) {
    errno = EFBIG;
    return false;
  }
#ifdef __linux__
  // Blocks set aside past the end of the file; its size and contents stay as they are.
  if (fallocate(fileno(file), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) != 0) {
    return errno == EOPNOTSUPP;  // nothing to set aside with: the writes will tell
  }
#endif
  return true;
#endif
}

long long FileSize(std::FILE* file) {
#ifdef _WIN32
  return _filelengthi64(_fileno(file));
#else
  struct stat status;
  return fstat(fileno(file), &status) == 0 ? static_cast<long long>(status.st_size) : -1;
#endif
}

bool SyncDirectory(const std::string& directory) {
#ifdef _WIN32
  (void)directory;  // NTFS journals directory entries itself
  return true;
#else
  // On POSIX, syncing a file does not secure its name; the directory holding the entry needs its
  // own fsync.
  const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  const bool synced = fsync(fd) == 0;
  close(fd);
  return synced;
#endif
}
