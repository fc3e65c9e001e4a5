#include "stand_in_host/stores/mbox_lock.h"

#include <algorithm>
#include <cstdio>
#include <functional>

#include "stand_in_host/platform/file_locks.h"
#include "stand_in_host/platform/signals.h"

namespace {

constexpr int kFirstPause = 10;  // milliseconds; each pause doubles, up to the last
constexpr int kLongestPause = 250;

enum class Wait { kTaken, kFailed, kTimedOut, kInterrupted };

// Tries `attempt` until the lock is no longer held by another program, the deadline has
// passed, or a signal asks to stop.
Wait WaitFor(const std::function<LockAttempt()>& attempt, LockDeadline deadline) {
  for (int pause = kFirstPause;; pause = std::min(2 * pause, kLongestPause)) {
    const LockAttempt result = attempt();
    if (result == LockAttempt::kTaken) return Wait::kTaken;
    if (result == LockAttempt::kFailed) return Wait::kFailed;
    if (StopSignal() != 0) return Wait::kInterrupted;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return Wait::kTimedOut;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
    Pause(static_cast<int>(std::min<long long>(pause, left.count() + 1)));
  }
}

// The error of a wait that did not end with the lock taken; `path` names the lock.
std::string WaitError(Wait wait, const std::string& path) {
  if (wait == Wait::kFailed) return path + ": cannot be locked: " + SystemError();
  if (wait == Wait::kInterrupted) {
    return path + ": stopped by " + SignalName(StopSignal()) + " while waiting for the lock";
  }
  return path + ": still locked by another program; gave up waiting";
}

}  // namespace

std::string DotLock::Take(const std::string& mbox, LockDeadline deadline) {
  const std::string path = mbox + ".lock";
  bool unwritable = false;
  const Wait wait = WaitFor([&] { return TryCreateLockFile(path, unwritable); }, deadline);
  if (wait == Wait::kTaken) {
    path_ = path;
    identity_ = IdentityOf(path);
    return {};
  }
  if (wait == Wait::kFailed && unwritable) return {};
  std::string error = WaitError(wait, path);
  if (wait == Wait::kTimedOut) error += " (remove it if no program is writing " + mbox + ")";
  return error;
}

void DotLock::Release() {
  if (path_.empty()) return;
  if (identity_ && IdentityOf(path_) == identity_) RemoveFile(path_);
  path_.clear();
  identity_.reset();
}

std::string TakeWriteLock(SystemFile& file, const std::string& path, LockDeadline deadline) {
  const Wait wait = WaitFor([&] { return TryLockForWriting(file); }, deadline);
  return wait == Wait::kTaken ? std::string() : WaitError(wait, path);
}
