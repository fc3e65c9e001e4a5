#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <ctime>
#include <utility>

#include "stand_in_host/platform/background_task.h"

namespace {

void* RunBackgroundTask(void* task) {
  static_cast<BackgroundTask*>(task)->RunTask();
  return nullptr;
}

void* RunRepeatingTask(void* task) {
  static_cast<RepeatingTask*>(task)->RunRepeatedly();
  return nullptr;
}

// Starts `run` on a new thread with every signal blocked: the thread takes over the signal
// mask in force here, so the signals that stop a split reach the thread that can act on
// them.
bool StartThread(pthread_t& thread, void* (*run)(void*), void* argument) {
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  const bool started = pthread_create(&thread, nullptr, run, argument) == 0;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return started;
}

// The time `interval` after `from`, as pthread_cond_timedwait takes it.
timespec After(timespec from, std::chrono::milliseconds interval) {
  const long long nanoseconds = from.tv_nsec + interval.count() % 1000 * 1000000LL;
  from.tv_sec += static_cast<time_t>(interval.count() / 1000 + nanoseconds / 1000000000);
  from.tv_nsec = static_cast<long>(nanoseconds % 1000000000);
  return from;
}

}  // namespace

void BackgroundTask::Start(std::function<void()> task) {
  Wait();
  task_ = std::move(task);
  running_ = StartThread(thread_, RunBackgroundTask, this);
  if (!running_) task_();
}

void BackgroundTask::Wait() {
  if (!running_) return;
  pthread_join(thread_, nullptr);
  running_ = false;
}

RepeatingTask::RepeatingTask(std::chrono::milliseconds interval) : interval_(interval) {
  pthread_mutex_init(&mutex_, nullptr);
  pthread_condattr_t clock;
  pthread_condattr_init(&clock);
  pthread_condattr_setclock(&clock, CLOCK_MONOTONIC);  // waits that a clock change leaves be
  pthread_cond_init(&changed_, &clock);
  pthread_condattr_destroy(&clock);
  started_ = StartThread(thread_, RunRepeatingTask, this);
}

RepeatingTask::~RepeatingTask() {
  if (started_) {
    pthread_mutex_lock(&mutex_);
    ending_ = true;
    pthread_cond_signal(&changed_);
    pthread_mutex_unlock(&mutex_);
    pthread_join(thread_, nullptr);
  }
  pthread_cond_destroy(&changed_);
  pthread_mutex_destroy(&mutex_);
}

void RepeatingTask::Run(std::function<void()> task) {
  pthread_mutex_lock(&mutex_);
  task_ = std::move(task);
  pthread_cond_signal(&changed_);
  pthread_mutex_unlock(&mutex_);
}

void RepeatingTask::Pause() {
  pthread_mutex_lock(&mutex_);  // the task runs with the mutex held
  task_ = nullptr;
  pthread_mutex_unlock(&mutex_);
}

void RepeatingTask::RunRepeatedly() {
  pthread_mutex_lock(&mutex_);
  while (!ending_) {
    if (!task_) {
      pthread_cond_wait(&changed_, &mutex_);
      continue;
    }
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const timespec due = After(now, interval_);
    // Woken early (the task changed, or for no reason), the wait starts over.
    if (pthread_cond_timedwait(&changed_, &mutex_, &due) == ETIMEDOUT && task_ && !ending_) {
      task_();
    }
  }
  pthread_mutex_unlock(&mutex_);
}
