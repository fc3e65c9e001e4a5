/*
 * Reads a header in place, line by line through LineAt(). The splitting and naming functions
 * return views into the caller's text, so that text must outlive them; FieldValue() alone builds a
 * new string, because unfolding joins pieces that do not lie next to each other.
 */
#include "digest/mail/message_header.h"

#include "digest/mail/text_lines.h"

namespace {

constexpr bool IsFoldingSpace(char byte) { return byte == ' ' || byte == '\t'; }

std::string_view TrimFoldingSpace(std::string_view text) {
  while (!text.empty() && IsFoldingSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsFoldingSpace(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

HeaderAndBody SplitAtEmptyLine(std::string_view message) {
  for (std::size_t at = 0; at < message.size();) {
    const TextLine line = LineAt(message, at);
    // The header keeps the line end of its last field; the empty line, with its CR LF or LF, goes
    // to neither part.
    if (line.content.empty()) return {message.substr(0, at), message.substr(line.next)};
    at = line.next;
  }
  return {message, {}};
}

bool IsFieldLine(std::string_view line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(line[i]);
    // A colon at index 0 would leave an empty name, so ": x" is no field line.
    if (byte == ':') return i > 0;
    if (byte < 33 || byte > 126) return false;
  }
  return false;
}

std::string_view FieldName(std::string_view fieldLine) {
  return fieldLine.substr(0, fieldLine.find(':'));
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

std::optional<std::string> FieldValue(std::string_view header, std::string_view name) {
  for (std::size_t at = 0; at < header.size();) {
    TextLine line = LineAt(header, at);
    if (line.content.empty()) break;
    at = line.next;
    if (!IsFieldLine(line.content) || !EqualsIgnoringCase(FieldName(line.content), name)) {
      continue;
    }
    // The matched name is as long as `name`, so one more byte passes the colon: "Subject: Hi" is
    // cut at 8, leaving " Hi".
    std::string value(line.content.substr(name.size() + 1));
    while (at < header.size()) {
      line = LineAt(header, at);
      if (!IsContinuationLine(line.content)) break;
      value += line.content;
      at = line.next;
    }
    return std::string(TrimFoldingSpace(value));
  }
  return std::nullopt;
}
