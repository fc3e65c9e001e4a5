// A thread of the host's own, for work that can go on while the split does.
#pragma once

#include <chrono>
#include <functional>

#ifndef _WIN32
#include <pthread.h>
#endif

// Runs one task at a time on a thread of its own, so that a store can flush one batch of
// messages to the disk while the next is written. Signals go to the other threads, never
// to the task's.
class BackgroundTask {
 public:
  BackgroundTask() = default;
  BackgroundTask(const BackgroundTask&) = delete;
  BackgroundTask& operator=(const BackgroundTask&) = delete;
  ~BackgroundTask() { Wait(); }

  // Waits for the task started last, then starts `task`; runs it here instead when the
  // system gives no thread for it.
  void Start(std::function<void()> task);
  // Returns once the task started last has finished.
  void Wait();
  // What the thread runs.
  void RunTask() { task_(); }

 private:
  std::function<void()> task_;
  bool running_ = false;
#ifdef _WIN32
  void* thread_ = nullptr;  // a HANDLE
#else
  pthread_t thread_{};
#endif
};

// Runs a task every so often on a thread of its own, until stopped: for work that must go
// on however long the split waits elsewhere (a write to a full pipe, a slow disk). Signals
// go to the other threads, never to the task's.
class RepeatingTask {
 public:
  RepeatingTask();
  RepeatingTask(const RepeatingTask&) = delete;
  RepeatingTask& operator=(const RepeatingTask&) = delete;
  ~RepeatingTask();

  // Stops the task running, if any, then runs `task` every `interval` from now on; runs
  // it never when the system gives no thread for it.
  void Start(std::chrono::milliseconds interval, std::function<void()> task);
  // Returns once the task has stopped; it runs no more.
  void Stop();
  // What the thread runs.
  void RunRepeatedly();

 private:
  std::function<void()> task_;
  std::chrono::milliseconds interval_{0};
  bool running_ = false;
#ifdef _WIN32
  void* thread_ = nullptr;  // a HANDLE
  void* stop_ = nullptr;    // an event, set to stop
#else
  pthread_t thread_{};
  pthread_mutex_t mutex_;
  pthread_cond_t stopAsked_;
  bool stopping_ = false;
#endif
};
