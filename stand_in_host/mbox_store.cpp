// Appending to an mbox file, mboxrd style: each message is preceded by a "From " line and
// followed by an empty line, and every body line that begins with any number of ">" and
// then "From " gets one more ">", so a reader can undo the quoting exactly. Lines keep the
// CR LF ends the host gives them.
//
// Writes are buffered, since one system call per message would cost more than the whole
// split. So that a message the host reports stored really can be written, the room for it
// is set aside first (the file size limit, and disk space where the file system allows);
// a message there is no room for is refused and nothing of it is written. At the end the
// file is cut back to the messages it holds and flushed to the disk.
#include <cstdio>
#include <ctime>
#include <vector>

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

// The "From " line for messages delivered now.
std::string FromLine() {
  const std::time_t now = std::time(nullptr);
  char date[64];
  std::strftime(date, sizeof date, "%a %b %d %H:%M:%S %Y", std::gmtime(&now));
  return std::string("From tessarune ") + date + "\r\n";
}

constexpr long long kReserveAhead = 64 << 20;
constexpr std::size_t kWriteBuffer = 1 << 20;

class MboxStore : public MessageStore {
 public:
  explicit MboxStore(std::string file) : path_(std::move(file)) {}
  ~MboxStore() override {
    if (file_ != nullptr) std::fclose(file_);
  }

  std::string Open() override {
    file_ = std::fopen(path_.c_str(), "ab");
    if (file_ == nullptr) return FileError(path_);
    std::setvbuf(file_, buffer_.data(), _IOFBF, buffer_.size());
    size_ = reserved_ = FileSize(file_);
    return size_ < 0 ? FileError(path_) : std::string();
  }

  bool Store(std::string_view message, std::string& where, std::string& error) override {
    std::string entry = fromLine_ + Quoted(message);
    if (!entry.ends_with('\n')) entry += "\r\n";
    entry += "\r\n";
    const long long end = size_ + static_cast<long long>(entry.size());
    if (!MakeRoom(end) || std::fwrite(entry.data(), 1, entry.size(), file_) != entry.size()) {
      error = FileError(path_);
      return false;
    }
    size_ = end;
    where = path_ + " (message " + std::to_string(++count_) + ")";
    return true;
  }

  std::string Close() override {
    const bool synced = WriteDurably(file_, {}) && TruncateFile(file_, size_);
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return synced && closed ? std::string() : FileError(path_);
  }

 private:
  // Sets room aside up to `end`: well ahead where it can, else for this message only.
  bool MakeRoom(long long end) {
    if (end <= reserved_) return true;
    if (ReserveFileSpace(file_, end + kReserveAhead)) {
      reserved_ = end + kReserveAhead;
      return true;
    }
    if (!ReserveFileSpace(file_, end)) return false;
    reserved_ = end;
    return true;
  }

  std::string path_;
  std::string fromLine_ = FromLine();
  std::vector<char> buffer_ = std::vector<char>(kWriteBuffer);
  std::FILE* file_ = nullptr;
  long long size_ = 0;      // the file's size with the messages written so far
  long long reserved_ = 0;  // how far the file can grow without a write failing
  unsigned count_ = 0;
};

}  // namespace

std::unique_ptr<MessageStore> MakeMboxStore(std::string file) {
  return std::make_unique<MboxStore>(std::move(file));
}
