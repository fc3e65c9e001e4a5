#include "stand_in_host/stores/stored_text.h"

#include <cstring>

// Both ways of writing the text go over it once, copying it straight into `out`, which has
// room enough made once for the longest result: the output buffers are reused from message
// to message, so no message costs an allocation once the buffer fits the largest one.
bool IsMboxrdFromLine(std::string_view line) {
  const std::size_t quotes = line.find_first_not_of('>');
  return quotes != std::string_view::npos && line.substr(quotes).starts_with("From ");
}

namespace {

// Copies `text` to `into` with each CR LF as LF; returns the end of what was copied.
char* CopyWithLineFeeds(const char* from, const char* end, char* into) {
  while (from != end) {
    const void* found = std::memchr(from, '\r', static_cast<std::size_t>(end - from));
    const char* run = found ? static_cast<const char*>(found) : end;
    std::memcpy(into, from, static_cast<std::size_t>(run - from));
    into += run - from;
    if (run == end) break;
    if (run + 1 == end || run[1] != '\n') *into++ = '\r';  // a CR of its own stays
    from = run + 1;
  }
  return into;
}

// Copies `text` to `into` line by line with mboxrd quoting, and with each CR LF as LF
// when `toLineFeeds`; returns the end of what was copied.
char* CopyQuoted(const char* from, const char* end, char* into, bool toLineFeeds) {
  while (from != end) {
    const void* found = std::memchr(from, '\n', static_cast<std::size_t>(end - from));
    const char* lineFeed = static_cast<const char*>(found);
    const char* lineEnd = lineFeed ? lineFeed + 1 : end;
    if (IsMboxrdFromLine({from, static_cast<std::size_t>(lineEnd - from)})) *into++ = '>';
    const bool dropReturn = toLineFeeds && lineFeed && lineFeed != from && lineFeed[-1] == '\r';
    const char* copyEnd = dropReturn ? lineFeed - 1 : lineEnd;
    std::memcpy(into, from, static_cast<std::size_t>(copyEnd - from));
    into += copyEnd - from;
    if (dropReturn) *into++ = '\n';
    from = lineEnd;
  }
  return into;
}

}  // namespace

void AppendStoredText(std::string& out, std::string_view text, bool toLineFeeds,
                      bool quoteFromLines) {
  if (!quoteFromLines && !toLineFeeds) {
    out += text;
    return;
  }
  const std::size_t start = out.size();
  // Quoting adds one byte to a line of five bytes ("From ") or more, so the text grows by a
  // fifth at most; LF line ends only make it shorter.
  out.resize(start + text.size() + (quoteFromLines ? text.size() / 5 + 1 : 0));
  const char* from = text.data();
  const char* end = from + text.size();
  char* into = out.data() + start;
  char* written = quoteFromLines ? CopyQuoted(from, end, into, toLineFeeds)
                                 : CopyWithLineFeeds(from, end, into);
  out.resize(static_cast<std::size_t>(written - out.data()));
}
