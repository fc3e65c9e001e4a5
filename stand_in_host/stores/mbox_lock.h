// The locks the mail tools take on an mbox while they write it, as procmail and mutt do:
// the dot-lock FILE.lock, and then the write lock on the file itself. A split holds both
// from before the first message of a digest until its last is on the disk.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "stand_in_host/platform/background_task.h"
#include "stand_in_host/platform/file_io.h"

using LockDeadline = std::chrono::steady_clock::time_point;

// FILE.lock, held for as long as this lives (or until Release).
class DotLock {
 public:
  // While the lock is held it is touched every `touchEvery`, however long the split waits
  // meanwhile, so that no program takes it for one left stale. The thread that touches it
  // starts here: a store is made before the plug-in is loaded.
  explicit DotLock(std::chrono::milliseconds touchEvery) : toucher_(touchEvery) {}
  DotLock(const DotLock&) = delete;
  DotLock& operator=(const DotLock&) = delete;
  ~DotLock() { Release(); }

  // Takes the dot-lock of the mbox `mbox`, waiting for another program to release it until
  // `deadline`. Where the directory takes no new files at all there can be no dot-lock, and
  // the write lock alone guards the file (as Python's mailbox does it). Returns an error
  // text, empty on success.
  // A lock left by a program that was killed or crashed (its process gone from this host,
  // or, where that cannot be told, the lock untouched for minutes) is removed, with a
  // notice, and taken.
  std::string Take(const std::string& mbox, LockDeadline deadline);
  // Removes the lock file, if it is still the one this took.
  void Release();

 private:
  std::string path_;
  std::optional<FileIdentity> identity_;
  RepeatingTask toucher_;
};

// How often a held dot-lock is touched, well within the age at which a lock that cannot be
// checked otherwise counts as stale.
inline constexpr std::chrono::milliseconds kTouchDotLockEvery = std::chrono::minutes(1);

// Takes the write lock on the open mbox `file` (named `path`), waiting until `deadline`.
// It is released when the file is closed. Returns an error text, empty on success.
std::string TakeWriteLock(SystemFile& file, const std::string& path, LockDeadline deadline);
