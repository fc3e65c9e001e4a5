// Reading the messages the user selects, as the host holds them before it hands one to the
// plug-in. Design choices:
// - A file is read as it is, never modified. Bare LF line ends are made CR LF, the host's
//   line end; a NUL byte ends the text, as it ends a C string (the rest is not used).
// - A regular file is mapped, and a text without bare LF handed out from the mapping as it
//   is; else copied once from the mapping into the one buffer the host keeps, CR put in on
//   the way.
// - The host accepts messages of at most kLargestMessage bytes. A larger file is refused
//   before it is read; a stream (a pipe, a device such as /dev/zero) is read only that far,
//   so an endless one is refused instead of filling the memory.
// - With --each, a file that begins with a "From " line is an mbox and each of its
//   messages is read in turn, as the stores' mbox reader takes them apart
//   (stores/mbox_reader.h).
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

#include "stand_in_host/platform/file_mapping.h"

// The largest message the host accepts: 512 MiB of its file.
inline constexpr std::size_t kLargestMessage = std::size_t{512} << 20;
// A stream is kept in blocks of this size until it ends.
inline constexpr std::size_t kStreamBlock = std::size_t{16} << 20;

struct InputMessage {
  std::string name;                      // the file, or "FILE, message N" for a message of an mbox
  std::string text;                      // the host's text of the message, unless it is `mapping`'s
  std::unique_ptr<FileMapping> mapping;  // the file, when its bytes are the host's text
  std::string error;  // why it could not be read, when it could not; `text` is then empty
  std::size_t nulOffset = std::string::npos;  // where a NUL byte cut the text short
};

// The messages of one file ("-" is standard input), in order.
class MessageFile {
 public:
  // `eachOfMbox`: an mbox file gives its messages one by one; otherwise (and for any other
  // file) the whole file is one message. `streamBlock`: the bytes of each block a stream is
  // kept in, 0 for kStreamBlock (tests make it small).
  MessageFile(std::string name, bool eachOfMbox, std::size_t streamBlock);
  ~MessageFile();
  MessageFile(const MessageFile&) = delete;
  MessageFile& operator=(const MessageFile&) = delete;

  // The next message; false when the file holds no more.
  bool Next(InputMessage& message);

 private:
  std::string Open();
  // Reads on into `into`, at most `room` bytes; returns how many came.
  std::size_t ReadMore(std::string& into, std::size_t room);
  // Reads at most `size` bytes of a stream into `into`: fewer when fewer have come so far,
  // none at its end or an error (readError_).
  std::size_t ReadStream(char* into, std::size_t size);
  void ReadWholeMessage(InputMessage& message);
  void TakeMapped(std::unique_ptr<FileMapping> mapping, InputMessage& message);
  void ReadFromMbox(InputMessage& message);

  std::string path_;
  std::string name_;  // for the user: "standard input" for "-"
  bool eachOfMbox_;
  std::size_t streamBlock_;
  std::FILE* file_ = nullptr;
  long long regularSize_ = -1;  // the size of a regular file; -1 for a stream
  std::size_t bytesRead_ = 0;
  bool atEnd_ = false;        // the end of the file, or a read error (readError_)
  bool streamEnded_ = false;  // a stream's end, or a read error
  std::string readError_;
  bool opened_ = false;
  bool finished_ = false;
  bool isMbox_ = false;
  std::string pending_;  // read, not yet given out: for an mbox, from a "From " line on
  int messageNumber_ = 0;
};
