// Maildir delivery, done as Maildir readers expect:
// - each message gets a unique name from the time, the process id, a counter and the host
//   name, so two runs (or two hosts sharing the folder) never collide;
// - it is written into tmp/, flushed to the disk, then renamed into new/, so no reader ever
//   sees half a message and a failed write leaves nothing behind in new/;
// - a message that could not be written completely is removed from tmp/ again;
// - new/ itself is synced when the folder is closed, so what was stored survives a crash.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "stand_in_host/file_io.h"
#include "stand_in_host/message_store.h"

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

unsigned long ProcessId() {
#ifdef _WIN32
  return static_cast<unsigned long>(_getpid());
#else
  return static_cast<unsigned long>(getpid());
#endif
}

std::string HostName() {
  char name[256] = "localhost";
#ifdef _WIN32
  DWORD size = sizeof name;
  GetComputerNameA(name, &size);
#else
  gethostname(name, sizeof name - 1);
#endif
  std::string safe(name);
  // "/" and ":" have meanings in Maildir names.
  for (char& c : safe) {
    if (c == '/' || c == ':' || c == '\\') c = '_';
  }
  return safe;
}

class MaildirStore : public MessageStore {
 public:
  explicit MaildirStore(std::string directory) : directory_(std::move(directory)) {}

  std::string Open() override {
    for (const char* sub : {"cur", "new", "tmp"}) {
      std::error_code error;
      const fs::path path = fs::path(directory_) / sub;
      fs::create_directories(path, error);
      if (error) return path.string() + ": " + error.message();
    }
    return {};
  }

  bool Store(std::string_view message, std::string& where, std::string& error) override {
    const std::string name = UniqueName();
    const std::string temporary = (fs::path(directory_) / "tmp" / name).string();
    const std::string final = (fs::path(directory_) / "new" / name).string();
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) {
      error = FileError(temporary);
      return false;
    }
    const bool written = WriteDurably(file, message);
    const int writeErrno = errno;
    if (std::fclose(file) != 0 || !written) {
      errno = written ? errno : writeErrno;
      error = FileError(temporary);
      std::remove(temporary.c_str());
      return false;
    }
    std::error_code renameError;
    fs::rename(temporary, final, renameError);
    if (renameError) {
      error = final + ": " + renameError.message();
      std::remove(temporary.c_str());
      return false;
    }
    where = final;
    return true;
  }

  std::string Close() override {
    const std::string newDirectory = (fs::path(directory_) / "new").string();
    return SyncDirectory(newDirectory) ? std::string() : FileError(newDirectory);
  }

 private:
  std::string UniqueName() {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::now().time_since_epoch());
    char name[64];
    std::snprintf(name, sizeof name, "%lld.P%luQ%06u.", static_cast<long long>(seconds.count()),
                  ProcessId(), ++counter_);
    return name + hostName_;
  }

  std::string directory_;
  std::string hostName_ = HostName();
  unsigned counter_ = 0;
};

}  // namespace

std::unique_ptr<MessageStore> MakeMaildirStore(std::string directory) {
  return std::make_unique<MaildirStore>(std::move(directory));
}
