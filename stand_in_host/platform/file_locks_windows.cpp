/*
 * Takes and inspects mail locks through Win32 calls, each tried once and answered at once. Two
 * locks are independent: a byte-range lock held through the caller's open file, and a lock file
 * whose mere existence is the lock. The latter's age comes from its last write time, which
 * touching it renews.
 */
#include <windows.h>

#include <chrono>
#include <string>

#include "stand_in_host/platform/file_locks.h"
#include "stand_in_host/platform/unique_names.h"
#include "stand_in_host/platform/wide_path_windows.h"

namespace {

SystemFile FromHandle(HANDLE handle) {
  // CreateFileW reports failure as INVALID_HANDLE_VALUE, not null; mapping it to kNone lets
  // callers test IsOpen().
  return SystemFile(handle == INVALID_HANDLE_VALUE ? SystemFile::kNone : handle);
}

}  // namespace

LockAttempt TryLockForWriting(SystemFile& file) {
  OVERLAPPED from = {};
  // The zeroed OVERLAPPED starts the range at offset 0, and both length halves at MAXDWORD reach
  // past any real file's end.
  if (LockFileEx(file.handle(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                 MAXDWORD, &from)) {
    return LockAttempt::kTaken;
  }
  return GetLastError() == ERROR_LOCK_VIOLATION ? LockAttempt::kHeld : LockAttempt::kFailed;
}

LockAttempt TryCreateLockFile(const std::string& path, bool& unwritable) {
  unwritable = false;
  // CREATE_NEW tests and creates in one step, so of two programs trying together only one
  // succeeds. Share mode 0 keeps others from opening the file until the id is written and the
  // handle closed.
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

std::optional<LockFileOwner> ReadLockFileOwner(const std::string& path) {
  const std::wstring wide = Wide(path);
  // Sharing everything lets the lock's owner still write or delete the file during this look.
  const SystemFile file = FromHandle(CreateFileW(
      wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, 0, nullptr));
  FILETIME written;
  if (!file.IsOpen() || !GetFileTime(file.handle(), nullptr, nullptr, &written)) {
    return std::nullopt;
  }
  char text[32] = {};
  DWORD got = 0;
  // A failed read counts as an empty file, giving id 0.
  if (!ReadFile(file.handle(), text, sizeof text - 1, &got, nullptr)) got = 0;
  unsigned long id = 0;
  for (DWORD i = 0; i < got && text[i] >= '0' && text[i] <= '9' && id < 1000000000; ++i) {
    id = id * 10 + static_cast<unsigned long>(text[i] - '0');
  }
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  auto ticks = [](FILETIME time) {
    return (static_cast<long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  };
  // FILETIME counts 100-nanosecond ticks: a difference of 25000000 gives 2 seconds. A write time
  // ahead of this clock can give a negative age.
  const std::chrono::seconds age((ticks(now) - ticks(written)) / 10000000);
  // Windows folders are shared with the mail tools of other systems (Samba, WSL), whose
  // lock files hold process ids that are not Windows': only the age tells.
  return LockFileOwner{id, age, LockHolder::kUnknown};
}

bool TouchFile(const std::string& path) {
  const SystemFile file = FromHandle(CreateFileW(
      Wide(path).c_str(), FILE_WRITE_ATTRIBUTES,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr));
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return file.IsOpen() && SetFileTime(file.handle(), nullptr, nullptr, &now);
}

void Pause(int milliseconds) { Sleep(static_cast<DWORD>(milliseconds)); }
