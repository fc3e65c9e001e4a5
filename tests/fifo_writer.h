// A FIFO that a thread of its own feeds, for the tests that give the host a stream.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

// Feeds bytes into a FIFO from a thread of its own: once, or over and over until the
// reader goes away.
class FifoWriter {
 public:
  FifoWriter(std::filesystem::path path, std::string bytes, bool endless) : path_(std::move(path)) {
    if (::mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
    thread_ = std::thread([this, bytes = std::move(bytes), endless] {
      // A write to a FIFO nobody reads fails with EPIPE; the signal stays with this thread.
      sigset_t pipe;
      sigemptyset(&pipe);
      sigaddset(&pipe, SIGPIPE);
      pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
      const int fd = ::open(path_.c_str(), O_WRONLY);
      if (fd < 0) return;
      bool reading = true;
      do {
        for (std::size_t at = 0; reading && at < bytes.size();) {
          const ssize_t written = ::write(fd, bytes.data() + at, bytes.size() - at);
          reading = written > 0;
          at += reading ? static_cast<std::size_t>(written) : 0;
        }
      } while (endless && reading);
      ::close(fd);
    });
  }
  ~FifoWriter() {
    // Frees the writer should no reader ever have opened the FIFO: its open returns and its
    // writes fail, since this reader is gone again at once.
    const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
    thread_.join();
  }

 private:
  std::filesystem::path path_;
  std::thread thread_;
};
