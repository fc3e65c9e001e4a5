#include <pthread.h>
#include <signal.h>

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

RepeatingTask::RepeatingTask() {
  pthread_mutex_init(&mutex_, nullptr);
  pthread_condattr_t clock;
  pthread_condattr_init(&clock);
  pthread_condattr_setclock(&clock, CLOCK_MONOTONIC);  // waits that a clock change leaves be
  pthread_cond_init(&stopAsked_, &clock);
  pthread_condattr_destroy(&clock);
}

RepeatingTask::~RepeatingTask() {
  Stop();
  pthread_cond_destroy(&stopAsked_);
  pthread_mutex_destroy(&mutex_);
}

void RepeatingTask::Start(std::chrono::milliseconds interval, std::function<void()> task) {
  Stop();
  task_ = std::move(task);
  interval_ = interval;
  stopping_ = false;
  running_ = StartThread(thread_, RunRepeatingTask, this);
}

void RepeatingTask::Stop() {
  if (!running_) return;
  pthread_mutex_lock(&mutex_);
  stopping_ = true;
  pthread_cond_signal(&stopAsked_);
  pthread_mutex_unlock(&mutex_);
  pthread_join(thread_, nullptr);
  running_ = false;
}

void RepeatingTask::RunRepeatedly() {
  pthread_mutex_lock(&mutex_);
  timespec due;
  clock_gettime(CLOCK_MONOTONIC, &due);
  while (!stopping_) {
    const long long nanoseconds = due.tv_nsec + interval_.count() % 1000 * 1000000LL;
    due.tv_sec += static_cast<time_t>(interval_.count() / 1000 + nanoseconds / 1000000000);
    due.tv_nsec = static_cast<long>(nanoseconds % 1000000000);
    while (!stopping_ && pthread_cond_timedwait(&stopAsked_, &mutex_, &due) == 0) {
    }
    if (stopping_) break;
    pthread_mutex_unlock(&mutex_);
    task_();
    pthread_mutex_lock(&mutex_);
  }
  pthread_mutex_unlock(&mutex_);
}
