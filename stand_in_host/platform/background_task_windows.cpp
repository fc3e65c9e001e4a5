#include <windows.h>

#include <utility>

#include "stand_in_host/platform/background_task.h"

namespace {

DWORD WINAPI RunBackgroundTask(void* task) {
  static_cast<BackgroundTask*>(task)->RunTask();
  return 0;
}

DWORD WINAPI RunRepeatingTask(void* task) {
  static_cast<RepeatingTask*>(task)->RunRepeatedly();
  return 0;
}

}  // namespace

void BackgroundTask::Start(std::function<void()> task) {
  Wait();
  task_ = std::move(task);
  thread_ = CreateThread(nullptr, 0, RunBackgroundTask, this, 0, nullptr);
  running_ = thread_ != nullptr;
  if (!running_) task_();
}

void BackgroundTask::Wait() {
  if (!running_) return;
  WaitForSingleObject(thread_, INFINITE);
  CloseHandle(thread_);
  thread_ = nullptr;
  running_ = false;
}

RepeatingTask::RepeatingTask(std::chrono::milliseconds interval)
    : interval_(interval),
      changed_(CreateEventA(nullptr, FALSE, FALSE, nullptr)),
      guard_(new CRITICAL_SECTION) {
  InitializeCriticalSection(static_cast<CRITICAL_SECTION*>(guard_));
  HANDLE running = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (running == nullptr) return;
  task_ = [running] { SetEvent(running); };  // run once, at the start
  if (changed_ != nullptr) thread_ = CreateThread(nullptr, 0, RunRepeatingTask, this, 0, nullptr);
  started_ = thread_ != nullptr;
  // The thread has started once its code runs: the modules loaded by then have seen it.
  if (started_) {
    WaitForSingleObject(running, INFINITE);
  } else {
    task_ = nullptr;
  }
  CloseHandle(running);  // the thread is done with it once it is set
}

RepeatingTask::~RepeatingTask() {
  auto* guard = static_cast<CRITICAL_SECTION*>(guard_);
  if (started_) {
    EnterCriticalSection(guard);
    ending_ = true;
    LeaveCriticalSection(guard);
    SetEvent(changed_);
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
  }
  if (changed_ != nullptr) CloseHandle(changed_);
  DeleteCriticalSection(guard);
  delete guard;
}

void RepeatingTask::Run(std::function<void()> task) {
  auto* guard = static_cast<CRITICAL_SECTION*>(guard_);
  EnterCriticalSection(guard);
  task_ = std::move(task);
  LeaveCriticalSection(guard);
  SetEvent(changed_);
}

void RepeatingTask::Pause() {
  auto* guard = static_cast<CRITICAL_SECTION*>(guard_);
  EnterCriticalSection(guard);  // the task runs inside it
  task_ = nullptr;
  LeaveCriticalSection(guard);
}

void RepeatingTask::RunRepeatedly() {
  auto* guard = static_cast<CRITICAL_SECTION*>(guard_);
  EnterCriticalSection(guard);
  task_();  // the start, told to the constructor
  task_ = nullptr;
  for (bool waitForTask = true; !ending_;) {
    LeaveCriticalSection(guard);
    const DWORD waited = WaitForSingleObject(
        changed_, waitForTask ? INFINITE : static_cast<DWORD>(interval_.count()));
    EnterCriticalSection(guard);
    if (waited == WAIT_TIMEOUT && task_ && !ending_) task_();
    waitForTask = !task_;
  }
  LeaveCriticalSection(guard);
}
