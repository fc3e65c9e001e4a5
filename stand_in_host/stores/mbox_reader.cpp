#include "stand_in_host/stores/mbox_reader.h"

#include <algorithm>

#include "stand_in_host/stores/stored_text.h"

namespace {

// A "From " line that begins a line: the start of the next message of an mbox.
constexpr std::string_view kNextFromLine = "\nFrom ";

// A line that an mbox writer quoted: one or more ">", then "From ".
bool IsQuotedFromLine(std::string_view line) {
  return line.starts_with('>') && IsMboxrdFromLine(line);
}

// Takes one ">" off each quoted "From " line, in place.
void UnquoteFromLines(std::string& text) {
  std::size_t kept = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t lineFeed = text.find('\n', at);
    const std::size_t end = lineFeed == std::string::npos ? text.size() : lineFeed + 1;
    const std::size_t skip = IsQuotedFromLine(std::string_view(text).substr(at, end - at)) ? 1 : 0;
    if (kept != at + skip)
      std::copy(text.begin() + at + skip, text.begin() + end, text.begin() + kept);
    kept += end - at - skip;
    at = end;
  }
  text.resize(kept);
}

}  // namespace

MboxEntry ReadMboxMessage(std::string& pending, std::size_t largest,
                          const std::function<bool(std::string&)>& readMore) {
  MboxEntry entry;
  std::size_t searchFrom = 0;
  std::size_t next = std::string::npos;
  while ((next = pending.find(kNextFromLine, searchFrom)) == std::string::npos) {
    if (pending.size() > largest) {
      // Only read on to the next message; keep what may be the start of its line.
      entry.tooLarge = true;
      pending.erase(0, pending.size() - (kNextFromLine.size() - 1));
    }
    searchFrom = pending.size() - std::min(pending.size(), kNextFromLine.size() - 1);
    if (!readMore(pending)) break;
  }
  if (next == std::string::npos) {
    entry.text.swap(pending);
  } else {
    std::string rest = pending.substr(next + 1);
    pending.resize(next + 1);
    entry.text.swap(pending);
    pending = std::move(rest);
  }
  if (entry.tooLarge || entry.text.size() > largest) {
    entry.tooLarge = true;
    entry.text = {};
  }
  return entry;
}

std::string TakeMboxEntry(std::string entry) {
  const std::size_t fromLineEnd = entry.find('\n');
  entry.erase(0, fromLineEnd == std::string::npos ? entry.size() : fromLineEnd + 1);
  if (entry.ends_with("\n\r\n")) {
    entry.resize(entry.size() - 2);
  } else if (entry.ends_with("\n\n")) {
    entry.resize(entry.size() - 1);
  }
  UnquoteFromLines(entry);
  return entry;
}
