#include <pthread.h>
#include <signal.h>

#include <utility>

#include "stand_in_host/platform/background_task.h"

namespace {

void* RunBackgroundTask(void* task) {
  static_cast<BackgroundTask*>(task)->RunTask();
  return nullptr;
}

}  // namespace

void BackgroundTask::Start(std::function<void()> task) {
  Wait();
  task_ = std::move(task);
  // The new thread takes over the signal mask in force here: with every signal blocked, the
  // signals that stop a split reach the thread that can act on them.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  running_ = pthread_create(&thread_, nullptr, RunBackgroundTask, this) == 0;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (!running_) task_();
}

void BackgroundTask::Wait() {
  if (!running_) return;
  pthread_join(thread_, nullptr);
  running_ = false;
}
