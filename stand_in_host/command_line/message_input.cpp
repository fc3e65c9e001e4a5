#include "stand_in_host/command_line/message_input.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>
#include <string_view>
#include <vector>

#include "stand_in_host/platform/file_io.h"
#include "stand_in_host/platform/signals.h"
#include "stand_in_host/stores/mbox_reader.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

// A stream is read by the small chunk, a regular file by the large one: straight into the
// message, into room set aside for the whole file.
constexpr std::size_t kReadChunk = std::size_t{1} << 16;
constexpr std::size_t kFileChunk = std::size_t{16} << 20;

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

// Calls `atBareLineFeed(offset)` for each LF of `bytes` that no CR precedes; `before` is the
// byte in front of `bytes` in the text they are part of ('\0' at its start). The search
// goes from LF to LF with the library's block search.
template <typename AtBareLineFeed>
void ForEachBareLineFeed(std::string_view bytes, char before, AtBareLineFeed atBareLineFeed) {
  const char* const start = bytes.data();
  const char* const end = start + bytes.size();
  for (const char* at = start; at < end; ++at) {
    at = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
    if (at == nullptr) return;
    if ((at == start ? before : at[-1]) != '\r')
      atBareLineFeed(static_cast<std::size_t>(at - start));
  }
}

// The byte in front of the piece after `piece`.
char LastByte(std::string_view piece, char before) { return piece.empty() ? before : piece.back(); }

// A text read in pieces (the blocks of a stream, or one whole file), cut at its first NUL,
// with what making it the host's text takes.
struct PiecedText {
  std::vector<std::string_view> pieces;
  std::size_t nulOffset = std::string::npos;
  std::size_t bareLineFeeds = 0;
  std::size_t size = 0;  // the bytes of the pieces, before any CR is put in
};

PiecedText Measured(std::vector<std::string_view> pieces) {
  PiecedText text;
  for (std::string_view piece : pieces) {
    const std::size_t nul = piece.find('\0');
    text.pieces.push_back(piece.substr(0, nul));
    if (nul != std::string_view::npos) {
      text.nulOffset = text.size + nul;
      text.size += nul;
      break;
    }
    text.size += piece.size();
  }
  char before = '\0';
  for (std::string_view piece : text.pieces) {
    ForEachBareLineFeed(piece, before, [&](std::size_t) { ++text.bareLineFeeds; });
    before = LastByte(piece, before);
  }
  return text;
}

// Appends `piece` with each bare LF made CR LF, copying the runs between them whole.
void AppendWithCrLf(std::string& into, std::string_view piece, char before) {
  std::size_t copied = 0;
  ForEachBareLineFeed(piece, before, [&](std::size_t lineFeed) {
    into.append(piece.substr(copied, lineFeed - copied)).append("\r\n");
    copied = lineFeed + 1;
  });
  into.append(piece.substr(copied));
}

// Gives `message` the host's text of `text`, in a buffer sized once, written once.
// `releasePiece(i)` is called once piece i is copied, so that its bytes can be freed.
template <typename ReleasePiece>
void TakeConverted(const PiecedText& text, InputMessage& message, ReleasePiece releasePiece) {
  message.nulOffset = text.nulOffset;
  message.text.reserve(text.size + text.bareLineFeeds);
  char before = '\0';
  for (std::size_t i = 0; i < text.pieces.size(); ++i) {
    AppendWithCrLf(message.text, text.pieces[i], before);
    before = LastByte(text.pieces[i], before);
    releasePiece(i);
  }
}

// The host's text of a message read whole into `bytes`: up to its first NUL, bare LF made
// CR LF. A text that needs no CR is kept in its own buffer.
void MakeHostText(std::string bytes, InputMessage& message) {
  const PiecedText text = Measured({bytes});
  if (text.bareLineFeeds > 0) {
    TakeConverted(text, message, [](std::size_t) {});
    return;
  }
  message.nulOffset = text.nulOffset;
  bytes.resize(text.size);
  message.text = std::move(bytes);
}

bool IsNulOrBareLineFeed(unsigned char before, unsigned char byte) {
  return (byte == '\0') | ((byte == '\n') & (before != '\r'));
}

// Whether `text` has a NUL or a LF without CR, the bytes a file's text is cut or changed
// at. Looked for in blocks of a fixed size, which the compiler makes vector instructions
// of: most texts have neither, and need no closer look.
bool HasNulOrBareLineFeed(std::string_view text) {
  constexpr std::size_t kBlock = 64;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  if (text.empty()) return false;
  if (IsNulOrBareLineFeed('\0', bytes[0])) return true;
  std::size_t at = 1;
  for (; at + kBlock <= text.size(); at += kBlock) {
    unsigned char found = 0;
    for (std::size_t i = 0; i < kBlock; ++i) {
      found |= IsNulOrBareLineFeed(bytes[at + i - 1], bytes[at + i]);
    }
    if (found) return true;
  }
  for (; at < text.size(); ++at) {
    if (IsNulOrBareLineFeed(bytes[at - 1], bytes[at])) return true;
  }
  return false;
}

}  // namespace

