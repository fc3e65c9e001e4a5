/*
 * Appends a message to a buffer line by line, on request with CRLF turned into LF and "From "
 * lines quoted.
 */
#include "stand_in_host/stored_text.h"

namespace {

bool NeedsQuoting(std::string_view line) {
  const std::size_t quotes = line.find_first_not_of('>');
  // Lines already quoted count too: ">From " becomes ">>From ", so removing one ">" restores
  // either form.
  return quotes != std::string_view::npos && line.substr(quotes).starts_with("From ");
}

}  // namespace

void AppendStoredText(std::string& out, std::string_view text, bool toLineFeeds,
                      bool quoteFromLines) {
  if (!quoteFromLines && (!toLineFeeds || text.find('\r') == std::string_view::npos)) {
    out += text;
    return;
  }
  out.reserve(out.size() + text.size() + text.size() / 64 + 64);
  while (!text.empty()) {
    const std::size_t lineFeed = text.find('\n');
    // A last line without a line feed is taken as it is; none is added.
    const std::size_t lineEnd = lineFeed == std::string_view::npos ? text.size() : lineFeed + 1;
    std::string_view line = text.substr(0, lineEnd);
    text.remove_prefix(lineEnd);
    if (quoteFromLines && NeedsQuoting(line)) out += '>';
    if (toLineFeeds && line.ends_with("\r\n")) {
      line.remove_suffix(2);
      out += line;
      out += '\n';
    } else {
      out += line;
    }
  }
}
