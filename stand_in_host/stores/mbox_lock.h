// The locks the mail tools take on an mbox while they write it, as procmail and mutt do:
// the dot-lock FILE.lock, and then the write lock on the file itself. A split holds both
// from before its first message until its last is on the disk.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "stand_in_host/platform/file_io.h"

using LockDeadline = std::chrono::steady_clock::time_point;

// FILE.lock, held for as long as this lives (or until Release).
class DotLock {
 public:
  DotLock() = default;
  DotLock(const DotLock&) = delete;
  DotLock& operator=(const DotLock&) = delete;
  ~DotLock() { Release(); }

  // Takes the dot-lock of the mbox `mbox`, waiting for another program to release it until
  // `deadline`. Where the directory takes no new files at all there can be no dot-lock, and
  // the write lock alone guards the file (as Python's mailbox does it). Returns an error
  // text, empty on success.
  // A lock left by a program that was killed or crashed (its process gone from this host,
  // or the lock untouched for minutes) is removed, with a notice, and taken.
  std::string Take(const std::string& mbox, LockDeadline deadline);
  // Touches the lock file now and then while it is held, so that no program takes it
  // for one left stale.
  void KeepFresh();
  // Removes the lock file, if it is still the one this took.
  void Release();

 private:
  std::string path_;
  std::optional<FileIdentity> identity_;
  std::chrono::steady_clock::time_point touched_;
};

// Takes the write lock on the open mbox `file` (named `path`), waiting until `deadline`.
// It is released when the file is closed. Returns an error text, empty on success.
std::string TakeWriteLock(SystemFile& file, const std::string& path, LockDeadline deadline);
