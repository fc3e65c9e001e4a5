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

// Runs a task every so often on a thread of its own, while asked to: for work that must go
// on however long the split waits elsewhere (a write to a full pipe, a slow disk). The
// thread is started with the object and idles until there is a task: made before the
// plug-in is loaded, it is no thread the plug-in's module sees start (on Windows its
// DllMain runs for each thread that starts later, and may fail when memory is short).
// Signals go to the other threads, never to the task's.
class RepeatingTask {
 public:
  explicit RepeatingTask(std::chrono::milliseconds interval);
  RepeatingTask(const RepeatingTask&) = delete;
  RepeatingTask& operator=(const RepeatingTask&) = delete;
  ~RepeatingTask();

  // Runs `task` every interval from now on (never, when the system gave no thread).
  void Run(std::function<void()> task);
  // Returns once the task is no longer run, and is not running.
  void Pause();
  // What the thread runs.
  void RunRepeatedly();

 private:
  std::chrono::milliseconds interval_;
  std::function<void()> task_;  // empty while paused
  bool ending_ = false;
  bool started_ = false;
#ifdef _WIN32
  void* thread_ = nullptr;   // a HANDLE
  void* changed_ = nullptr;  // an event, set when the task or ending_ changes
  void* guard_ = nullptr;    // a CRITICAL_SECTION, over task_ and ending_
#else
  pthread_t thread_{};
  pthread_mutex_t mutex_;
  pthread_cond_t changed_;
#endif
};
