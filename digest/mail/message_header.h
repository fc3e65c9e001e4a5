// The fields of a message header, or of the header of a MIME body part (RFC 5322, 2045).
// Field names are compared without regard to case; values are read unfolded.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct HeaderAndBody {
  std::string_view header;  // the field lines, each with its line end
  std::string_view body;    // everything after the empty line
};

// Cuts a message at its first empty line. A message that begins with an empty line has an
// empty header; one without an empty line is all header.
HeaderAndBody SplitAtEmptyLine(std::string_view message);

// A field's first line: a name of printable ASCII other than the colon, then a colon.
bool IsFieldLine(std::string_view line);

// A line that continues the field above it (folding): it begins with a space or a tab.
constexpr bool IsContinuationLine(std::string_view line) {
  return !line.empty() && (line[0] == ' ' || line[0] == '\t');
}

// The name of a field line, without the colon.
std::string_view FieldName(std::string_view fieldLine);

constexpr char LowerAscii(char byte) {
  return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
}

// ASCII letters compared without regard to case; other bytes as they are.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// The value of the first field called `name`, unfolded (its line ends taken out, the
// folding white space kept) and without the white space around it. None when the header
// has no such field.
std::optional<std::string> FieldValue(std::string_view header, std::string_view name);
