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

// The same search for a separator that holds a run of kRun `runByte` bytes right after its
// LF (kLineFeedOffset bytes after its start), a run that `matchesAtLineFeed` checks is
// there and ends at its kRun-th byte.
//
// This search looks at one byte in every kRun, and only for `runByte`: every separator's
// run holds one of the bytes looked at. Where that byte is `runByte`, the one separator
// whose run can hold it has its LF at the last byte before it that is not `runByte`, at
// most kRun bytes back. Line ends in ordinary text cost nothing here; every byte is read at
// most twice, besides the checks of separators found, whatever the text holds.
template <std::ptrdiff_t kSize, std::ptrdiff_t kLineFeedOffset, std::ptrdiff_t kRun,
          typename MatchesAtLineFeed>
const char* FindSeparatorByRun(const char* from, const char* end, char runByte,
                               MatchesAtLineFeed matchesAtLineFeed) {
  static_assert(kLineFeedOffset + kRun < kSize, "the run ends before the separator does");
  if (end - from < kSize) return nullptr;
  const char* const firstLineFeed = from + kLineFeedOffset;
  const char* const lastLineFeed = end - kSize + kLineFeedOffset;
  // A run after an LF in [firstLineFeed, lastLineFeed] holds exactly one probe.
  for (const char* probe = firstLineFeed + kRun; probe <= lastLineFeed + kRun; probe += kRun) {
    if (*probe != runByte) continue;
    const char* const lowest = std::max(firstLineFeed, probe - kRun);
    const char* lineFeed = probe - 1;
    while (lineFeed >= lowest && *lineFeed == runByte) --lineFeed;
    if (lineFeed < lowest || lineFeed > lastLineFeed || *lineFeed != '\n') continue;
    if (matchesAtLineFeed(lineFeed)) return lineFeed - kLineFeedOffset;
  }
  return nullptr;
}
