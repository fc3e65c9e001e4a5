// Reading a text line by line. Lines end in LF, normally CR LF; a CR in front of the LF
// belongs to the line end, not to the line.
#pragma once

#include <cstddef>
#include <cstring>
#include <optional>
#include <string_view>

// The digits and the blanks within a line, as the digests' number and field lines hold them.
constexpr bool IsDigit(char byte) { return byte >= '0' && byte <= '9'; }
constexpr bool IsBlank(char byte) { return byte == ' ' || byte == '\t'; }

// The decimal number at the start of `text`, which is moved past it; none when no digit
// starts it or more than `maxDigits` (at most 9, so that the number fits an int) do.
inline std::optional<int> TakeDecimal(std::string_view& text, std::size_t maxDigits) {
  std::size_t digits = 0;
  while (digits < text.size() && IsDigit(text[digits])) ++digits;
  if (digits == 0 || digits > maxDigits) return std::nullopt;
  int value = 0;
  for (std::size_t i = 0; i < digits; ++i) value = value * 10 + (text[i] - '0');
  text.remove_prefix(digits);
  return value;
}

struct TextLine {
  std::string_view content;  // without its line end
  std::size_t start;         // where the line starts in the text
  std::size_t next;          // where the next line starts (the text's size after the last)
};

// The line that starts at `start`, which is inside the text.
inline TextLine LineAt(std::string_view text, std::size_t start) {
  const char* from = text.data() + start;
  const std::size_t rest = text.size() - start;
  const void* lineFeed = std::memchr(from, '\n', rest);
  if (lineFeed == nullptr) return {{from, rest}, start, text.size()};
  std::size_t length = static_cast<std::size_t>(static_cast<const char*>(lineFeed) - from);
  const std::size_t next = start + length + 1;
  if (length > 0 && from[length - 1] == '\r') --length;
  return {{from, length}, start, next};
}

// Where the line end in front of the line at `start` begins: the text before that line,
// without its CR LF or LF. A line at the start of the text has none.
inline std::size_t LineEndBefore(std::string_view text, std::size_t start) {
  if (start == 0 || text[start - 1] != '\n') return start;
  return start >= 2 && text[start - 2] == '\r' ? start - 2 : start - 1;
}

// Larger numbers than these digits hold are no numbers the digests write (of posts,
// articles, issues); the limit keeps every sum in an int.
inline constexpr std::size_t kMaxDigits = 9;

// Takes `prefix` from the front of `text`, if `text` begins with it.
inline bool TakePrefix(std::string_view& text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

// The decimal number at the start of `text`, which is moved past it.
inline std::optional<int> TakeNumber(std::string_view& text) {
  return TakeDecimal(text, kMaxDigits);
}

// How many numbers run from `first` to `last`; none when they run backwards.
inline std::optional<int> RangeSize(int first, int last) {
  if (last < first) return std::nullopt;
  return last - first + 1;
}
