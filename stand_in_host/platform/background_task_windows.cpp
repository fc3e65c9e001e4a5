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

RepeatingTask::RepeatingTask() : stop_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

RepeatingTask::~RepeatingTask() {
  Stop();
  if (stop_ != nullptr) CloseHandle(stop_);
}

void RepeatingTask::Start(std::chrono::milliseconds interval, std::function<void()> task) {
  Stop();
  if (stop_ == nullptr) return;
  task_ = std::move(task);
  interval_ = interval;
  ResetEvent(stop_);
  thread_ = CreateThread(nullptr, 0, RunRepeatingTask, this, 0, nullptr);
  running_ = thread_ != nullptr;
}

void RepeatingTask::Stop() {
  if (!running_) return;
  SetEvent(stop_);
  WaitForSingleObject(thread_, INFINITE);
  CloseHandle(thread_);
  thread_ = nullptr;
  running_ = false;
}

void RepeatingTask::RunRepeatedly() {
  while (WaitForSingleObject(stop_, static_cast<DWORD>(interval_.count())) == WAIT_TIMEOUT) {
    task_();
  }
}
