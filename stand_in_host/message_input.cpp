#include "stand_in_host/message_input.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

// A stream is read by the small chunk, a regular file by the large one: straight into the
// message, into room set aside for the whole file.
constexpr std::size_t kReadChunk = std::size_t{1} << 16;
constexpr std::size_t kFileChunk = std::size_t{16} << 20;
// A stream is kept in blocks of this size until it ends.
constexpr std::size_t kStreamBlock = std::size_t{16} << 20;
constexpr std::string_view kFromLine = "From ";
// A "From " line that begins a line: the start of the next message of an mbox.
constexpr std::string_view kNextFromLine = "\nFrom ";

std::string TooLarge(const std::string& name) {
  return name + ": larger than " + std::to_string(kLargestMessage) + " bytes (" +
         std::to_string(kLargestMessage >> 20) + " MiB), the largest message the host accepts";
}

// The size of `file` when it is a regular file; -1 for a pipe, a device or a terminal.
long long RegularFileSize(std::FILE* file) {
#ifdef _WIN32
  struct _stati64 status;
  if (_fstati64(_fileno(file), &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) return -1;
#else
  struct stat status;
  if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode)) return -1;
#endif
  return static_cast<long long>(status.st_size);
}

// The blocks put together, each freed once it is copied.
std::string Joined(std::vector<std::string>& blocks) {
  if (blocks.size() == 1) return std::move(blocks[0]);
  std::size_t size = 0;
  for (const std::string& block : blocks) size += block.size();
  std::string whole;
  whole.reserve(size);
  for (std::string& block : blocks) {
    whole += block;
    std::string().swap(block);
  }
  return whole;
}

// LF bytes not preceded by a CR.
std::size_t CountBareLineFeeds(std::string_view bytes) {
  std::size_t count = 0;
  for (std::size_t i = bytes.find('\n'); i != std::string_view::npos; i = bytes.find('\n', i + 1)) {
    if (i == 0 || bytes[i - 1] != '\r') ++count;
  }
  return count;
}

// Makes every bare LF a CR LF, in place from the end: the text grows by one byte for each.
// A text that needs no change is left as it is.
void MakeCrLf(std::string& text) {
  const std::size_t bareLineFeeds = CountBareLineFeeds(text);
  if (bareLineFeeds == 0) return;
  std::size_t from = text.size();
  text.resize(text.size() + bareLineFeeds);
  std::size_t to = text.size();
  while (from > 0) {
    const char byte = text[--from];
    text[--to] = byte;
    if (byte == '\n' && (from == 0 || text[from - 1] != '\r')) text[--to] = '\r';
  }
}

// The host's text of a message read whole: up to its first NUL, bare LF made CR LF.
void MakeHostText(InputMessage& message) {
  message.nulOffset = message.text.find('\0');
  if (message.nulOffset != std::string::npos) message.text.resize(message.nulOffset);
  MakeCrLf(message.text);
}

// A line that an mbox writer quoted: one or more ">", then "From ".
bool IsQuotedFromLine(std::string_view line) {
  const std::size_t quotes = line.find_first_not_of('>');
  return quotes > 0 && quotes != std::string_view::npos &&
         line.substr(quotes).starts_with(kFromLine);
}

// Takes one ">" off each quoted "From " line, in place.
void UnquoteFromLines(std::string& text) {
  std::size_t kept = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t lineFeed = text.find('\n', at);
    const std::size_t end = lineFeed == std::string::npos ? text.size() : lineFeed + 1;
    const std::size_t skip = IsQuotedFromLine(std::string_view(text).substr(at, end - at)) ? 1 : 0;
    if (kept != at + skip)
      std::copy(text.begin() + at + skip, text.begin() + end, text.begin() + kept);
    kept += end - at - skip;
    at = end;
  }
  text.resize(kept);
}

// The message in `entry`, one entry of an mbox from its "From " line to the next: without
// that line, without the empty line that ends the entry, unquoted.
void TakeMboxEntry(std::string entry, InputMessage& message) {
  const std::size_t fromLineEnd = entry.find('\n');
  entry.erase(0, fromLineEnd == std::string::npos ? entry.size() : fromLineEnd + 1);
  if (entry.ends_with("\n\r\n")) {
    entry.resize(entry.size() - 2);
  } else if (entry.ends_with("\n\n")) {
    entry.resize(entry.size() - 1);
  }
  UnquoteFromLines(entry);
  message.text = std::move(entry);
  MakeHostText(message);
}

}  // namespace

MessageFile::MessageFile(std::string name, bool eachOfMbox)
    : path_(std::move(name)),
      name_(path_ == "-" ? "standard input" : path_),
      eachOfMbox_(eachOfMbox) {}

MessageFile::~MessageFile() {
  if (file_ != nullptr && file_ != stdin) std::fclose(file_);
}

