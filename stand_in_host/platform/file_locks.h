// The locks the mail tools take on a file, tried once at a time: the write lock on the
// file itself and the lock file beside it. Waiting between tries is the caller's.
#pragma once

#include <string>

#include "stand_in_host/platform/file_io.h"

enum class LockAttempt { kTaken, kHeld, kFailed };

// Tries once to take the write lock on the whole file (fcntl on POSIX, LockFileEx on
// Windows): kHeld when another program holds a lock on it.
LockAttempt TryLockForWriting(SystemFile& file);

// Tries once to create the lock file `path` (FILE.lock), in the way that is safe on NFS
// too: kHeld when it exists. Sets `unwritable` when the directory cannot take files at all.
LockAttempt TryCreateLockFile(const std::string& path, bool& unwritable);

// Waits about `milliseconds`, or less when a signal arrives.
void Pause(int milliseconds);
