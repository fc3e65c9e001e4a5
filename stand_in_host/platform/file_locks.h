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

// Whether the program that made a lock file still runs, as far as this host can tell.
enum class LockHolder {
  kRuns,     // a process of this host has the id the file begins with
  kGone,     // no process of this host has it
  kUnknown,  // the file begins with no id, or lies where other hosts' processes make locks
};

// What a lock file tells of the program that made it. The id is read as liblockfile
// (mutt's, Debian's mail tools') reads it: the decimal number at the file's start, after
// white space; what follows it ("@host", a line end, anything) is no part of it.
struct LockFileOwner {
  unsigned long processId;   // 0 when the file begins with none
  std::chrono::seconds age;  // since the file was last written or touched
  LockHolder holder;
};
std::optional<LockFileOwner> ReadLockFileOwner(const std::string& path);

// Sets the time the file was last written to now.
bool TouchFile(const std::string& path);

// Waits about `milliseconds`, or less when a signal arrives.
void Pause(int milliseconds);
