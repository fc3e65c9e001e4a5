/*
 * Runs each task on a new Windows thread, first waiting for the previous one, so that task_ and
 * thread_ are not replaced while a running thread still needs them.
 */
#include <windows.h>

#include <utility>

#include "stand_in_host/platform/background_task.h"

namespace {

DWORD WINAPI RunBackgroundTask(void* task) {
  static_cast<BackgroundTask*>(task)->RunTask();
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
