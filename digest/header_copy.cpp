#include "digest/header_copy.h"

#include <cstring>

namespace {

constexpr bool IsFoldingSpace(char byte) { return byte == ' ' || byte == '\t'; }

// Copies from `read` up to (not including) `stop`, and moves the cursor there.
void CopyUpTo(const char*& read, const char* stop, MessageWriter& write) {
  write.Put({read, static_cast<std::size_t>(stop - read)});
  read = stop;
}

// The end of the text at or after `read`: its NUL.
const char* TextEnd(const char* read) { return read + std::strlen(read); }

}  // namespace

void CopyFieldName(const char*& read, MessageWriter& write) {
  while (IsWhiteSpace(*read)) ++read;
  // The name runs to the next colon, wherever it is: a line without one runs on into the
  // lines after it.
  const char* colon = std::strchr(read, ':');
  if (colon == nullptr) {
    CopyUpTo(read, TextEnd(read), write);
    return;
  }
  CopyUpTo(read, colon + 1, write);
  write.Put(' ');
  if (*read == ' ') ++read;
}

std::size_t CopyLine(const char*& read, MessageWriter& write) {
  const char* lineFeed = std::strchr(read, '\n');
  if (lineFeed == nullptr) {
    CopyUpTo(read, TextEnd(read), write);
    return 0;
  }
  const std::size_t lineEnd = (lineFeed > read && lineFeed[-1] == '\r') ? 2 : 1;
  CopyUpTo(read, lineFeed + 1, write);
  return lineEnd;
}

void CopyFieldValue(const char*& read, MessageWriter& write) {
  for (;;) {
    const std::size_t lineEnd = CopyLine(read, write);
    if (lineEnd == 0 || !IsFoldingSpace(*read)) return;
    while (IsFoldingSpace(*read)) ++read;
    write.Drop(lineEnd);
  }
}

void CopyHeaderEnd(const char*& read, MessageWriter& write) {
  for (int copied = 0; copied < 2 && *read != '\0'; ++copied) write.Put(*read++);
}
