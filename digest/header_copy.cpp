#include "digest/header_copy.h"

#include <cstring>

namespace {

constexpr bool IsFoldingSpace(char byte) { return byte == ' ' || byte == '\t'; }

// Copies from `read` up to (not including) `stop`, and moves the cursor there.
void CopyUpTo(const char*& read, const char* stop, MessageWriter& write) {
  write.Put({read, static_cast<std::size_t>(stop - read)});
  read = stop;
}

// The first `wanted` byte at or after `read`, or the text's NUL.
const char* FindInText(const char* read, char wanted) {
#ifdef __GLIBC__
  // The C library's search for a byte or the NUL goes a vector at a time and beats a
  // plain loop even on short header lines.
  return strchrnul(read, wanted);
#else
  // Header names and lines are short, so a plain loop finds most of them before a general
  // library search would have started; longer runs go to the library.
  constexpr int kShortRun = 64;
  for (int i = 0; i < kShortRun; ++i, ++read) {
    if (*read == wanted || *read == '\0') return read;
  }
  // One pass that stops at either byte (a one-byte set is a search for that byte).
  const char set[] = {wanted, '\0'};
  return read + std::strcspn(read, set);
#endif
}

}  // namespace

void CopyFieldName(const char*& read, MessageWriter& write) {
  while (IsWhiteSpace(*read)) ++read;
  // The name runs to the next colon, wherever it is: a line without one runs on into the
  // lines after it.
  const char* colon = FindInText(read, ':');
  if (*colon == '\0') {
    CopyUpTo(read, colon, write);
    return;
  }
  CopyUpTo(read, colon + 1, write);
  write.Put(' ');
  if (*read == ' ') ++read;
}

std::size_t CopyLine(const char*& read, MessageWriter& write) {
  const char* lineFeed = FindInText(read, '\n');
  if (*lineFeed == '\0') {
    CopyUpTo(read, lineFeed, write);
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
