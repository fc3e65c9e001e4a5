#include <windows.h>

#include <string>

#include "stand_in_host/platform/file_locks.h"
#include "stand_in_host/platform/unique_names.h"
#include "stand_in_host/platform/wide_path_windows.h"

LockAttempt TryLockForWriting(SystemFile& file) {
  OVERLAPPED from = {};
  if (LockFileEx(file.handle(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                 MAXDWORD, &from)) {
    return LockAttempt::kTaken;
  }
  return GetLastError() == ERROR_LOCK_VIOLATION ? LockAttempt::kHeld : LockAttempt::kFailed;
}

LockAttempt TryCreateLockFile(const std::string& path, bool& unwritable) {
  unwritable = false;
  HANDLE handle = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return LockAttempt::kHeld;
    unwritable = error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT;
    return LockAttempt::kFailed;
  }
  const std::string content = std::to_string(ProcessId()) + "\r\n";
  DWORD written = 0;
  WriteFile(handle, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
  CloseHandle(handle);
  return LockAttempt::kTaken;
}

void Pause(int milliseconds) { Sleep(static_cast<DWORD>(milliseconds)); }
