// Appending to an mbox file, mboxrd style: each message is preceded by a "From " line and
// followed by an empty line, and every body line that begins with any number of ">" and
// then "From " gets one more ">", so a reader can undo the quoting exactly. Lines keep the
// CR LF ends the host gives them. Each message is written with one unbuffered write; one
// that fails is cut off again, so the mbox never holds half a message.
#include <cstdio>
#include <ctime>

#include "stand_in_host/file_io.h"
#include "stand_in_host/message_store.h"

namespace {

bool NeedsQuoting(std::string_view line) {
  const std::size_t quotes = line.find_first_not_of('>');
  return quotes != std::string_view::npos && line.substr(quotes).starts_with("From ");
}

std::string Quoted(std::string_view message) {
  std::string quoted;
  quoted.reserve(message.size() + message.size() / 64 + 64);
  while (!message.empty()) {
    const std::size_t lineFeed = message.find('\n');
    const std::size_t lineEnd = lineFeed == std::string_view::npos ? message.size() : lineFeed + 1;
    const std::string_view line = message.substr(0, lineEnd);
    if (NeedsQuoting(line)) quoted += '>';
    quoted += line;
    message.remove_prefix(lineEnd);
  }
  return quoted;
}

std::string FromLine() {
  const std::time_t now = std::time(nullptr);
  char date[64];
  std::strftime(date, sizeof date, "%a %b %d %H:%M:%S %Y", std::gmtime(&now));
  return std::string("From tessarune ") + date + "\r\n";
}

class MboxStore : public MessageStore {
 public:
  explicit MboxStore(std::string file) : path_(std::move(file)) {}
  ~MboxStore() override {
    if (file_ != nullptr) std::fclose(file_);
  }

  std::string Open() override {
    file_ = std::fopen(path_.c_str(), "ab");
    if (file_ == nullptr) return FileError(path_);
    std::setvbuf(file_, nullptr, _IONBF, 0);
    return {};
  }

  bool Store(std::string_view message, std::string& where, std::string& error) override {
    std::string entry = FromLine() + Quoted(message);
    if (!entry.ends_with('\n')) entry += "\r\n";
    entry += "\r\n";
    const long long before = FileSize(file_);
    if (std::fwrite(entry.data(), 1, entry.size(), file_) != entry.size()) {
      error = FileError(path_);
      std::clearerr(file_);
      if (before >= 0) TruncateFile(file_, before);
      return false;
    }
    where = path_ + " (message " + std::to_string(++count_) + ")";
    return true;
  }

  std::string Close() override {
    const bool synced = WriteDurably(file_, {});
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return synced && closed ? std::string() : FileError(path_);
  }

 private:
  std::string path_;
  std::FILE* file_ = nullptr;
  unsigned count_ = 0;
};

}  // namespace

std::unique_ptr<MessageStore> MakeMboxStore(std::string file) {
  return std::make_unique<MboxStore>(std::move(file));
}
