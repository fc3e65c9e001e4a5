// Rebuilding the header lines of a message inside a digest. Digest formatters indent,
// wrap and squeeze header lines; these copiers write them back in normal form.
//
// The copiers take a read cursor into the NUL-terminated digest text and the writer of the
// working buffer, and leave the cursor advanced. None copies past the NUL: when the text
// ends early they copy what is there and leave the cursor on the NUL.
#pragma once

#include <cstddef>

#include "digest/mail/message_writer.h"

// HT, LF, VT, FF, CR and space. No byte from 128 up counts, so Shift-JIS is never skipped.
constexpr bool IsWhiteSpace(char byte) { return byte == ' ' || (byte >= '\t' && byte <= '\r'); }

constexpr bool IsFoldingSpace(char byte) { return byte == ' ' || byte == '\t'; }

// The first `wanted` byte at or after `read`, or the text's NUL. Header names and lines are
// short: most are found in the first aligned block or two, before a call into the C
// library would have started. The search may read the rest of the aligned block that holds
// the NUL, never further.
const char* FindInText(const char* read, char wanted);

// The copiers below run a few times on every header line of every message, so they are
// defined here, where each layout's header loop can take them in.

// Copies from `read` up to (not including) `stop`, and moves the cursor there.
inline void CopyUpTo(const char*& read, const char* stop, MessageWriter& write) {
  write.Put({read, static_cast<std::size_t>(stop - read)});
  read = stop;
}

// Copies the field name from `read` up to its colon at `colon` (or up to the NUL there),
// and makes sure one space follows the colon.
inline void CopyNameAndColon(const char*& read, const char* colon, MessageWriter& write) {
  if (*colon == '\0') {
    CopyUpTo(read, colon, write);
    return;
  }
  CopyUpTo(read, colon + 1, write);
  write.Put(' ');
  if (*read == ' ') ++read;
}

// Skips the indentation (and any blank lines) in front of a field name, copies the name and
// its colon, and makes sure one space follows the colon.
inline void CopyFieldName(const char*& read, MessageWriter& write) {
  while (IsWhiteSpace(*read)) ++read;
  // The name runs to the next colon, wherever it is: a line without one runs on into the
  // lines after it.
  CopyNameAndColon(read, FindInText(read, ':'), write);
}

// Copies from `read` up to and including the first LF at or after `from`, or up to the NUL,
// and returns what CopyLine returns for the line that starts at `from`.
inline std::size_t CopyLineFrom(const char*& read, const char* from, MessageWriter& write) {
  const char* lineFeed = FindInText(from, '\n');
  if (*lineFeed == '\0') {
    CopyUpTo(read, lineFeed, write);
    return 0;
  }
  const std::size_t lineEnd = (lineFeed > from && lineFeed[-1] == '\r') ? 2 : 1;
  CopyUpTo(read, lineFeed + 1, write);
  return lineEnd;
}

// Copies one line, up to and including its LF, or up to the NUL. Returns the length of the
// line end written: 2 for CR LF, 1 for a lone LF, 0 when the text ended first.
inline std::size_t CopyLine(const char*& read, MessageWriter& write) {
  return CopyLineFrom(read, read, write);
}

// After a line whose line end of `lineEnd` bytes was written, joins the folded
// continuation lines (lines that begin with a space or a tab), dropping the folding white
// space.
inline void JoinFolds(const char*& read, MessageWriter& write, std::size_t lineEnd) {
  while (lineEnd != 0 && IsFoldingSpace(*read)) {
    while (IsFoldingSpace(*read)) ++read;
    write.Drop(lineEnd);
    lineEnd = CopyLine(read, write);
  }
}

// Copies a field value and joins its folded continuation lines.
inline void CopyFieldValue(const char*& read, MessageWriter& write) {
  JoinFolds(read, write, CopyLine(read, write));
}

// Copies a whole field as CopyFieldName and then CopyFieldValue do. Where the colon already
// has its one space after it, as in most lines, the first line is written as it stands, so
// it goes over in one copy.
inline void CopyField(const char*& read, MessageWriter& write) {
  while (IsWhiteSpace(*read)) ++read;
  const char* const colon = FindInText(read, ':');
  if (*colon != '\0' && colon[1] == ' ') {
    JoinFolds(read, write, CopyLineFrom(read, colon + 2, write));
    return;
  }
  CopyNameAndColon(read, colon, write);
  CopyFieldValue(read, write);
}

// Copies the empty line that ends a header: the next two bytes, or fewer at the NUL.
inline void CopyHeaderEnd(const char*& read, MessageWriter& write) {
  for (int copied = 0; copied < 2 && *read != '\0'; ++copied) write.Put(*read++);
}

// True when the read cursor stands where a header ends: on a line end or on the NUL.
constexpr bool AtHeaderEnd(const char* read) {
  return *read == '\r' || *read == '\n' || *read == '\0';
}
