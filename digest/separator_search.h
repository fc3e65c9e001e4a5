// The search shared by both layouts' separators: fixed byte strings made mostly of one
// repeated byte (underscores, hyphens) around line ends.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>

// The first separator of kSize bytes that starts at or after `from` and ends by `end`.
// Every separator has an LF kLineFeedOffset bytes after its start; `matchesAtLineFeed(lf)`
// tells whether the separator with its LF at `lf` is there. `canBeInSeparator(byte)` is
// false for every byte that appears nowhere in a separator.
//
// The search looks at one byte in every kSize: a byte that cannot be part of a separator
// rules out every separator that would cover it, so in ordinary text the search skips a
// whole separator's length at a time. Where the byte could belong to one, the separators
// that would cover it are checked by their line feeds. Every byte is read a bounded number
// of times, whatever the text holds.
template <std::ptrdiff_t kSize, std::ptrdiff_t kLineFeedOffset, typename CanBeInSeparator,
          typename MatchesAtLineFeed>
const char* FindSeparator(const char* from, const char* end, CanBeInSeparator canBeInSeparator,
                          MatchesAtLineFeed matchesAtLineFeed) {
  if (end - from < kSize) return nullptr;
  const char* firstLineFeed = from + kLineFeedOffset;
  const char* lastLineFeed = end - kSize + kLineFeedOffset;
  for (const char* probe = from + kSize - 1; probe < end; probe += kSize) {
    if (!canBeInSeparator(*probe)) continue;
    // Separators covering the probe start in [probe - kSize + 1, probe].
    const char* lineFeed = std::max(firstLineFeed, probe - kSize + 1 + kLineFeedOffset);
    const char* last = std::min(lastLineFeed, probe + kLineFeedOffset);
    for (; lineFeed <= last; ++lineFeed) {
      lineFeed = static_cast<const char*>(
          std::memchr(lineFeed, '\n', static_cast<std::size_t>(last - lineFeed + 1)));
      if (lineFeed == nullptr) break;
      if (matchesAtLineFeed(lineFeed)) return lineFeed - kLineFeedOffset;
    }
  }
  return nullptr;
}