MessageFile::MessageFile(std::string name, bool eachOfMbox, std::size_t streamBlock)
    : path_(std::move(name)),
      name_(path_ == "-" ? "standard input" : path_),
      eachOfMbox_(eachOfMbox),
      streamBlock_(streamBlock > 0 ? streamBlock : kStreamBlock) {}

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
    file_ = OpenToRead(path_);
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
  const std::size_t got = regularSize_ < 0 ? ReadStream(into.data() + before, want)
                                           : std::fread(into.data() + before, 1, want, file_);
  into.resize(before + got);
  bytesRead_ += got;
  if (got < want && std::ferror(file_)) {
    readError_ = name_ + ": " + std::strerror(errno);
  } else if (got < want && regularSize_ > 0) {
    // Less than it held when it was opened: another program cut it short meanwhile.
    readError_ = name_ + ": " + kCutShortWhileRead;
  }
  // A regular file is read as long as it was when it was opened.
  atEnd_ = (regularSize_ < 0 ? streamEnded_ : got < want) ||
           (regularSize_ > 0 && bytesRead_ >= static_cast<std::size_t>(regularSize_));
  return got;
}

#ifdef _WIN32
std::size_t MessageFile::ReadStream(char* into, std::size_t size) {
  const std::size_t got = std::fread(into, 1, size, file_);
  streamEnded_ = got < size;
  return got;
}
#else
// A stream may wait for its writer for ever: a stop signal must end the wait, which a read
// under way does not notice. So the read waits for input first, in a way that does, and
// takes what there is, so that what came is split without waiting for more.
std::size_t MessageFile::ReadStream(char* into, std::size_t size) {
  const int fd = fileno(file_);
  for (;;) {
    if (!WaitForInput(fd)) {
      readError_ = name_ + ": stopped by " + SignalName(StopSignal()) + " while reading";
      streamEnded_ = true;
      return 0;
    }
    const ssize_t got = ::read(fd, into, size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) readError_ = name_ + ": " + std::strerror(errno);
    streamEnded_ = got <= 0;
    return got < 0 ? 0 : static_cast<std::size_t>(got);
  }
}
#endif

// A file's text is handed out from its mapping when it is the file's bytes as they are,
// up to a NUL if it has one; else it is copied, CR put in before each bare LF.
void MessageFile::TakeMapped(std::unique_ptr<FileMapping> mapping, InputMessage& message) {
  const std::string_view bytes = mapping->Bytes();
  const PiecedText text = HasNulOrBareLineFeed(bytes) ? Measured({bytes}) : PiecedText{};
  if (text.bareLineFeeds > 0) {
    TakeConverted(text, message, [](std::size_t) {});
  } else {
    message.nulOffset = text.nulOffset;
  }
  if (mapping->CutShort()) {
    message.text = {};
    message.error = name_ + ": " + kCutShortWhileRead;
    return;
  }
  if (text.bareLineFeeds == 0) message.mapping = std::move(mapping);
}

void MessageFile::ReadWholeMessage(InputMessage& message) {
  if (regularSize_ > static_cast<long long>(kLargestMessage)) {
    message.error = TooLarge(name_);
    return;
  }
  // A regular file is taken from its mapping, where it can be mapped.
  if (regularSize_ > 0) {
    auto mapping = std::make_unique<FileMapping>(file_, static_cast<std::size_t>(regularSize_));
    if (mapping->Mapped()) {
      TakeMapped(std::move(mapping), message);
      return;
    }
  }
  // Otherwise a regular file goes straight into the room set aside for it; a stream into
  // blocks, joined at its end, so that a growing message is never copied into ever larger
  // room.
  // Bytes after a NUL, or past the limit, are only counted.
  std::vector<std::string> blocks(1);
  blocks[0].swap(pending_);
  blocks[0].reserve(regularSize_ > 0 ? static_cast<std::size_t>(regularSize_) : streamBlock_);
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
      blocks.emplace_back().reserve(streamBlock_);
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
  if (blocks.size() == 1) {
    MakeHostText(std::move(blocks[0]), message);
    return;
  }
  const std::vector<std::string_view> pieces(blocks.begin(), blocks.end());
  TakeConverted(Measured(pieces), message, [&](std::size_t i) { std::string().swap(blocks[i]); });
}

void MessageFile::ReadFromMbox(InputMessage& message) {
  MboxEntry entry = ReadMboxMessage(pending_, kLargestMessage, [this](std::string& into) {
    if (atEnd_) return false;
    ReadMore(into, kReadChunk);
    return true;
  });
  if (!readError_.empty()) {
    message.error = readError_;
    finished_ = true;
  } else if (entry.tooLarge) {
    message.error = TooLarge(message.name);
  } else {
    MakeHostText(TakeMboxEntry(std::move(entry.text)), message);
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
        while (pending_.size() < kMboxFromLine.size() && !atEnd_) ReadMore(pending_, kReadChunk);
        isMbox_ = pending_.starts_with(kMboxFromLine);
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
    ReadFromMbox(message);
  } catch (const std::bad_alloc&) {
    // Memory may stay short: read no further in this file.
    finished_ = true;
    message.text = {};
    message.error = message.name + ": out of memory" +
                    (isMbox_ ? "; the rest of the file is not read" : " reading the message");
  }
  return true;
}
