// A FIFO that nobody writes, for the tests of readers that must not wait for a writer.
// Should a reader wait all the same, a thread of its own frees it after a while, as a
// writer that opens and closes at once would, so that the test fails instead of hanging:
// Waited() then tells.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

class UnwrittenFifo {
 public:
  explicit UnwrittenFifo(std::filesystem::path path) : path_(std::move(path)) {
    if (::mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
    thread_ = std::thread([this] {
      const auto deadline = std::chrono::steady_clock::now() + kPatience;
      while (!done_ && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      // Opens only while a reader has the FIFO open: one that is waiting for a writer.
      const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) {
        waited_ = true;
        ::close(fd);
      }
    });
  }
  ~UnwrittenFifo() { Finish(); }

  // Whether a reader was still waiting for a writer when its patience ran out.
  bool Waited() {
    Finish();
    return waited_;
  }

 private:
  static constexpr std::chrono::seconds kPatience{20};

  void Finish() {
    if (!thread_.joinable()) return;
    // A reader that is not waiting has finished by now.
    done_ = true;
    thread_.join();
  }

  std::filesystem::path path_;
  std::atomic<bool> done_ = false;
  std::atomic<bool> waited_ = false;
  std::thread thread_;
};
