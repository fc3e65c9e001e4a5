// Reading the settings file on Windows. Only a file on a disk is read: a name that is a
// folder or a device is refused before it is opened, and one that opens as anything but a
// disk file (a pipe, a console, a FIFO under Wine) before it is read, since reading a pipe
// nobody writes would hold the host's thread forever.
#include <windows.h>

#include "plugin/settings_file.h"

namespace {

FileRead Failed(DWORD error) {
  switch (error) {
    // Each says that no file has that name: the name, one of its folders or its drive is
    // not there, or it cannot be the name of a file at all.
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
      return {FileReading::kMissing};
    case ERROR_ACCESS_DENIED:
      return {FileReading::kDenied};
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return {FileReading::kInUse};
    // What Wine says of a name that holds a FIFO or a device node.
    case ERROR_INVALID_PARAMETER:
      return {FileReading::kNotAFile};
    default:
      return {FileReading::kFailed, error};
  }
}

FileRead ReadUpTo(HANDLE file, std::size_t limit, std::string& bytes) {
  bytes.resize(limit);
  std::size_t got = 0;
  while (got < limit) {
    DWORD read = 0;
    if (!ReadFile(file, bytes.data() + got, static_cast<DWORD>(limit - got), &read, nullptr)) {
      return Failed(GetLastError());
    }
    if (read == 0) break;
    got += read;
  }
  bytes.resize(got);
  return {FileReading::kRead};
}

}  // namespace

FileRead ReadRegularFile(const std::wstring& path, std::size_t limit, std::string& bytes) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Failed(GetLastError());
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
    return {FileReading::kNotAFile};
  }
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Failed(GetLastError());
  const FileRead read = GetFileType(file) == FILE_TYPE_DISK ? ReadUpTo(file, limit, bytes)
                                                            : FileRead{FileReading::kNotAFile};
  CloseHandle(file);
  return read;
}
