#include "stand_in_host/stores/mbox_lock.h"

#include <algorithm>
#include <cstdio>
#include <functional>

#include "stand_in_host/platform/file_io.h"
#include "stand_in_host/platform/file_locks.h"
#include "stand_in_host/platform/signals.h"
#include "stand_in_host/platform/terminal_output.h"

namespace {

constexpr int kFirstPause = 10;  // milliseconds; each pause doubles, up to the last
constexpr int kLongestPause = 250;

// A dot-lock whose maker this host cannot check (it names no process id, or lies on a file
// system other hosts share) is stale once nobody touched it for this long, as liblockfile
// (mutt's, Debian's mail tools') judges it; procmail waits 17 minutes, which would keep
// every split of that quarter hour waiting in vain. A split touches its own lock well
// before (kTouchDotLockEvery), however long it waits meanwhile.
constexpr std::chrono::minutes kStaleLockAge{5};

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

// Why the lock file `path` is stale, empty when it may still be held: a program that held
// it was killed or crashed. A lock whose process runs on this host is held, however long
// it was left untouched.
std::string StaleReason(const std::string& path) {
  const std::optional<LockFileOwner> owner = ReadLockFileOwner(path);
  if (!owner || owner->holder == LockHolder::kRuns) return {};
  if (owner->holder == LockHolder::kGone) {
    return "process " + std::to_string(owner->processId) + ", which made it, is gone";
  }
  if (owner->age < kStaleLockAge) return {};
  return "untouched for " +
         std::to_string(std::chrono::duration_cast<std::chrono::minutes>(owner->age).count()) +
         " minutes";
}

// Removes the lock file `path` when it is stale, and says so; returns whether it did.
bool BreakIfStale(const std::string& path) {
  const std::optional<FileIdentity> judged = IdentityOf(path);
  if (!judged) return false;
  const std::string reason = StaleReason(path);
  // Another program may have broken it meanwhile and taken a new lock of that name.
  if (reason.empty() || IdentityOf(path) != judged || !RemoveFile(path)) return false;
  Notice(path + ": removed a stale lock (" + reason + ")");
  return true;
}

}  // namespace

std::string DotLock::Take(const std::string& mbox, LockDeadline deadline) {
  const std::string path = mbox + ".lock";
  bool unwritable = false;
  const Wait wait = WaitFor(
      [&] {
        const LockAttempt attempt = TryCreateLockFile(path, unwritable);
        if (attempt != LockAttempt::kHeld || !BreakIfStale(path)) return attempt;
        return TryCreateLockFile(path, unwritable);
      },
      deadline);
  if (wait == Wait::kTaken) {
    path_ = path;
    identity_ = IdentityOf(path);
    toucher_.Run([this] { TouchFile(path_); });
    return {};
  }
  if (wait == Wait::kFailed && unwritable) return {};
  std::string error = WaitError(wait, path);
  if (wait == Wait::kTimedOut) error += " (remove it if no program is writing " + mbox + ")";
  return error;
}

void DotLock::Release() {
  if (path_.empty()) return;
  toucher_.Pause();
  if (identity_ && IdentityOf(path_) == identity_) RemoveFile(path_);
  path_.clear();
  identity_.reset();
}

std::string TakeWriteLock(SystemFile& file, const std::string& path, LockDeadline deadline) {
  const Wait wait = WaitFor([&] { return TryLockForWriting(file); }, deadline);
  return wait == Wait::kTaken ? std::string() : WaitError(wait, path);
}
