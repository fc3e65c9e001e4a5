// Reading the settings file on POSIX systems. It is opened without waiting (a FIFO's open
// waits for a writer otherwise) and read only once its status says it is a regular file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "plugin/settings_file.h"

namespace {

FileRead Failed(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return {FileReading::kMissing};
    case EACCES:
    case EPERM:
      return {FileReading::kDenied};
    default:
      return {FileReading::kFailed, static_cast<unsigned long>(error)};
  }
}

FileRead ReadUpTo(int file, std::size_t limit, std::string& bytes) {
  bytes.resize(limit);
  std::size_t got = 0;
  while (got < limit) {
    const ssize_t read = ::read(file, bytes.data() + got, limit - got);
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) return Failed(errno);
    if (read == 0) break;
    got += static_cast<std::size_t>(read);
  }
  bytes.resize(got);
  return {FileReading::kRead};
}

}  // namespace

FileRead ReadRegularFile(const std::wstring& path, std::size_t limit, std::string& bytes) {
  const int file = ::open(AnsiPath(path).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (file < 0) return Failed(errno);
  struct stat status;
  FileRead read{FileReading::kNotAFile};
  if (::fstat(file, &status) != 0) {
    read = Failed(errno);
  } else if (S_ISREG(status.st_mode)) {
    read = ReadUpTo(file, limit, bytes);
  }
  ::close(file);
  return read;
}
