// Rebuilding the header lines of a message inside a digest. Digest formatters indent,
// wrap and squeeze header lines; these copiers write them back in normal form.
//
// Both take a read cursor into the NUL-terminated digest text and the writer of the
// working buffer, and leave the cursor advanced. Neither reads past the NUL: when the text
// ends early they copy what is there and leave the cursor on the NUL.
#pragma once

#include <cstddef>

#include "digest/message_writer.h"

// HT, LF, VT, FF, CR and space. No byte from 128 up counts, so Shift-JIS is never skipped.
constexpr bool IsWhiteSpace(char byte) { return byte == ' ' || (byte >= '\t' && byte <= '\r'); }

// Skips the indentation (and any blank lines) in front of a field name, copies the name and
// its colon, and makes sure one space follows the colon.
void CopyFieldName(const char*& read, MessageWriter& write);

// Copies a field value and joins its folded continuation lines (lines that begin with a
// space or a tab), dropping the folding white space.
void CopyFieldValue(const char*& read, MessageWriter& write);

// Copies one line, up to and including its LF, or up to the NUL. Returns the length of the
// line end written: 2 for CR LF, 1 for a lone LF, 0 when the text ended first.
std::size_t CopyLine(const char*& read, MessageWriter& write);

// Copies the empty line that ends a header: the next two bytes, or fewer at the NUL.
void CopyHeaderEnd(const char*& read, MessageWriter& write);

// True when the read cursor stands where a header ends: on a line end or on the NUL.
constexpr bool AtHeaderEnd(const char* read) {
  return *read == '\r' || *read == '\n' || *read == '\0';
}