std::string MessageFile::Open() {
  if (path_ == "-") {
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    file_ = stdin;
  } else {
    std::error_code error;
    if (std::filesystem::is_directory(path_, error)) return name_ + ": is a directory";
    file_ = std::fopen(path_.c_str(), "rb");
    if (file_ == nullptr) return name_ + ": " + std::strerror(errno);
  }
  regularSize_ = RegularFileSize(file_);
  return {};
}

std::size_t MessageFile::ReadMore(std::string& into, std::size_t room) {
  const long long left = regularSize_ - static_cast<long long>(bytesRead_);
  const std::size_t want =
      std::min(room, left > 0 ? std::min(static_cast<std::size_t>(left), kFileChunk) : kReadChunk);
  const std::size_t before = into.size();
  into.resize(before + want);
  const std::size_t got = std::fread(into.data() + before, 1, want, file_);
  into.resize(before + got);
  bytesRead_ += got;
  if (got < want && std::ferror(file_)) readError_ = name_ + ": " + std::strerror(errno);
  // A regular file is read as long as it was when it was opened.
  atEnd_ = got < want || (regularSize_ > 0 && bytesRead_ >= static_cast<std::size_t>(regularSize_));
  return got;
}

void MessageFile::ReadWholeMessage(InputMessage& message) {
  if (regularSize_ > static_cast<long long>(kLargestMessage)) {
    message.error = TooLarge(name_);
    return;
  }
  // A regular file goes straight into the room set aside for it; a stream into blocks,
  // joined at its end, so that a growing message is never copied into ever larger room.
  // Bytes after a NUL, or past the limit, are only counted.
  std::vector<std::string> blocks(1);
  blocks[0].swap(pending_);
  blocks[0].reserve(regularSize_ > 0 ? static_cast<std::size_t>(regularSize_) : kStreamBlock);
  bool keep = blocks[0].find('\0') == std::string::npos;
  std::string counted;
  while (!atEnd_ && bytesRead_ <= kLargestMessage) {
    keep = keep && bytesRead_ < kLargestMessage;
    if (!keep) {
      counted.clear();
      ReadMore(counted, kReadChunk);
      continue;
    }
    if (blocks.back().size() == blocks.back().capacity()) {
      blocks.emplace_back().reserve(kStreamBlock);
    }
    std::string& block = blocks.back();
    const std::size_t before = block.size();
    ReadMore(block, std::min(kLargestMessage - bytesRead_, block.capacity() - before));
    keep = block.find('\0', before) == std::string::npos;
  }
  if (!readError_.empty() || bytesRead_ > kLargestMessage) {
    message.error = readError_.empty() ? TooLarge(name_) : readError_;
    return;
  }
  message.text = Joined(blocks);
  MakeHostText(message);
}

void MessageFile::ReadMboxMessage(InputMessage& message) {
  // pending_ begins with the message's "From " line.
  bool tooLarge = false;
  std::size_t searchFrom = 0;
  std::size_t next = std::string::npos;
  while ((next = pending_.find(kNextFromLine, searchFrom)) == std::string::npos && !atEnd_) {
    if (pending_.size() > kLargestMessage) {
      // Only read on to the next message; keep what may be the start of its line.
      tooLarge = true;
      pending_.erase(0, pending_.size() - (kNextFromLine.size() - 1));
    }
    searchFrom = pending_.size() - std::min(pending_.size(), kNextFromLine.size() - 1);
    ReadMore(pending_, kReadChunk);
  }
  std::string entry;
  if (next == std::string::npos) {
    entry.swap(pending_);
  } else {
    std::string rest = pending_.substr(next + 1);
    pending_.resize(next + 1);
    entry.swap(pending_);
    pending_ = std::move(rest);
  }
  if (!readError_.empty()) {
    message.error = readError_;
    finished_ = true;
  } else if (tooLarge || entry.size() > kLargestMessage) {
    message.error = TooLarge(message.name);
  } else {
    TakeMboxEntry(std::move(entry), message);
  }
}

bool MessageFile::Next(InputMessage& message) {
  message = {};
  if (finished_) return false;
  message.name = name_;
  try {
    if (!opened_) {
      opened_ = true;
      message.error = Open();
      if (!message.error.empty()) {
        finished_ = true;
        return true;
      }
      if (eachOfMbox_) {
        ReadMore(pending_, kReadChunk);
        isMbox_ = pending_.starts_with(kFromLine);
      }
    }
    if (!isMbox_) {
      finished_ = true;
      ReadWholeMessage(message);
      return true;
    }
    if (pending_.empty() && atEnd_) {
      finished_ = true;
      return false;
    }
    message.name = name_ + ", message " + std::to_string(++messageNumber_);
    ReadMboxMessage(message);
  } catch (const std::bad_alloc&) {
    // Memory may stay short: read no further in this file.
    finished_ = true;
    message.text = {};
    message.error = message.name + ": out of memory" +
                    (isMbox_ ? "; the rest of the file is not read" : " reading the message");
  }
  return true;
}
