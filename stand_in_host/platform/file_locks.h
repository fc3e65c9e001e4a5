// The locks the mail tools take on a file, tried once at a time: the write lock on the
// file itself and the lock file beside it. Waiting between tries is the caller's.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "stand_in_host/platform/file_io.h"

enum class LockAttempt { kTaken, kHeld, kFailed };

// Tries once to take the write lock on the whole file (fcntl on POSIX, LockFileEx on
// Windows): kHeld when another program holds a lock on it.
LockAttempt TryLockForWriting(SystemFile& file);

// Tries once to create the lock file `path` (FILE.lock), in the way that is safe on NFS
// too: kHeld when it exists. Sets `unwritable` when the directory cannot take files at all.
LockAttempt TryCreateLockFile(const std::string& path, bool& unwritable);

// What a lock file tells of the program that made it.
struct LockFileOwner {
  unsigned long processId;   // the number the file begins with; 0 when it has none
  std::chrono::seconds age;  // since the file was last written or touched
  // The process is known to be gone: no process of this host has that id, and the file
  // system is not one that other hosts share, whose processes the id might name.
  bool gone;
};
std::optional<LockFileOwner> ReadLockFileOwner(const std::string& path);

// Sets the time the file was last written to now.
bool TouchFile(const std::string& path);

// Waits about `milliseconds`, or less when a signal arrives.
void Pause(int milliseconds);
